// Snapshot files written as .sna and .z80 and read back by a reader written here from the two
// formats: the snapshots of the peer's test disks built from their decoded registers, random
// states in every format, and the files refused.
#include "content/snapshot_files.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "fs/entry_fields.h"
#include "tests/support/fixture_image.h"
#include "tests/support/snapshot_fixture.h"

namespace {

Result<Bytes> written(const DiskSnapshot& s, SnapshotFormat format) {
  return emulator_snapshot(s.type, s.registers, s.data, format);
}

TEST(SnapshotFiles, TheTestDisksSnapshotsReadBackAsStored) {
  struct Case {
    SnapshotMachine machine;
    std::uint8_t type;
    std::size_t sna_size, z80_size;
  };
  const Case cases[] = {{test_disk_48k(), kForeignSnapshot48, 49179, 49182},
                        {test_disk_128k(), kForeignSnapshot128, 131103, 131182}};
  for (const Case& c : cases) {
    Bytes data = pattern_bytes(c.type == kForeignSnapshot48 ? 49152 : 131073, c.type);
    DiskSnapshot s = saved_snapshot(c.type, c.machine, data);
    for (SnapshotFormat format : {SnapshotFormat::kSna, SnapshotFormat::kZ80}) {
      Result<Bytes> file = written(s, format);
      ASSERT_TRUE(file) << file.failure().message;
      EXPECT_EQ(file->size(), format == SnapshotFormat::kSna ? c.sna_size : c.z80_size);
      EXPECT_TRUE(snapshot_holds(read_snapshot_file(*file, format), c.machine, s))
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
    SnapshotMachine m{.is_128k = is_128k, .pc = word(), .sp = 0, .af = word(), .bc = word(), .de = word(),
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
    DiskSnapshot s = saved_snapshot(is_128k ? kForeignSnapshot128 : kForeignSnapshot48, m, data);
    for (SnapshotFormat format : {SnapshotFormat::kSna, SnapshotFormat::kZ80}) {
      Result<Bytes> file = written(s, format);
      ASSERT_TRUE(file) << "round " << round << ": " << file.failure().message;
      EXPECT_TRUE(snapshot_holds(read_snapshot_file(*file, format), m, s)) << "round " << round << " format "
                                                        << int(format);
      if (is_128k && format == SnapshotFormat::kSna) {
        int paged = m.paging & 7;
        EXPECT_EQ(file->size(), paged == 2 || paged == 5 ? 147487u : 131103u) << "round " << round;
      }
    }
  }
}

TEST(SnapshotFiles, RefusalsSayWhy) {
  DiskSnapshot good = saved_snapshot(kForeignSnapshot48, test_disk_48k(), Bytes(49152, 0));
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
  DiskSnapshot short_128k = saved_snapshot(kForeignSnapshot128, test_disk_128k(), Bytes(131073, 0));
  short_128k.data.pop_back();
  EXPECT_EQ(reason(short_128k), SnapshotFault::kWrongLength);
  // The saved SP: its six bytes from 0x4000 up to 0xFFFF are RAM; below or past, not.
  const std::pair<std::uint16_t, bool> stack_pointers[] = {
      {0x0000, false}, {0x3FFF, false}, {0x4000, true}, {0xFFFA, true}, {0xFFFB, false}, {0xFFFF, false}};
  for (auto [sp, fine] : stack_pointers) {
    DiskSnapshot s = good;
    put_register_word(s.registers, 20, sp);
    EXPECT_EQ(reason(s), fine ? std::nullopt : std::optional(SnapshotFault::kStackOutsideRam)) << sp;
  }
}

// From the disk: a 48K and a 128K snapshot as the other computer's system stores them (their
// length left 0 for the default), and the refusals of a file of another type and a broken chain.
TEST(SnapshotFiles, FromTheDisk) {
  FixtureImage image;
  DiskSnapshot small = saved_snapshot(kForeignSnapshot48, test_disk_48k(), pattern_bytes(49152, 1));
  DiskSnapshot large = saved_snapshot(kForeignSnapshot128, test_disk_128k(), pattern_bytes(131073, 2));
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
