// The other computer's snapshots as the disk keeps them and as emulators' files give them back.
#include "tests/support/snapshot_fixture.h"

#include <algorithm>

#include "fs/layout.h"

namespace {

constexpr std::size_t kBank = 16384;

std::uint16_t word(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
Bytes slice(const Bytes& b, std::size_t at, std::size_t n) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

// Where a RAM address lies in the data: 48K from 0x4000; 128K through the paging byte.
std::size_t data_offset(const DiskSnapshot& s, std::uint32_t address) {
  if (s.type == kForeignSnapshot48) return address - 0x4000;
  int bank = address < 0x8000 ? 5 : address < 0xC000 ? 2 : s.data[0] & 7;
  return 1 + static_cast<std::size_t>(bank) * kBank + address % kBank;
}

}  // namespace

// .sna: I, HL', DE', BC', F', A', HL, DE, BC, IY, IX, IFF2 in bit 2, R, F, A, SP, IM, border,
// then for 48K the RAM (a loader pops PC from SP); for 128K banks 5, 2 and the paged one, PC,
// the paging byte, a flag, and the other banks in rising order.
std::optional<SnapshotMachine> read_sna(const Bytes& f) {
  SnapshotMachine m;
  if (f.size() != 49179 && f.size() != 131103 && f.size() != 147487) return std::nullopt;
  m.i = f[0];
  m.hl_alt = word(f, 1), m.de_alt = word(f, 3), m.bc_alt = word(f, 5), m.af_alt = word(f, 7);
  m.hl = word(f, 9), m.de = word(f, 11), m.bc = word(f, 13), m.iy = word(f, 15), m.ix = word(f, 17);
  m.iff1 = m.iff2 = (f[19] & 4) != 0;
  m.r = f[20];
  m.af = word(f, 21);
  m.sp = word(f, 23);
  m.im = f[25];
  m.border = f[26];
  if (f.size() == 49179) {
    m.ram = slice(f, 27, 49152);
    if (m.sp < 0x4000 || m.sp > 0xFFFE) return std::nullopt;
    m.pc = word(m.ram, m.sp - 0x4000u);
    m.sp = static_cast<std::uint16_t>(m.sp + 2);
    return m;
  }
  m.is_128k = true;
  m.banks.assign(8, {});
  m.pc = word(f, 49179);
  m.paging = f[49181];
  const int paged = m.paging & 7;
  m.banks[5] = slice(f, 27, kBank);
  m.banks[2] = slice(f, 27 + kBank, kBank);
  Bytes at_c000 = slice(f, 27 + 2 * kBank, kBank);
  std::size_t at = 49183;
  for (int bank = 0; bank < 8; ++bank) {
    if (bank == 2 || bank == 5 || (bank == paged && paged != 2 && paged != 5)) continue;
    if (at + kBank > f.size()) return std::nullopt;
    m.banks[static_cast<std::size_t>(bank)] = slice(f, at, kBank);
    at += kBank;
  }
  if (at != f.size()) return std::nullopt;
  if (paged != 2 && paged != 5) m.banks[static_cast<std::size_t>(paged)] = at_c000;
  else if (m.banks[static_cast<std::size_t>(paged)] != at_c000) return std::nullopt;
  return m;
}

// .z80: A, F, BC, HL, PC (0 for version 2 or 3), SP, I, R's low 7 bits, its bit 7 and the
// border in byte 12 (bit 5 compression, not read here), DE, BC', DE', HL', A', F', IY, IX,
// IFF1, IFF2, IM; version 1 then RAM; version 3 an extra header (its length, PC, hardware
// mode, paging byte) and pages of a length (0xFFFF: 16384 bytes as they are) and a number.
std::optional<SnapshotMachine> read_z80(const Bytes& f) {
  SnapshotMachine m;
  if (f.size() < 30) return std::nullopt;
  m.af = static_cast<std::uint16_t>(f[0] << 8 | f[1]);
  m.bc = word(f, 2), m.hl = word(f, 4), m.pc = word(f, 6), m.sp = word(f, 8);
  m.i = f[10];
  m.r = static_cast<std::uint8_t>((f[11] & 0x7F) | (f[12] & 1) << 7);
  m.border = f[12] >> 1 & 7;
  if ((f[12] & 0x20) != 0) return std::nullopt;
  m.de = word(f, 13), m.bc_alt = word(f, 15), m.de_alt = word(f, 17), m.hl_alt = word(f, 19);
  m.af_alt = static_cast<std::uint16_t>(f[21] << 8 | f[22]);
  m.iy = word(f, 23), m.ix = word(f, 25);
  m.iff1 = f[27] != 0, m.iff2 = f[28] != 0;
  m.im = f[29] & 3;
  if (m.pc != 0) {
    if (f.size() != 30 + 49152) return std::nullopt;
    m.ram = slice(f, 30, 49152);
    return m;
  }
  std::size_t extra = word(f, 30);
  if (extra != 54 || f.size() < 32 + extra) return std::nullopt;
  m.pc = word(f, 32);
  int hardware = f[34];
  if (hardware != 0 && hardware != 4) return std::nullopt;
  m.is_128k = hardware == 4;
  m.paging = f[35];
  if (f[61] != 0xFF || f[62] != 0xFF) return std::nullopt;
  if (m.is_128k) m.banks.assign(8, {});
  else m.ram.assign(49152, 0);
  for (std::size_t at = 32 + extra; at < f.size();) {
    if (at + 3 + kBank > f.size() || word(f, at) != 0xFFFF) return std::nullopt;
    int page = f[at + 2];
    Bytes bytes = slice(f, at + 3, kBank);
    at += 3 + kBank;
    if (m.is_128k) {
      if (page < 3 || page > 10) return std::nullopt;
      m.banks[static_cast<std::size_t>(page - 3)] = bytes;
    } else {
      std::size_t base = page == 8 ? 0 : page == 4 ? kBank : page == 5 ? 2 * kBank : 99;
      if (base == 99) return std::nullopt;
      std::copy(bytes.begin(), bytes.end(), m.ram.begin() + static_cast<std::ptrdiff_t>(base));
    }
  }
  return m;
}

std::optional<SnapshotMachine> read_snapshot_file(const Bytes& file, SnapshotFormat format) {
  return format == SnapshotFormat::kSna ? read_sna(file) : read_z80(file);
}

void put_register_word(std::array<std::uint8_t, 22>& r, std::size_t at, std::uint16_t value) {
  r[at] = static_cast<std::uint8_t>(value & 0xFF);
  r[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The registers and stack of a machine laid out as the interface saves them: the 22 entry
// bytes from IY up, and at the saved SP (the program's SP - 6) the F of LD A,R (IFF2 in bit 2,
// carry set as the interface leaves it), R, F, A and PC.
DiskSnapshot saved_snapshot(std::uint8_t type, const SnapshotMachine& m, Bytes data) {
  DiskSnapshot s{.type = type, .registers = {}, .data = std::move(data)};
  auto& r = s.registers;
  put_register_word(r, 0, m.iy), put_register_word(r, 2, m.ix), put_register_word(r, 4, m.de_alt), put_register_word(r, 6, m.bc_alt);
  put_register_word(r, 8, m.hl_alt);
  r[10] = static_cast<std::uint8_t>(m.af_alt & 0xFF), r[11] = static_cast<std::uint8_t>(m.af_alt >> 8);
  put_register_word(r, 12, m.de), put_register_word(r, 14, m.bc), put_register_word(r, 16, m.hl);
  r[18] = static_cast<std::uint8_t>((m.i & 0xA8) | (m.i == 0 ? 0x40 : 0) | (m.iff2 ? 4 : 0) | 1);
  r[19] = m.i;
  const auto saved_sp = static_cast<std::uint16_t>(m.sp - 6);
  put_register_word(r, 20, saved_sp);
  if (type == kForeignSnapshot128) s.data[0] = m.paging;
  const std::uint8_t stack[6] = {
      static_cast<std::uint8_t>((m.r & 0xA8) | (m.r == 0 ? 0x40 : 0) | (m.iff2 ? 4 : 0) | 1),
      m.r, static_cast<std::uint8_t>(m.af & 0xFF), static_cast<std::uint8_t>(m.af >> 8),
      static_cast<std::uint8_t>(m.pc & 0xFF), static_cast<std::uint8_t>(m.pc >> 8)};
  for (std::uint32_t k = 0; k < 6; ++k) s.data[data_offset(s, saved_sp + k)] = stack[k];
  // The colour BASIC last gave the border, in the system variable at 0x5C48.
  s.data[data_offset(s, 0x5C48)] = static_cast<std::uint8_t>(m.border << 3);
  return s;
}

// The two snapshots of the peer's test disks, by the registers decoded from them.
SnapshotMachine test_disk_48k() {
  return {.is_128k = false, .pc = 0x0039, .sp = 0xFF46, .af = 0x005C, .bc = 0x1721, .de = 0x5CB9,
          .hl = 0x2758, .af_alt = 0x0044, .bc_alt = 0x174B, .de_alt = 0x0006, .hl_alt = 0x107F,
          .ix = 0x03D4, .iy = 0x5C3A, .i = 0x3F, .r = 0x72, .iff1 = false, .iff2 = false, .im = 1,
          .border = 7, .paging = 0, .banks = {}, .ram = {}};
}
SnapshotMachine test_disk_128k() {
  return {.is_128k = true, .pc = 0x0039, .sp = 0x7FF4, .af = 0x005C, .bc = 0x0000, .de = 0x5E34,
          .hl = 0x5E2F, .af_alt = 0x02F7, .bc_alt = 0x1194, .de_alt = 0x369B, .hl_alt = 0x0038,
          .ix = 0xFD6C, .iy = 0x5C3A, .i = 0x00, .r = 0x65, .iff1 = false, .iff2 = false, .im = 1,
          .border = 7, .paging = 0x10, .banks = {}, .ram = {}};
}

void add_snapshot_file(FixtureImage& image, int index, const std::string& name,
                       const DiskSnapshot& snapshot, std::size_t skip) {
  std::size_t sectors = (snapshot.data.size() + kSectorDataSize - 1) / kSectorDataSize;
  add_foreign_file(image, index, snapshot.type, name, snapshot.data,
                   FixtureImage::data_sectors(sectors, skip), {});
  DirectoryEntry entry = image.slot(index);
  std::copy(snapshot.registers.begin(), snapshot.registers.end(),
            entry.begin() + kForeignSnapshotRegisters);
}

// Whether a file read back holds the machine's registers and the disk's memory.
testing::AssertionResult snapshot_holds(const std::optional<SnapshotMachine>& got, const SnapshotMachine& m,
                               const DiskSnapshot& s) {
  if (!got) return testing::AssertionFailure() << "the file does not read back";
  auto differs = [&](const char* what, long have, long want) {
    return testing::AssertionFailure() << what << " is " << std::hex << have << ", not " << want;
  };
  const std::pair<const char*, std::pair<long, long>> fields[] = {
      {"PC", {got->pc, m.pc}}, {"SP", {got->sp, m.sp}}, {"AF", {got->af, m.af}},
      {"BC", {got->bc, m.bc}}, {"DE", {got->de, m.de}}, {"HL", {got->hl, m.hl}},
      {"AF'", {got->af_alt, m.af_alt}}, {"BC'", {got->bc_alt, m.bc_alt}},
      {"DE'", {got->de_alt, m.de_alt}}, {"HL'", {got->hl_alt, m.hl_alt}},
      {"IX", {got->ix, m.ix}}, {"IY", {got->iy, m.iy}}, {"I", {got->i, m.i}},
      {"R", {got->r, m.r}}, {"IFF1", {got->iff1, m.iff2}}, {"IFF2", {got->iff2, m.iff2}},
      {"IM", {got->im, m.im}}, {"border", {got->border, m.border}},
      {"128K", {got->is_128k, m.is_128k}}, {"paging", {got->paging, m.is_128k ? m.paging : 0}}};
  for (const auto& [what, values] : fields)
    if (values.first != values.second) return differs(what, values.first, values.second);
  if (!m.is_128k) {
    if (got->ram != s.data) return testing::AssertionFailure() << "the RAM differs";
  } else {
    for (std::size_t bank = 0; bank < 8; ++bank)
      if (got->banks[bank] != slice(s.data, 1 + bank * kBank, kBank))
        return testing::AssertionFailure() << "bank " << bank << " differs";
  }
  return testing::AssertionSuccess();
}
