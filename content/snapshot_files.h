// The other computer's snapshot files (types 5 and 9) as the snapshot files its emulators load:
// .sna and .z80, with the registers and paging the disk's entry and data keep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fs/directory.h"
#include "host/result.h"

// A snapshot's entry bytes 220 to 241 (foreign_snapshot_registers).
using SnapshotRegisters = std::span<const std::uint8_t, kForeignSnapshotRegistersSize>;

// Why a file cannot be written as an emulator's snapshot: the reason of the failure.
enum class SnapshotFault {
  kNotSnapshot = 1,   // not of type 5 (48K) or 9 (128K)
  kWrongLength,       // data not of the type's length: 49152 bytes, or 131073
  kStackOutsideRam,   // the saved stack pointer leaves some of its 6 bytes outside RAM
  kChainBroken,       // the file's chain breaks before its length
};

// The formats written: .sna (27-byte header and memory; the 128K form names no model) and .z80
// (version 1 for 48K, version 3 with uncompressed pages for 128K).
enum class SnapshotFormat { kSna, kZ80 };

// The machine as a snapshot file keeps it. The interface stacks PC, AF and the result of
// LD A,R on the program's own stack before saving SP, so those come from the data; the rest
// from the entry's 22 bytes. What no file keeps is guessed as its emulator readers guess it.
struct SnapshotState {
  bool is_128k = false;
  std::uint16_t pc = 0;
  std::uint16_t sp = 0;  // the program's own: the saved SP + 6
  std::uint16_t af = 0, bc = 0, de = 0, hl = 0;
  std::uint16_t af_alt = 0, bc_alt = 0, de_alt = 0, hl_alt = 0;  // AF' as the entry has it
  std::uint16_t ix = 0, iy = 0;
  std::uint8_t i = 0;
  std::uint8_t r = 0;
  bool interrupts = false;  // IFF1 and IFF2, of which one bit is kept
  std::uint8_t interrupt_mode = 1;  // not kept: 1 where I is 0 or 0x3F, else 2
  std::uint8_t border = 0;  // not kept: bits 3 to 5 of the system variable at 0x5C48
  std::uint8_t paging = 0;  // 128K: the last byte written to port 0x7FFD (data byte 0)
};

// The state of a snapshot of `type` from its entry's bytes 220 to 241 and its data (48K: RAM
// 0x4000 to 0xFFFF; 128K: the paging byte, then banks 0 to 7 of 16384 bytes).
Result<SnapshotState> snapshot_state(std::uint8_t type,
                                     SnapshotRegisters registers,
                                     std::span<const std::uint8_t> data);

// The snapshot as an emulator's file: for 48K a .sna of 49179 bytes (its SP the saved SP + 4,
// where the stacked PC is what its loader pops) or a .z80 version 1 of 49182; for 128K a .sna
// of 131103 bytes (147487 when bank 2 or 5 is paged at 0xC000, which then comes twice) or a
// .z80 version 3 of 131182. Memory is copied as it is. Refused, with a SnapshotFault, as
// snapshot_state refuses.
Result<std::vector<std::uint8_t>> emulator_snapshot(std::uint8_t type,
                                                    SnapshotRegisters registers,
                                                    std::span<const std::uint8_t> data,
                                                    SnapshotFormat format);

// The same for the file that `entry` describes on the disk, its data read as read_file_chain
// reads it; a chain that breaks is refused (kChainBroken, worded as chain_fault_text words it).
Result<std::vector<std::uint8_t>> emulator_snapshot_file(const DiskImage& disk,
                                                         EntryView entry,
                                                         SnapshotFormat format);
