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
inline constexpr std::size_t kEntryDate = 245;  // day, month, year - 1900, hour, minute
inline constexpr std::uint8_t kNoDate = 255;     // in the day byte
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

// What the first entry of a new disk may say, and the modes a SCREEN$ file may have.
inline constexpr int kMostMasterDosDirectoryTracks = 39;
inline constexpr int kScreenModes = 4;  // stored in byte 221 as mode - 1
