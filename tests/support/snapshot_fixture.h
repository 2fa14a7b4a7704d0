// The other computer's snapshot files (types 5 and 9) for tests: a machine's state laid out as
// the disk interface saves it, stored on a fixture image, and readers of the emulators' .sna and
// .z80 files written from the two formats, to read what the program writes back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/snapshot_files.h"
#include "tests/support/fixture_image.h"
#include "tests/support/test_support.h"

// A snapshot as its emulator file gives it back.
struct SnapshotMachine {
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

// A snapshot as the disk holds it: the entry's 22 bytes and the data.
struct DiskSnapshot {
  std::uint8_t type = kForeignSnapshot48;
  std::array<std::uint8_t, 22> registers{};
  Bytes data;
};

// .sna and .z80 files read back (.z80 version 1, and version 3 with pages stored as they
// are); none for a file of another shape.
std::optional<SnapshotMachine> read_sna(const Bytes& file);
std::optional<SnapshotMachine> read_z80(const Bytes& file);
std::optional<SnapshotMachine> read_snapshot_file(const Bytes& file, SnapshotFormat format);

// A word of the entry's 22 bytes, low byte first.
void put_register_word(std::array<std::uint8_t, 22>& registers, std::size_t at, std::uint16_t value);

// The registers and stack of a machine laid out as the interface saves them: the 22 entry
// bytes from IY up, and at the saved SP (the program's SP - 6) the F of LD A,R (IFF2 in bit 2,
// carry set as the interface leaves it), R, F, A and PC; the border in the system variable.
DiskSnapshot saved_snapshot(std::uint8_t type, const SnapshotMachine& machine, Bytes data);

// The two snapshots of the peer's test disks, by the registers decoded from them.
SnapshotMachine test_disk_48k();
SnapshotMachine test_disk_128k();

// Stores the snapshot as the other computer's system does, its length left 0 for the type's:
// the data along a chain from the data sectors after `skip` of them, the 22 bytes in the entry.
void add_snapshot_file(FixtureImage& image, int index, const std::string& name,
                       const DiskSnapshot& snapshot, std::size_t skip);

// Whether a file read back holds the machine's registers and the disk's memory.
testing::AssertionResult snapshot_holds(const std::optional<SnapshotMachine>& got,
                                        const SnapshotMachine& machine, const DiskSnapshot& disk);
