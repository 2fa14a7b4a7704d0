// Where new and convert write a new image: the path claimed, and the --form option's help.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "host/image_lock.h"
#include "host/result.h"

class Report;

// Whether a new image may be written at path: nothing is there, or force is set and the file
// there is locked like an image being changed, so that a command changing it at the same time
// is not lost half-way; the new image replaces it afterwards. A failure says why not; the note
// of temporary files removed goes into `notes`.
Status claim_new_image(const std::string& path, bool force, ImageLock& lock, Report& notes);

// Writes a new image file at path, claimed first (claim_new_image), its failures reported as
// `PATH: why` in the report.
void write_new_image(const std::string& path, std::span<const std::uint8_t> file, bool force,
                     Report& report);

struct NewHardDisk;
// The same for a new hard-disk image, written sparse (host/image_journal.h write_sparse_file):
// only its header and signatures are written.
void write_new_hard_disk(const std::string& path, const NewHardDisk& disk, bool force,
                         Report& report);

inline constexpr const char* kFormHelp =
    "the layout: plain, img, sad, edsk, dsk, hfe, hfe3, td0 or imd (default: as the name says; "
    ".gz and .zip wrap it)";
// Which devices take which order of a .img, for the help of the commands that write one.
inline constexpr const char* kImgOrderFooter =
    "A .img is written side-major (all of side 0, then side 1), as another disk\n"
    "system of this file system keeps its images; floppy emulators and flux tools\n"
    "take a .img as plain, interleaved (cylinder by cylinder): --form plain writes\n"
    "that order.";
