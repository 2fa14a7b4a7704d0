// The on-disk layout shared by SAMDOS and MasterDos disks: every offset and size in one place.
#pragma once

#include <cstddef>
#include <cstdint>

// Byte 255 of the first directory slot tells the two systems apart.
inline constexpr std::uint8_t kSamdosKind = 255;
inline constexpr int kBaseDirectoryTracks = 4;  // SAMDOS, and MasterDos with kind byte 0
inline constexpr int kMaxDirectoryTracks = 80;  // a kind byte may ask for more; never more than the disk

// A directory entry: one 256-byte slot, two to a sector.
inline constexpr std::size_t kEntrySize = 256;
inline constexpr int kEntriesPerSector = 2;
inline constexpr std::size_t kEntryStatus = 0;
inline constexpr std::size_t kEntryName = 1;
inline constexpr std::size_t kEntryNameSize = 10;
inline constexpr std::size_t kEntrySectorCountHigh = 11;  // the one number stored high byte first
inline constexpr std::size_t kEntrySectorCountLow = 12;
inline constexpr std::size_t kEntryFirstTrack = 13;
inline constexpr std::size_t kEntryFirstSector = 14;
inline constexpr std::size_t kEntrySectorMap = 15;
inline constexpr std::size_t kEntryDiskName = 210;  // first slot only: MasterDos disk name
inline constexpr std::size_t kDiskNameSize = 10;
// MasterDos formats a disk without a label with '*' and nine spaces there: a label that begins
// with '*' is none, and marks the disk as MasterDos's.
inline constexpr std::uint8_t kNoLabelMark = '*';
inline constexpr std::size_t kEntryClearedByStore = 220;  // written as 0 for stored files
inline constexpr std::size_t kEntryFlags = 220;
inline constexpr std::size_t kEntryTypeInfo = 221;          // 11 bytes; SCREEN$: mode - 1
inline constexpr std::size_t kEntryTypeInfoSize = 11;
inline constexpr std::size_t kEntryBdosMark = 232;          // first slot of a BDOS disk: "BDOS"
inline constexpr char kBdosMark[4] = {'B', 'D', 'O', 'S'};
inline constexpr std::size_t kEntryBdosLabelMore = 250;     // a BDOS label goes on in 250 to 255
inline constexpr std::size_t kBdosLabelMoreSize = 6;
inline constexpr std::size_t kEntryStartPage = 236;
inline constexpr std::size_t kEntryStartOffset = 237;       // 2 bytes, little-endian
inline constexpr std::size_t kEntryLengthPages = 239;
inline constexpr std::size_t kEntryLengthRemainder = 240;   // 2 bytes, little-endian
inline constexpr std::size_t kEntryExecutePage = 242;
inline constexpr std::size_t kEntryExecuteOffset = 243;     // 2 bytes, little-endian
inline constexpr std::size_t kEntryDate = 245;  // day, month, year, hour, minute (entry_date)
inline constexpr std::uint8_t kNoDate = 255;     // in the day byte; 0 there is no date either
inline constexpr std::uint8_t kPackedDateMark = 0x80;  // in the month byte: the packed form
inline constexpr std::size_t kEntryDirectoryNumber = 250;  // a DIR entry: its own number
inline constexpr std::size_t kEntryParentDirectory = 254;  // a native entry: the directory holding it
inline constexpr std::size_t kEntrySerial = 252;  // first slot of MasterDos: 2 bytes, little-endian
inline constexpr std::size_t kEntryKind = 255;              // first slot only

// The file types of the low 6 bits of the status byte.
inline constexpr std::uint8_t kTypeMask = 0x3F;
inline constexpr std::uint8_t kTypeBasic = 16;
inline constexpr std::uint8_t kTypeNumberArray = 17;
inline constexpr std::uint8_t kTypeStringArray = 18;
inline constexpr std::uint8_t kTypeCode = 19;
inline constexpr std::uint8_t kTypeScreen = 20;
inline constexpr std::uint8_t kTypeDirectory = 21;
inline constexpr std::uint8_t kFirstNativeType = 16;

