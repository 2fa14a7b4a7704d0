// cp: files copied from one image in memory to another, or within one under new names. Each
// file is copied as pack stores a kept file: every byte of its entry but where it lies, its
// header and its data, placed anew as the store allocates. A directory is copied with its whole
// tree.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/report.h"
#include "fs/kept_file.h"
#include "fs/names.h"
#include "image/disk_image.h"

// What the front end calls each value, for the messages about it.
struct CpFieldNames {
  std::string dir = "--dir", force = "-f";
  std::string unprotect = "attr --unprotected";  // how a protected file is let be replaced
};

struct CpOptions {
  // As typed: NAME (DIR/NAME, * and ?, \xHH), NAME=NEW or NAME=DIR/NEW (a name with '=' in it
  // written \x3D).
  std::vector<std::string> names;
  std::string dir;     // as typed: the directory of the destination to copy into; empty: the top
  bool force = false;  // replace files of the same name
  // The destination as typed, and whether the front end found a host path of that name: one
  // that is none (nor an archive's member) may be the NEW of `cp IMAGE OLD NEW`, a copy
  // within the source image.
  std::string destination;
  bool destination_exists = true;
  CpFieldNames called;
};

// One NAME argument: the files it matches in the source, and the name to give the copy when
// it gives one.
struct CpName {
  std::string argument;  // as typed, for messages
  std::string pattern;   // its bytes
  std::optional<DosName> new_name;
  std::string directory;  // the bytes of the directory path in the destination; empty: `into`
};

struct CpRequest {
  std::vector<CpName> names;
  std::string into;  // the directory path in the destination, its bytes; empty for the top
  bool force = false;
  // `cp IMAGE OLD NEW`: the one name's copy goes into the source image under the new name.
  bool within_source = false;
  CpFieldNames called;
};

// The request the options make; a failure, worded as a usage error, for the first malformed
// name or directory, or a directory given twice.
Result<CpRequest> cp_request(const CpOptions& options);

// A file or directory to be copied: where it is in the source and where its copy goes. One
// inside a copied directory goes into that directory's copy.
struct CpPlan {
  int index = 0;
  int source_holder = -1;  // the slot index of the source directory that holds it, -1 the top
  std::string shown;       // its path in the source, as messages show it
  DosName source_name{};
  DosName name{};
  bool is_directory = false;
  int parent_plan = -1;    // the plan of the copied directory that holds the copy, or -1
  std::string directory;   // with parent_plan -1: the path in DEST of the directory it goes in
};

// What is read from the source to be copied: the plans, and each one's file, its entry named
// as the copy is, without its data: each file's data is read again from `source` as its copy
// is stored, so that a copy of many files holds one file's data at a time however much their
// chains claim. `source` must outlive the store.
struct CpFiles {
  std::vector<CpPlan> plans;
  std::vector<KeptFile> files;  // data empty
  const DiskImage* source = nullptr;
};

// Reads from the source (not changed) the files the request names, into `files`. Every name
// that matches nothing, every new name given to a pattern of several files and every file
// whose chain is damaged is reported; the report fails then, and `files` is not to be stored.
// `files` reads the data from `source` again when it is stored.
Report cp_read(const DiskImage& source, std::string_view source_image, const CpRequest& request,
               CpFiles& files);

// Stores the files read in the destination, each in its directory there, a file of the same
// name there erased first with force (never a directory). `same_image_as` is the source's name
// when the destination is the source image itself, where a copy onto its own file is refused.
// Every copy that cannot be made is reported, then `IMAGE: nothing is copied; the image is
// left as it was`, and the report does not keep the changes.
Report cp_store(DiskImage& destination, std::string_view destination_image,
                const CpFiles& files, const CpRequest& request,
                std::string_view same_image_as = {});

// The copy from one image to another: cp_read, then cp_store when the read succeeded.
Report command_cp(DiskImage& source, std::string_view source_image, DiskImage& destination,
          std::string_view destination_image, const CpRequest& request);

// The copy within one image, named as the source and as the destination were named. The files
// are read from the image as it was before the first copy (a copy may replace a file another is
// copied from).
Report command_cp(DiskImage& disk, std::string_view source_image, std::string_view destination_image,
          const CpRequest& request);
