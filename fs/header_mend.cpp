// A header against its entry: which side of each differing field the disk shows to be right.
#include "fs/header_mend.h"

#include "fs/compressed_save.h"
#include "fs/disk_walk.h"
#include "fs/file_content.h"

namespace {

// Decides, where a file's header and directory entry disagree on type, length or start, which of
// the two to believe. plan_header_mend tests each side's length against the sector chain and each
// side's start against the range of memory, and one_side turns the two verdicts into a choice.
// Whatever cannot be settled adds a reason, and a single reason withdraws every choice. Nothing is
// written to the disk here; the caller gets only the plan.
std::string number(std::int64_t value) { return std::to_string(value); }

std::string sectors_text(std::size_t count) {
  return number(static_cast<std::int64_t>(count)) + (count == 1 ? " sector" : " sectors");
}

// Whether a length fits the chain: a plain file needs exactly its sectors; a file that is
// flagged as saved compressed, and whose chain is too short for the length, decodes to it.
struct LengthFit {
  const DiskImage& disk;
  EntryView entry;
  const FileInfo& info;
  const SectorList& chain;

  bool flagged() const {
    SaveMode mode = entry_save_mode(entry);
    return info.type >= kTypeBasic && info.type <= kTypeScreen &&
           (mode == SaveMode::kBytes || mode == SaveMode::kNibbles);
  }
  bool operator()(std::uint32_t length) const {
    std::uint64_t needed = needed_sectors(file_rules(info.type), length);
    if (needed == chain.size()) return true;
    // A chain longer than the length needs is refused even for a flagged file, since compression
    // can explain only a chain that is too short.
    if (needed < chain.size() || !flagged()) return false;
    CompressedFields fields = compressed_fields(entry);
    // The length on trial replaces the entry's in this local copy, so the header's length can be
    // tried against the same compressed bytes.
    fields.length = length;
    return stored_sectors_decode(disk, chain, fields);
  }
};

// The side whose value alone is right; none when both or neither are.
MendFrom one_side(bool entry_right, bool header_right) {
  if (entry_right == header_right) return MendFrom::kNone;
  return entry_right ? MendFrom::kEntry : MendFrom::kHeader;
}

bool is_start_address(std::int32_t address) {
  return address >= static_cast<std::int32_t>(kLowestAddress) &&
         address <= static_cast<std::int32_t>(kHighestAddress);
}

// Only words the explanation: a type difference is never settled, whichever text is chosen. The
// last one serves both when the two types are known and when neither is.
std::string type_reason(std::uint8_t entry_type, std::uint8_t header_type) {
  bool entry_known = known_type_name(entry_type) != nullptr;
  bool header_known = known_type_name(header_type) != nullptr;
  if (!entry_known && header_known)
    return "the entry's type " + number(entry_type) + " is no type any DOS defines, and it never " +
           "overwrites the header's " + number(header_type) + " (" + type_name(header_type) +
           "), the one record of what the file is";
  if (entry_known && !header_known)
    return "the header's type " + number(header_type) + " is no type any DOS defines, and " +
           "nothing else on the disk shows the entry's " + number(entry_type) + " (" +
           type_name(entry_type) + ") to be the file's";
  return "nothing on the disk shows which of the two types the file is";
}

// Called only when the two verdicts agree, so `both` being false means that neither length fits.
std::string length_reason(bool both, const LengthFit& fits) {
  if (fits.flagged() && needed_sectors(file_rules(fits.info.type), fits.info.length) > fits.chain.size())
    return both ? "its compressed bytes decode to both lengths"
                : "its compressed bytes decode to neither length";
  return std::string(both ? "both lengths fit" : "neither length fits") + " its chain of " +
         sectors_text(fits.chain.size());
}

}  // namespace

HeaderPlan plan_header_mend(const DiskImage& disk, EntryView entry, const FileInfo& info,
                            const HeaderFields& header, const SectorList& chain) {
  HeaderPlan plan;
  std::int32_t entry_start = entry_start_address(entry);
  bool type_differs = header.type != info.type;
  bool length_differs = header.length != info.length;
  bool start_differs = header.start != entry_start;
  plan.differs = type_differs || length_differs || start_differs;
  if (!plan.differs) return plan;
  std::string reasons;
  auto leave = [&](const std::string& reason) {
    if (!reasons.empty()) reasons += "; ";
    reasons += reason;
  };
  if (type_differs) leave(type_reason(info.type, header.type));
  if (length_differs) {
    LengthFit fits{disk, entry, info, chain};
    bool entry_fits = fits(info.length), header_fits = fits(header.length);
    plan.length = one_side(entry_fits, header_fits);
    if (plan.length == MendFrom::kNone) leave(length_reason(entry_fits, fits));
  }
  if (start_differs) {
    bool entry_right = is_start_address(entry_start), header_right = is_start_address(header.start);
    plan.start = one_side(entry_right, header_right);
    if (plan.start == MendFrom::kNone)
      leave(entry_right ? "both starts are addresses in memory, and nothing shows which is the file's"
                        : "neither start is an address in memory");
  }
  // All or nothing: if the header's length fits but the types also differ, the choice of the
  // header's length is dropped and `left` says why.
  if (!reasons.empty()) {
    plan.length = plan.start = MendFrom::kNone;
    plan.left = reasons;
  }
  return plan;
}