// Subdirectories: a DIR entry owns no sectors and is numbered 1 to 254 in byte 250; byte 254
// of a native entry names the directory that holds it, 0 and 255 the top level. A DIR entry
// points at track 0 sector 1, a placeholder that is never read.
inline constexpr std::uint8_t kFirstDirectoryNumber = 1;
inline constexpr std::uint8_t kLastDirectoryNumber = 254;
inline constexpr std::uint8_t kTopLevel = 0;
inline constexpr std::uint8_t kTopLevelToo = 255;
inline constexpr std::uint8_t kDirectoryPlaceholderTrack = 0;
inline constexpr std::uint8_t kDirectoryPlaceholderSector = 1;

// A disk boots when track 4 sector 1 holds "BOOT" at bytes 256 to 259 (each byte AND 0x5F).
inline constexpr std::size_t kBootMarkOffset = 256;
inline constexpr char kBootMark[4] = {'B', 'O', 'O', 'T'};
inline constexpr std::uint8_t kBootMarkMask = 0x5F;

// Status byte values.
inline constexpr std::uint8_t kStatusFree = 0;
inline constexpr std::uint8_t kStatusHidden = 0x80;
inline constexpr std::uint8_t kStatusProtected = 0x40;
inline constexpr std::uint8_t kStoredFileStatus = 19;

// Start and execute addresses: pages of 16384 bytes, of which the low 5 bits of a page count.
inline constexpr std::uint32_t kPageSize = 16384;
inline constexpr std::uint8_t kPageMask = 31;

// The fixed addresses of every file the S command stores: it starts at page 1 offset 32768
// and has no execute address (all three execute bytes 255).
inline constexpr std::uint8_t kStoredStartPage = 1;
inline constexpr std::uint16_t kStoredStartOffset = 32768;
inline constexpr std::uint8_t kNoExecutePage = 255;
inline constexpr std::uint16_t kNoExecuteOffset = 0xFFFF;

// The sector map: one bit for each data sector, from track 4 sector 1 on.
inline constexpr std::size_t kSectorMapSize = 195;
inline constexpr int kMapPositions = 1560;
inline constexpr int kMapFirstTrack = 4;
inline constexpr int kSide0MapPositions = 760;  // tracks 4 to 79

// The header at the start of a file's first sector.
inline constexpr std::size_t kHeaderSize = 9;
inline constexpr std::size_t kHeaderType = 0;
inline constexpr std::size_t kHeaderLengthRemainder = 1;  // 2 bytes, little-endian
inline constexpr std::size_t kHeaderStartOffset = 3;      // 2 bytes, little-endian
inline constexpr std::size_t kHeaderLengthPages = 7;
inline constexpr std::size_t kHeaderStartPage = 8;

// The sector chain: data in bytes 0 to 509 (9 to 509 in the first sector), then the link.
inline constexpr std::size_t kSectorDataSize = 510;
inline constexpr std::size_t kFirstSectorDataSize = kSectorDataSize - kHeaderSize;  // 501
inline constexpr std::size_t kLinkTrack = 510;
inline constexpr std::size_t kLinkSector = 511;

// The other computer's files, types 1 to 13: the disk interface that first used this format
// keeps their length and addresses in bytes 210 to 219 of the entry, not in 236 to 244.
inline constexpr std::uint8_t kFirstForeignType = 1;
inline constexpr std::uint8_t kForeignBasic = 1;
inline constexpr std::uint8_t kForeignNumberArray = 2;
inline constexpr std::uint8_t kForeignStringArray = 3;
inline constexpr std::uint8_t kForeignCode = 4;
inline constexpr std::uint8_t kForeignSnapshot48 = 5;
inline constexpr std::uint8_t kForeignMicrodrive = 6;
inline constexpr std::uint8_t kForeignScreen = 7;
inline constexpr std::uint8_t kForeignSpecial = 8;      // whole sectors in map order, no chain
inline constexpr std::uint8_t kForeignSnapshot128 = 9;
inline constexpr std::uint8_t kForeignOpentype = 10;
inline constexpr std::uint8_t kForeignExecute = 11;
inline constexpr std::uint8_t kForeignDirectory = 12;   // whole sectors in map order, no chain
inline constexpr std::uint8_t kForeignCreate = 13;
inline constexpr std::uint8_t kLastForeignType = 13;
inline constexpr std::size_t kForeignLengthHigh = 210;    // counts 65536 bytes
inline constexpr std::uint32_t kForeignLengthHighUnit = 65536;
inline constexpr std::size_t kForeignLength = 212;        // 2 bytes, little-endian
// The 9-byte header of types 1 to 4 and 7 holds the same bytes as entry bytes 211 to 219.
inline constexpr std::size_t kForeignHeaderCopyStart = 211;
inline constexpr std::size_t kForeignStart = 214;         // 2 bytes, little-endian
inline constexpr std::size_t kForeignArrayName = 216;     // arrays: the letter, 1 = a, low 6 bits
inline constexpr std::size_t kForeignHeaderProgramLength = 5;  // type 1's header: 2 bytes, little-endian
inline constexpr std::size_t kForeignExecuteField = 218;  // 2 bytes: execute address or autorun line
inline constexpr std::size_t kForeignExecuteHigh = 219;   // the high byte of that field
inline constexpr std::uint8_t kForeignNoAutorun = 255;    // BASIC: in byte 219
inline constexpr std::uint8_t kForeignNoExecute = 0;      // CODE: in byte 219
// A snapshot file (types 5 and 9) keeps 22 bytes of registers in bytes 220 to 241, as the disk
// interface's snapshot code stacked them.
inline constexpr std::size_t kForeignSnapshotRegisters = 220;
inline constexpr std::size_t kForeignSnapshotRegistersSize = 22;
// What a length of 0 stands for in the types that have a default.
inline constexpr std::uint32_t kSnapshot48Length = 49152;
inline constexpr std::uint32_t kSnapshot128Length = 131073;
inline constexpr std::uint32_t kExecuteFileLength = 510;
inline constexpr std::int32_t kExecuteFileStart = 7126;   // where an EXECUTE file always loads

