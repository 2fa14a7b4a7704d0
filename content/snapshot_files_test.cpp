// Snapshot files written as .sna and .z80 and read back by a reader written here from the two
// formats: the snapshots of the peer's test disks built from their decoded registers, random
// states in every format, and the files refused.
#include "content/snapshot_files.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "fs/entry_fields.h"
#include "tests/fixture_image.h"

namespace {

constexpr std::size_t kBank = 16384;

// A snapshot as its emulator file gives it back.
struct Machine {
  bool is_128k = false;
  std::uint16_t pc = 0, sp = 0, af = 0, bc = 0, de = 0, hl = 0;
  std::uint16_t af_alt = 0, bc_alt = 0, de_alt = 0, hl_alt = 0, ix = 0, iy = 0;
  std::uint8_t i = 0, r = 0;
  bool iff1 = false, iff2 = false;
  int im = 0, border = 0;
  std::uint8_t paging = 0;
  std::vector<Bytes> banks;  // 128K: banks 0 to 7
  Bytes ram;                 // 48K: 0x4000 to 0xFFFF
};

std::uint16_t word(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
Bytes slice(const Bytes& b, std::size_t at, std::size_t n) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

// .sna: I, HL', DE', BC', F', A', HL, DE, BC, IY, IX, IFF2 in bit 2, R, F, A, SP, IM, border,
// then for 48K the RAM (a loader pops PC from SP); for 128K banks 5, 2 and the paged one, PC,
// the paging byte, a flag, and the other banks in rising order.
std::optional<Machine> read_sna(const Bytes& f) {
  Machine m;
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
std::optional<Machine> read_z80(const Bytes& f) {
  Machine m;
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

std::optional<Machine> read_back(const Bytes& file, SnapshotFormat format) {
  return format == SnapshotFormat::kSna ? read_sna(file) : read_z80(file);
}

// A snapshot as the disk holds it: the entry's 22 bytes and the data.
struct DiskSnapshot {
  std::uint8_t type = kForeignSnapshot48;
  std::array<std::uint8_t, 22> registers{};
  Bytes data;
};

void put_word(std::array<std::uint8_t, 22>& r, std::size_t at, std::uint16_t value) {
  r[at] = static_cast<std::uint8_t>(value & 0xFF);
  r[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Where a RAM address lies in the data: 48K from 0x4000; 128K through the paging byte.
std::size_t data_offset(const DiskSnapshot& s, std::uint32_t address) {
  if (s.type == kForeignSnapshot48) return address - 0x4000;
  int bank = address < 0x8000 ? 5 : address < 0xC000 ? 2 : s.data[0] & 7;
  return 1 + static_cast<std::size_t>(bank) * kBank + address % kBank;
}

// The registers and stack of a machine laid out as the interface saves them: the 22 entry
// bytes from IY up, and at the saved SP (the program's SP - 6) the F of LD A,R (IFF2 in bit 2,
// carry set as the interface leaves it), R, F, A and PC.
DiskSnapshot saved(std::uint8_t type, const Machine& m, Bytes data) {
  DiskSnapshot s{.type = type, .registers = {}, .data = std::move(data)};
  auto& r = s.registers;
  put_word(r, 0, m.iy), put_word(r, 2, m.ix), put_word(r, 4, m.de_alt), put_word(r, 6, m.bc_alt);
  put_word(r, 8, m.hl_alt);
  r[10] = static_cast<std::uint8_t>(m.af_alt & 0xFF), r[11] = static_cast<std::uint8_t>(m.af_alt >> 8);
  put_word(r, 12, m.de), put_word(r, 14, m.bc), put_word(r, 16, m.hl);
  r[18] = static_cast<std::uint8_t>((m.i & 0xA8) | (m.i == 0 ? 0x40 : 0) | (m.iff2 ? 4 : 0) | 1);
  r[19] = m.i;
  const auto saved_sp = static_cast<std::uint16_t>(m.sp - 6);
  put_word(r, 20, saved_sp);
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
Machine disk_48k() {
  return {.is_128k = false, .pc = 0x0039, .sp = 0xFF46, .af = 0x005C, .bc = 0x1721, .de = 0x5CB9,
          .hl = 0x2758, .af_alt = 0x0044, .bc_alt = 0x174B, .de_alt = 0x0006, .hl_alt = 0x107F,
          .ix = 0x03D4, .iy = 0x5C3A, .i = 0x3F, .r = 0x72, .iff1 = false, .iff2 = false, .im = 1,
          .border = 7, .paging = 0, .banks = {}, .ram = {}};
}
Machine disk_128k() {
  return {.is_128k = true, .pc = 0x0039, .sp = 0x7FF4, .af = 0x005C, .bc = 0x0000, .de = 0x5E34,
          .hl = 0x5E2F, .af_alt = 0x02F7, .bc_alt = 0x1194, .de_alt = 0x369B, .hl_alt = 0x0038,
          .ix = 0xFD6C, .iy = 0x5C3A, .i = 0x00, .r = 0x65, .iff1 = false, .iff2 = false, .im = 1,
          .border = 7, .paging = 0x10, .banks = {}, .ram = {}};
}

Result<Bytes> written(const DiskSnapshot& s, SnapshotFormat format) {
  return emulator_snapshot(s.type, s.registers, s.data, format);
}

// Whether a file read back holds the machine's registers and the disk's memory.
testing::AssertionResult holds(const std::optional<Machine>& got, const Machine& m,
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

TEST(SnapshotFiles, TheTestDisksSnapshotsReadBackAsStored) {
  struct Case {
    Machine machine;
    std::uint8_t type;
    std::size_t sna_size, z80_size;
  };
  const Case cases[] = {{disk_48k(), kForeignSnapshot48, 49179, 49182},
                        {disk_128k(), kForeignSnapshot128, 131103, 131182}};
  for (const Case& c : cases) {
    Bytes data = pattern_bytes(c.type == kForeignSnapshot48 ? 49152 : 131073, c.type);
    DiskSnapshot s = saved(c.type, c.machine, data);
    for (SnapshotFormat format : {SnapshotFormat::kSna, SnapshotFormat::kZ80}) {
      Result<Bytes> file = written(s, format);
      ASSERT_TRUE(file) << file.failure().message;
      EXPECT_EQ(file->size(), format == SnapshotFormat::kSna ? c.sna_size : c.z80_size);
      EXPECT_TRUE(holds(read_back(*file, format), c.machine, s))
          << int(c.type) << (format == SnapshotFormat::kSna ? " .sna" : " .z80");
    }
    Result<SnapshotState> state = snapshot_state(s.type, s.registers, s.data);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->sp, c.machine.sp);
    EXPECT_EQ(state->pc, c.machine.pc);
  }
}

// Random registers, memory, paging and stack pointers (the six stacked bytes anywhere in RAM,
// across banks too) read back as stored from every format; a 128K .sna whose paged bank is 2
// or 5 is the longer form, that bank in it twice.
TEST(SnapshotFiles, RandomStatesReadBackInEveryFormat) {
  std::mt19937 random(1982);
  auto word = [&] { return static_cast<std::uint16_t>(random()); };
  auto byte = [&] { return static_cast<std::uint8_t>(random()); };
  const std::uint16_t edges[] = {0x4006, 0x8003, 0x8006, 0xC001, 0xC006, 0x0000};
  for (int round = 0; round < 200; ++round) {
    const bool is_128k = round % 2 == 1;
    Machine m{.is_128k = is_128k, .pc = word(), .sp = 0, .af = word(), .bc = word(), .de = word(),
              .hl = word(), .af_alt = word(), .bc_alt = word(), .de_alt = word(), .hl_alt = word(),
              .ix = word(), .iy = word(), .i = byte(), .r = byte(), .iff1 = false,
              .iff2 = random() % 2 == 0, .im = 0, .border = static_cast<int>(random() % 8),
              .paging = byte(), .banks = {}, .ram = {}};
    m.iff1 = m.iff2;
    m.im = m.i == 0 || m.i == 0x3F ? 1 : 2;
    // The program's SP from 0x4006 to 0x10000 (0 after wrapping round): the stacked bytes
    // in RAM, and now and then across two banks or at the very top.
    m.sp = round < 12 ? edges[round / 2]
                      : static_cast<std::uint16_t>(0x4006 + random() % (0x10000 - 0x4006 + 1));
    // Not over the border's system variable, which the test sets apart from the stack.
    if (m.sp != 0 && m.sp - 6 <= 0x5C48 && 0x5C48 < m.sp) m.sp = static_cast<std::uint16_t>(m.sp + 8);
    Bytes data = pattern_bytes(is_128k ? 131073 : 49152, static_cast<std::uint32_t>(round));
    DiskSnapshot s = saved(is_128k ? kForeignSnapshot128 : kForeignSnapshot48, m, data);
    for (SnapshotFormat format : {SnapshotFormat::kSna, SnapshotFormat::kZ80}) {
      Result<Bytes> file = written(s, format);
      ASSERT_TRUE(file) << "round " << round << ": " << file.failure().message;
      EXPECT_TRUE(holds(read_back(*file, format), m, s)) << "round " << round << " format "
                                                        << int(format);
      if (is_128k && format == SnapshotFormat::kSna) {
        int paged = m.paging & 7;
        EXPECT_EQ(file->size(), paged == 2 || paged == 5 ? 147487u : 131103u) << "round " << round;
      }
    }
  }
}

TEST(SnapshotFiles, RefusalsSayWhy) {
  DiskSnapshot good = saved(kForeignSnapshot48, disk_48k(), Bytes(49152, 0));
  auto reason = [](const DiskSnapshot& s) -> std::optional<SnapshotFault> {
    Result<Bytes> file = written(s, SnapshotFormat::kZ80);
    if (file) return std::nullopt;
    EXPECT_FALSE(file.failure().message.empty());
    return file.failure().reason_as<SnapshotFault>();
  };
  EXPECT_EQ(reason(good), std::nullopt);
  DiskSnapshot code = good;
  code.type = kForeignCode;
  EXPECT_EQ(reason(code), SnapshotFault::kNotSnapshot);
  for (std::size_t size : {49151u, 49153u, 131073u}) {
    DiskSnapshot wrong = good;
    wrong.data.resize(size);
    EXPECT_EQ(reason(wrong), SnapshotFault::kWrongLength) << size;
  }
  DiskSnapshot short_128k = saved(kForeignSnapshot128, disk_128k(), Bytes(131073, 0));
  short_128k.data.pop_back();
  EXPECT_EQ(reason(short_128k), SnapshotFault::kWrongLength);
  // The saved SP: its six bytes from 0x4000 up to 0xFFFF are RAM; below or past, not.
  const std::pair<std::uint16_t, bool> stack_pointers[] = {
      {0x0000, false}, {0x3FFF, false}, {0x4000, true}, {0xFFFA, true}, {0xFFFB, false}, {0xFFFF, false}};
  for (auto [sp, fine] : stack_pointers) {
    DiskSnapshot s = good;
    put_word(s.registers, 20, sp);
    EXPECT_EQ(reason(s), fine ? std::nullopt : std::optional(SnapshotFault::kStackOutsideRam)) << sp;
  }
}

// From the disk: a 48K and a 128K snapshot as the other computer's system stores them (their
// length left 0 for the default), and the refusals of a file of another type and a broken chain.
TEST(SnapshotFiles, FromTheDisk) {
  FixtureImage image;
  DiskSnapshot small = saved(kForeignSnapshot48, disk_48k(), pattern_bytes(49152, 1));
  DiskSnapshot large = saved(kForeignSnapshot128, disk_128k(), pattern_bytes(131073, 2));
  add_foreign_file(image, 1, kForeignSnapshot48, "SNAP48", small.data,
                   FixtureImage::data_sectors(97), {});
  add_foreign_file(image, 2, kForeignSnapshot128, "SNAP128", large.data,
                   FixtureImage::data_sectors(258, 97), {});
  set_entry_bytes(image, 1, 220, Bytes(small.registers.begin(), small.registers.end()));
  set_entry_bytes(image, 2, 220, Bytes(large.registers.begin(), large.registers.end()));
  image.add_file(3, "CODE", Bytes(100, 0), FixtureImage::data_sectors(1, 355));
  for (SnapshotFormat format : {SnapshotFormat::kSna, SnapshotFormat::kZ80}) {
    EXPECT_EQ(emulator_snapshot_file(image.disk(), image.slot(1), format).value(), written(small, format).value());
    EXPECT_EQ(emulator_snapshot_file(image.disk(), image.slot(2), format).value(), written(large, format).value());
  }
  EXPECT_EQ(emulator_snapshot_file(image.disk(), image.slot(3), SnapshotFormat::kSna).failure().reason,
            static_cast<int>(SnapshotFault::kNotSnapshot));
  image.set_link(FixtureImage::data_sectors(1, 20)[0], {90, 1});
  Result<Bytes> broken = emulator_snapshot_file(image.disk(), image.slot(1), SnapshotFormat::kSna);
  EXPECT_EQ(broken.failure().reason, static_cast<int>(SnapshotFault::kChainBroken));
}

}  // namespace
