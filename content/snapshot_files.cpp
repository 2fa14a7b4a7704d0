// Snapshot files of the other computer read from their entry and data, and written as .sna and
// .z80 files.
#include "content/snapshot_files.h"

#include <algorithm>
#include <array>
#include <string>

#include "fs/chain.h"
#include "fs/entry_fields.h"
#include "fs/file_data.h"

namespace {

// The 22 bytes of the entry, as the interface's code stacked them, from byte 220 up.
constexpr std::size_t kRegIy = 0, kRegIx = 2, kRegDeAlt = 4, kRegBcAlt = 6, kRegHlAlt = 8;
constexpr std::size_t kRegFAlt = 10, kRegAAlt = 11, kRegDe = 12, kRegBc = 14, kRegHl = 16;
constexpr std::size_t kRegI = 19, kRegSavedSp = 20;  // 18: F as LD A,I left it

// The six bytes at the saved SP: F as LD A,R left it (IFF2 in its bit 2), R, F, A, PC.
constexpr std::uint16_t kStackIff = 0, kStackR = 1, kStackF = 2, kStackA = 3, kStackPc = 4;
constexpr std::uint16_t kStackBytes = 6;
constexpr std::uint8_t kIffBit = 0x04;

// Memory: RAM from 0x4000; 16384-byte banks; the 128K file's paging byte, then banks 0 to 7.
constexpr std::uint32_t kRamStart = 0x4000;
constexpr std::size_t kBankSize = 16384;
constexpr int kBanks = 8;
constexpr std::size_t kBanksOffset = 1;
constexpr std::uint8_t kPagedBankMask = 0x07;
constexpr int kBankAt4000 = 5, kBankAt8000 = 2;
constexpr std::uint16_t kBorderVariable = 0x5C48;  // bits 3 to 5: the border BASIC last set

// .sna: the 27-byte header; the 128K form goes on after three banks with PC, the paging byte
// and a flag of another system's ROM.
constexpr std::size_t kSnaHeader = 27;
constexpr std::size_t kSnaSp = 23;
// .z80: the 30-byte header; version 3 adds 54 bytes and then pages, each a 3-byte header
// (0xFFFF for 16384 bytes stored as they are, and the page number) and its bytes.
constexpr std::size_t kZ80Header = 30;
constexpr std::size_t kZ80ExtraLength = 54;
constexpr std::uint8_t kZ80Hardware128 = 4;
constexpr std::uint16_t kZ80Uncompressed = 0xFFFF;
constexpr std::uint8_t kZ80FirstBankPage = 3;  // bank n is page n + 3

std::uint16_t word_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

void put_word(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The bank paged at each quarter of memory from 0x4000: 5, 2, then the paging byte's.
int bank_at(std::uint32_t address, std::uint8_t paging) {
  if (address < 0x8000) return kBankAt4000;
  if (address < 0xC000) return kBankAt8000;
  return paging & kPagedBankMask;
}

// The data's byte at a RAM address (0x4000 to 0xFFFF), through the paging of a 128K file.
std::uint8_t ram_byte(std::span<const std::uint8_t> data, bool is_128k, std::uint8_t paging,
                      std::uint32_t address) {
  if (!is_128k) return data[address - kRamStart];
  std::size_t bank = static_cast<std::size_t>(bank_at(address, paging));
  return data[kBanksOffset + bank * kBankSize + address % kBankSize];
}

std::span<const std::uint8_t> bank_bytes(std::span<const std::uint8_t> data, int bank) {
  return data.subspan(kBanksOffset + static_cast<std::size_t>(bank) * kBankSize, kBankSize);
}

Failure fault(SnapshotFault reason, std::string message) { return fail(reason, std::move(message)); }

std::vector<std::uint8_t> sna_header(const SnapshotState& s, std::uint16_t sp) {
  std::vector<std::uint8_t> out;
  out.reserve(kSnaHeader);
  out.push_back(s.i);
  put_word(out, s.hl_alt);
  put_word(out, s.de_alt);
  put_word(out, s.bc_alt);
  put_word(out, s.af_alt);  // F' then A'
  put_word(out, s.hl);
  put_word(out, s.de);
  put_word(out, s.bc);
  put_word(out, s.iy);
  put_word(out, s.ix);
  out.push_back(s.interrupts ? kIffBit : 0);
  out.push_back(s.r);
  put_word(out, s.af);  // F then A
  put_word(out, sp);
  out.push_back(s.interrupt_mode);
  out.push_back(s.border);
  return out;
}

void append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// 48K: the header's SP points at the stacked PC (saved SP + 4), which its loader pops. 128K:
// the program's SP; banks 5, 2 and the paged one, PC, the paging byte, then the other banks.
std::vector<std::uint8_t> write_sna(const SnapshotState& s, std::span<const std::uint8_t> data) {
  if (!s.is_128k) {
    std::vector<std::uint8_t> out = sna_header(s, static_cast<std::uint16_t>(s.sp - 2));
    append(out, data);
    return out;
  }
  std::vector<std::uint8_t> out = sna_header(s, s.sp);
  const int paged = s.paging & kPagedBankMask;
  for (int bank : {kBankAt4000, kBankAt8000, paged}) append(out, bank_bytes(data, bank));
  put_word(out, s.pc);
  out.push_back(s.paging);
  out.push_back(0);  // no other disk system's ROM paged
  for (int bank = 0; bank < kBanks; ++bank)
    if (bank != kBankAt4000 && bank != kBankAt8000 && bank != paged)
      append(out, bank_bytes(data, bank));
  return out;
}

// The base header: A before F in both sets; PC 0 marks a version 2 or 3 file.
std::vector<std::uint8_t> z80_header(const SnapshotState& s, std::uint16_t pc) {
  std::vector<std::uint8_t> out;
  out.reserve(kZ80Header + 2 + kZ80ExtraLength);
  out.push_back(static_cast<std::uint8_t>(s.af >> 8));
  out.push_back(static_cast<std::uint8_t>(s.af & 0xFF));
  put_word(out, s.bc);
  put_word(out, s.hl);
  put_word(out, pc);
  put_word(out, s.sp);
  out.push_back(s.i);
  out.push_back(s.r & 0x7F);
  out.push_back(static_cast<std::uint8_t>(s.r >> 7 | (s.border & 7) << 1));  // not compressed
  put_word(out, s.de);
  put_word(out, s.bc_alt);
  put_word(out, s.de_alt);
  put_word(out, s.hl_alt);
  out.push_back(static_cast<std::uint8_t>(s.af_alt >> 8));
  out.push_back(static_cast<std::uint8_t>(s.af_alt & 0xFF));
  put_word(out, s.iy);
  put_word(out, s.ix);
  out.push_back(s.interrupts ? 1 : 0);
  out.push_back(s.interrupts ? 1 : 0);
  out.push_back(s.interrupt_mode & 3);
  return out;
}

// 48K: version 1, RAM as it is. 128K: version 3, hardware mode 4, the paging byte, the lower
// 16 KB marked as ROM, the T-state counter and sound chip left 0; then each bank uncompressed.
std::vector<std::uint8_t> write_z80(const SnapshotState& s, std::span<const std::uint8_t> data) {
  if (!s.is_128k) {
    std::vector<std::uint8_t> out = z80_header(s, s.pc);
    append(out, data);
    return out;
  }
  std::vector<std::uint8_t> out = z80_header(s, 0);
  put_word(out, kZ80ExtraLength);
  std::array<std::uint8_t, kZ80ExtraLength> extra{};
  extra[0] = static_cast<std::uint8_t>(s.pc & 0xFF);
  extra[1] = static_cast<std::uint8_t>(s.pc >> 8);
  extra[2] = kZ80Hardware128;
  extra[3] = s.paging;
  extra[61 - 32] = 0xFF;  // 0x0000 to 0x1FFF is ROM
  extra[62 - 32] = 0xFF;  // 0x2000 to 0x3FFF is ROM
  append(out, extra);
  for (int bank = 0; bank < kBanks; ++bank) {
    put_word(out, kZ80Uncompressed);
    out.push_back(static_cast<std::uint8_t>(bank + kZ80FirstBankPage));
    append(out, bank_bytes(data, bank));
  }
  return out;
}

}  // namespace

Result<SnapshotState> snapshot_state(std::uint8_t type,
                                     SnapshotRegisters registers,
                                     std::span<const std::uint8_t> data) {
  if (type != kForeignSnapshot48 && type != kForeignSnapshot128)
    return fault(SnapshotFault::kNotSnapshot, "not a snapshot file");
  SnapshotState s;
  s.is_128k = type == kForeignSnapshot128;
  const std::size_t length = s.is_128k ? kSnapshot128Length : kSnapshot48Length;
  if (data.size() != length)
    return fault(SnapshotFault::kWrongLength,
                 "the snapshot has " + std::to_string(data.size()) + " bytes, not the " +
                     std::to_string(length) + " of a " + (s.is_128k ? "128K" : "48K") + " snapshot");
  if (s.is_128k) s.paging = data[0];
  // The six stacked bytes must all be RAM: none below 0x4000 nor past 0xFFFF.
  const std::uint16_t saved_sp = word_at(registers, kRegSavedSp);
  if (saved_sp < kRamStart || saved_sp > 0x10000 - kStackBytes)
    return fault(SnapshotFault::kStackOutsideRam,
                 "the saved stack pointer (" + std::to_string(saved_sp) +
                     ") leaves the registers stacked there outside RAM");
  auto stacked = [&](std::uint16_t at) { return ram_byte(data, s.is_128k, s.paging, saved_sp + at); };
  s.pc = static_cast<std::uint16_t>(stacked(kStackPc) | stacked(kStackPc + 1) << 8);
  s.sp = static_cast<std::uint16_t>(saved_sp + kStackBytes);
  s.af = static_cast<std::uint16_t>(stacked(kStackA) << 8 | stacked(kStackF));
  s.r = stacked(kStackR);
  s.interrupts = (stacked(kStackIff) & kIffBit) != 0;
  s.bc = word_at(registers, kRegBc);
  s.de = word_at(registers, kRegDe);
  s.hl = word_at(registers, kRegHl);
  s.af_alt = static_cast<std::uint16_t>(registers[kRegAAlt] << 8 | registers[kRegFAlt]);
  s.bc_alt = word_at(registers, kRegBcAlt);
  s.de_alt = word_at(registers, kRegDeAlt);
  s.hl_alt = word_at(registers, kRegHlAlt);
  s.ix = word_at(registers, kRegIx);
  s.iy = word_at(registers, kRegIy);
  s.i = registers[kRegI];
  s.interrupt_mode = s.i == 0x00 || s.i == 0x3F ? 1 : 2;
  s.border = static_cast<std::uint8_t>(ram_byte(data, s.is_128k, s.paging, kBorderVariable) >> 3 & 7);
  return s;
}

Result<std::vector<std::uint8_t>> emulator_snapshot(std::uint8_t type,
                                                    SnapshotRegisters registers,
                                                    std::span<const std::uint8_t> data,
                                                    SnapshotFormat format) {
  Result<SnapshotState> state = snapshot_state(type, registers, data);
  if (!state) return std::move(state).failure();
  return format == SnapshotFormat::kSna ? write_sna(*state, data) : write_z80(*state, data);
}

Result<std::vector<std::uint8_t>> emulator_snapshot_file(const DiskImage& disk,
                                                         EntryView entry,
                                                         SnapshotFormat format) {
  const std::uint8_t type = entry_type(entry);
  if (type != kForeignSnapshot48 && type != kForeignSnapshot128)
    return fault(SnapshotFault::kNotSnapshot, "not a snapshot file");
  ChainData read = read_file_chain(disk, entry);
  if (read.fault) return fault(SnapshotFault::kChainBroken, chain_fault_text(*read.fault));
  return emulator_snapshot(type, foreign_snapshot_registers(entry), read.data, format);
}