// The most directory tracks MasterDos allows, its 4 included; a larger kind byte is damage.
inline constexpr int kMostMasterDosDirectoryTracks = 39;

// What a file keeps besides its status and name: entry bytes 210 to 255 (bytes 11 to 209 say
// where it lies: sector count, first sector and map).
inline constexpr std::size_t kEntryKeptStart = 210;
inline constexpr std::size_t kEntryKeptSize = kEntrySize - kEntryKeptStart;  // 46
// The disk's own bytes in the first slot: the label area (210 to 219) and the system area
// (250 to 255: system use, the MasterDos serial, the kind byte).
inline constexpr std::size_t kEntrySystemArea = 250;
inline constexpr std::size_t kSystemAreaSize = 6;
inline constexpr std::size_t kDiskAreaSize = kDiskNameSize + kSystemAreaSize;  // 16
// The execute page of a BASIC program that runs from an autorun line.
inline constexpr std::uint8_t kAutorunPage = 0;
// A BASIC program's entry: the ends of its parts, counted from the first data byte, each in
// page form (byte 0 the value div 16384, bytes 1 and 2 the rest + 32768, low byte first): the
// program (NVARS), the numeric variables (NUMEND), the gap before the string and array
// variables (SAVARS). Bytes 220 and 230 to 235 hold what the computer writes there.
inline constexpr std::size_t kEntryBasicProgramEnd = 221;
inline constexpr std::size_t kEntryBasicNumbersEnd = 224;
inline constexpr std::size_t kEntryBasicGapEnd = 227;
inline constexpr std::size_t kEntryBasicMarks = 230;  // 6 bytes
inline constexpr std::size_t kEntryHeaderCopy = 211;  // the 9 header bytes, after a 0 in 210
inline constexpr std::size_t kHeaderExecute = 5;      // 2 bytes: 255 255 for none
// Start and execute offsets run from 32768 to 49151 within their page.
inline constexpr std::uint32_t kPageOffsetBase = 32768;

// The modes a SCREEN$ file may have.
inline constexpr int kScreenModes = 4;  // stored in byte 221 as mode - 1
// How a SCREEN$ file's data is stored (a later BASIC extension can pack it): bits 2 and 3 of
// the flags byte.
inline constexpr std::uint8_t kScreenPackingMask = 0x0C;
inline constexpr int kScreenPackingShift = 2;
// The bytes of screen memory of a SCREEN$ file of modes 1 to 4, before its palette area.
inline constexpr std::size_t kScreenMemorySizes[kScreenModes] = {6912, 14336, 24576, 24576};

// MasterDos's BASIC saves a file compressed in one of two save modes, named by the same bits
// of the flags byte for every native type: 01 save mode 2 (blocks of bytes), 11 save mode 3
// (runs of 4-bit units, SCREEN$ files only), 00 a plain save.
inline constexpr std::uint8_t kSaveModeMask = kScreenPackingMask;
inline constexpr int kSaveModeShift = kScreenPackingShift;
