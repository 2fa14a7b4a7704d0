// A file's content as every reader takes it (what LOAD would put in memory, a compressed save
// decoded) and its bytes as stored (what a lossless copy keeps), with the one judgement of
// what keeps either from being whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fs/chain.h"
#include "fs/compressed_save.h"
#include "fs/directory.h"
#include "host/result.h"

// A compressed save as every reader and the check judge it: what compressed_save found, and
// its content decoded or the decoder's refusal (a break in the chain before stored bytes that
// decode is the refusal kChainBroken).
struct CompressedJudgement {
  CompressedSave save;
  Result<std::vector<std::uint8_t>> content;

  // The chain's break, where it keeps the content from being read: a refusal kChainBroken.
  std::optional<ChainFault> chain_break() const;
  // The decoder's refusal of stored bytes that the chain gives whole; none otherwise.
  std::optional<Failure> undecoded() const;
};
std::optional<CompressedJudgement> judge_compressed_save(const DiskImage& disk, EntryView entry);

// What a reader gets of a file.
struct FileContent {
  // The content when whole. Of a damaged file, what a salvage copies: the bytes before the
  // break, and of a compressed save its stored bytes (before the break, if any) as they are.
  std::vector<std::uint8_t> data;
  std::optional<ChainFault> fault;   // the chain breaks before the content
  std::optional<Failure> undecoded;  // a compressed save's stored bytes do not decode
  // The save mode of a compressed save (then `data` of a damaged one is stored bytes).
  std::optional<SaveMode> compressed;
  std::size_t stored_bytes = 0;  // a compressed save's, as compressed_save counts them

  bool whole() const { return !fault && !undecoded; }
};

// The content of the file that `entry` describes: a compressed save decoded from its stored
// bytes, every other file as read_file_chain reads it. Bounded by the disk and the length.
FileContent read_file_content(const DiskImage& disk, EntryView entry);

// The file as stored: a compressed save's stored bytes (whole whenever the chain gives them,
// whether or not they decode; broken where its content is), any other file, and one whose save
// mode bits are 10 (a way not known), as read_file_chain reads it.
FileContent read_stored_content(const DiskImage& disk, EntryView entry);

// What keeps the content from being whole, in the words that check and every reader give:
// chain_fault_text for a break, the decoder's message otherwise. Only for a content not whole.
std::string content_fault_text(const FileContent& content);

// The bytes that the menu's L writes: a compressed save's content decoded, every other file's
// data as read_file_data reads it (the entry's length after the header, whatever the type).
// None when the chain has a fault or a compressed save does not decode.
std::optional<std::vector<std::uint8_t>> read_loaded_data(const DiskImage& disk, EntryView entry);

// The save mode (2 or 3) of a file that the directory alone shows to be a compressed save: a
// native file with data (types 16 to 20) whose save mode bits are 01 or 11 and whose sector
// count is fewer than its length needs, as a listing that reads no chain tells one. 0 for
// every other file.
int listed_save_mode(EntryView entry);

// The stored bytes a compressed save of `sectors` sectors holds: its data after the header.
std::size_t stored_bytes_of_sectors(std::uint64_t sectors);

// Whether the stored bytes along `sectors` (from the header on, in chain order) decode to
// exactly `fields.length`: for an entry whose own type byte cannot be trusted, as an erased
// one's, with the type the caller gives in `fields`.
bool stored_sectors_decode(const DiskImage& disk, const SectorList& sectors,
                           const CompressedFields& fields);

// The save mode as the user names it: 2 or 3 (1 is a plain save).
int save_mode_number(SaveMode mode);
