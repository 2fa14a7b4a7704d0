// Every reader's content of a file: compressed saves decoded, the rest read along their chain.
#include "fs/file_content.h"

#include <algorithm>

#include "fs/file_data.h"

namespace {

bool is_compressed_mode(SaveMode mode) { return mode == SaveMode::kBytes || mode == SaveMode::kNibbles; }

// Keeps the data read before a break together with the fault, and leaves the compressed fields
// unset, which marks the content as not being a compressed save.
FileContent chain_content(const DiskImage& disk, EntryView entry) {
  ChainData read = read_file_chain(disk, entry);
  FileContent content;
  content.data = std::move(read.data);
  content.fault = read.fault;
  return content;
}

}  // namespace

// Gives the save's chain fault only when it is why decoding failed. A save can carry a fault and
// still decode, or fail for another reason, and then this is none.
std::optional<ChainFault> CompressedJudgement::chain_break() const {
  if (content || content.failure().reason_as<CompressedFault>() != CompressedFault::kChainBroken)
    return std::nullopt;
  return save.fault;
}

// Covers the failures that chain_break does not, so the two never both hold a value for one save.
std::optional<Failure> CompressedJudgement::undecoded() const {
  if (content || chain_break()) return std::nullopt;
  return content.failure();
}

// None means that the entry is no compressed save. One that fails to decode still gets a
// judgement, with the failure in its content.
std::optional<CompressedJudgement> judge_compressed_save(const DiskImage& disk, EntryView entry) {
  std::optional<CompressedSave> save = compressed_save(disk, entry);
  if (!save) return std::nullopt;
  return CompressedJudgement{*save, read_compressed_save(disk, entry, *save)};
}

FileContent read_file_content(const DiskImage& disk, EntryView entry) {
  std::optional<CompressedJudgement> judged = judge_compressed_save(disk, entry);
  if (!judged) return chain_content(disk, entry);
  FileContent content;
  content.compressed = judged->save.fields.mode;
  content.stored_bytes = judged->save.stored_bytes;
  if (judged->content) {
    content.data = std::move(*judged->content);
    // Returns with no fault set even if the save carries one, because the decoded data is
    // complete.
    return content;
  }
  content.fault = judged->chain_break();
  content.undecoded = judged->undecoded();
  // What a salvage can copy of it: the stored bytes as far as the chain gives them.
  content.data = read_stored_bytes(disk, entry, judged->save);
  return content;
}

// Unlike read_file_content this gives the stored bytes even when they would decode.
FileContent read_stored_content(const DiskImage& disk, EntryView entry) {
  std::optional<CompressedSave> save = compressed_save(disk, entry);
  // Bytes saved in a way not known are no compressed save that a copy could keep as one.
  if (!save || save->fields.mode == SaveMode::kUnknown) return chain_content(disk, entry);
  FileContent content;
  content.compressed = save->fields.mode;
  content.stored_bytes = save->stored_bytes;
  content.data = read_stored_bytes(disk, entry, *save);
  // Stored bytes are the file as stored whether or not they decode; only a break in the
  // chain before stored bytes that decode loses any.
  if (save->fault) {
    // Decoded only to learn whether the break cost needed bytes; the result itself is dropped.
    Result<std::vector<std::uint8_t>> decoded = read_compressed_save(disk, entry, *save);
    if (!decoded && decoded.failure().reason_as<CompressedFault>() == CompressedFault::kChainBroken)
      content.fault = save->fault;
  }
  return content;
}

// A chain fault comes before a decoding failure, and content with neither gives an empty text.
std::string content_fault_text(const FileContent& content) {
  if (content.fault) return chain_fault_text(*content.fault);
  if (content.undecoded) return content.undecoded->message;
  return {};
}

// A compressed save that does not decode gives none here, where read_file_content would hand back
// its stored bytes.
std::optional<std::vector<std::uint8_t>> read_loaded_data(const DiskImage& disk, EntryView entry) {
  std::optional<CompressedJudgement> judged = judge_compressed_save(disk, entry);
  if (!judged) return read_file_data(disk, entry);
  if (!judged->content) return std::nullopt;
  return std::move(*judged->content);
}

// Judges from the entry alone, without reading the disk. A mode counts only if the file takes
// fewer sectors than its length would need uncompressed; otherwise the answer is 0.
int listed_save_mode(EntryView entry) {
  std::uint8_t type = entry_type(entry);
  SaveMode mode = entry_save_mode(entry);
  if (type < kTypeBasic || type > kTypeScreen || !is_compressed_mode(mode)) return 0;
  if (static_cast<std::uint64_t>(entry_sector_count(entry)) >=
      chain_sector_count(entry_length(entry), kHeaderSize))
    return 0;
  return save_mode_number(mode);
}

std::size_t stored_bytes_of_sectors(std::uint64_t sectors) {
  // Without the zero case the subtraction would wrap round to a huge size.
  return sectors == 0 ? 0 : static_cast<std::size_t>(sectors) * kSectorDataSize - kHeaderSize;
}

bool stored_sectors_decode(const DiskImage& disk, const SectorList& sectors,
                           const CompressedFields& fields) {
  std::vector<std::uint8_t> stored;
  stored.reserve(stored_bytes_of_sectors(sectors.size()));
  for (std::size_t i = 0; i < sectors.size(); ++i) {
    auto [track, sector] = sectors[i];
    std::span<const std::uint8_t> bytes = sector_bytes(disk, track, sector);
    // Only the first sector carries the header, so the sectors must be given in file order.
    stored.insert(stored.end(), bytes.begin() + (i == 0 ? kHeaderSize : 0),
                  bytes.begin() + kSectorDataSize);
  }
  return decode_compressed(stored, fields).ok();
}

// Unknown gives 0, the same number listed_save_mode uses for a file it does not list as
// compressed.
int save_mode_number(SaveMode mode) {
  switch (mode) {
    case SaveMode::kPlain: return 1;
    case SaveMode::kBytes: return 2;
    case SaveMode::kNibbles: return 3;
    case SaveMode::kUnknown: break;
  }
  return 0;
}
