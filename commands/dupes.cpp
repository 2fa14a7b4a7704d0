// dupes: files and disks of a collection with the same content.
#include "commands/dupes.h"

#include <algorithm>
#include <tuple>
#include <type_traits>

#include "commands/collection.h"
#include "commands/ls_text.h"
#include "commands/finding_text.h"
#include "commands/name_text.h"
#include "fs/layout.h"

namespace {

// The first 64 bits of the fingerprint: enough to sort a collection's files into candidates,
// which SHA-1 confirms.
std::uint64_t content_print(std::span<const std::uint8_t> bytes) { return fingerprint(bytes).low; }

// Always eight bytes, the lowest first, whatever the host's byte order: 300 becomes 2C 01 and six
// zeros, and -1 becomes eight FF bytes. The fixed width keeps neighbouring numbers from running
// into one another.
void add_number(std::vector<std::uint8_t>& bytes, std::int64_t number) {
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(number >> (8 * i)));
}

// What makes a file the same file on two disks, as diff compares them: its path (a to z
// folded), type, length, addresses, flags and date, then its content's SHA-1 (none in pass
// one, which knows the entry alone); not where it lies.
std::vector<std::uint8_t> identity_bytes(const FileInfo& file) {
  std::string path = path_key(file);
  std::vector<std::uint8_t> bytes(path.begin(), path.end());
  // Ends the path, which is the one part of varying length before the numbers.
  bytes.push_back(0);
  add_number(bytes, file.type);
  add_number(bytes, file.length);
  // An absent address is written as -1, so that it differs from an address of 0. The absent
  // autorun line below gets a value of its own for the same reason.
  add_number(bytes, file.start.value_or(-1));
  add_number(bytes, file.execute.address.value_or(-1));
  add_number(bytes, file.execute.autorun_line.value_or(0xFFFFFFFF));
  // Hidden is bit 0 and protected is bit 1, so a file with both gives 3.
  add_number(bytes, (file.hidden ? 1 : 0) | (file.is_protected ? 2 : 0));
  if (file.date)
    for (int field : {file.date->year, file.date->month, file.date->day, file.date->hour,
                      file.date->minute, file.date->second.value_or(-1)})
      add_number(bytes, field);
  else
    add_number(bytes, -1);
  return bytes;
}

// Disks with the same files, and disks whose files are all on another.
struct DiskRelations {
  std::vector<std::vector<std::uint32_t>> same;  // images, in order, each group in order
  // All files of the disk image are also on the disk on, which holds more. The counts are lengths
  // of the lists, so a file held twice counts twice.
  struct Within {
    std::uint32_t image, on;
    std::size_t files, on_files;
  };
  std::vector<Within> within;
};

// Used in both passes: on 64-bit prints in images_to_confirm and on SHA-1 digests in groups_found.
// Each disk's files must come sorted, since the comparison of lists, the skipping of repeats and
// std::includes all depend on it.
template <typename Disks>
DiskRelations relate_disks(const Disks& disks) {
  // The distinct sets of files, each with the disks that have it.
  std::vector<std::size_t> order(disks.size());
  // Positions are sorted rather than the disks, which are const here. Equal lists end up side by
  // side, which is what lets the next loop gather them by looking only at the last set.
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return disks[a].files < disks[b].files; });
  using Key = typename std::remove_cvref_t<decltype(disks[0].files)>::value_type;
  struct Set {
    // Points into disks, so the lists are not copied.
    const std::vector<Key>* files;
    std::vector<std::uint32_t> images;
  };
  std::vector<Set> sets;
  for (std::size_t i : order) {
    if (sets.empty() || *sets.back().files != disks[i].files) sets.push_back({&disks[i].files, {}});
    sets.back().images.push_back(disks[i].image);
  }
  // After this, front() is the lowest image number of the set, the one named below as the disk
  // that holds another's files.
  for (Set& set : sets) std::sort(set.images.begin(), set.images.end());
  DiskRelations relations;
  for (const Set& set : sets)
    if (set.images.size() > 1) relations.same.push_back(set.images);
  std::sort(relations.same.begin(), relations.same.end());

  // A set within another holds its rarest file too, so only the sets that hold some set's
  // rarest file need be tried as holding it. Every set's files in one sorted list count how many
  // sets hold each (8 bytes a file), and are let go before the holders of the rarest are listed.
  std::vector<Key> rarest(sets.size());
  {
    std::vector<Key> held;
    std::size_t all_files = 0;
    for (const Set& set : sets) all_files += set.files->size();
    held.reserve(all_files);
    // A file repeated within one set is entered once, so the count for a key is the number of sets
    // that hold it and not the number of copies.
    for (const Set& set : sets)
      for (std::size_t f = 0; f < set.files->size(); ++f)
        if (f == 0 || (*set.files)[f] != (*set.files)[f - 1]) held.push_back((*set.files)[f]);
    std::sort(held.begin(), held.end());
    auto holding = [&](const Key& key) {
      auto range = std::equal_range(held.begin(), held.end(), key);
      return range.second - range.first;
    };
    for (std::size_t s = 0; s < sets.size(); ++s) {
      const std::vector<Key>& files = *sets[s].files;
      if (files.empty()) continue;
      rarest[s] = files.front();
      auto fewest = holding(files.front());
      // With sets {1,2}, {1,2,3} and {1,4}, file 1 is in three sets and file 2 in two, so 2 is the
      // rarest of the first set and {1,4} is never tried for it. On a tie the lowest key stays.
      for (const Key& key : files)
        if (auto count = holding(key); count < fewest) fewest = count, rarest[s] = key;
    }
  }
  // A sorted copy without repeats, for the binary search below. The list rarest itself must keep
  // its order, as it is indexed by set.
  std::vector<Key> wanted(rarest);
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  // The sets that hold a rarest file, as (file, set) pairs in order.
  std::vector<std::pair<Key, std::uint32_t>> holders;
  for (std::size_t t = 0; t < sets.size(); ++t)
    for (std::size_t f = 0; f < sets[t].files->size(); ++f) {
      const Key& key = (*sets[t].files)[f];
      if ((f == 0 || key != (*sets[t].files)[f - 1]) &&
          std::binary_search(wanted.begin(), wanted.end(), key))
        holders.emplace_back(key, static_cast<std::uint32_t>(t));
    }
  std::sort(holders.begin(), holders.end());
  for (std::size_t s = 0; s < sets.size(); ++s) {
    const std::vector<Key>& files = *sets[s].files;
    if (files.empty()) continue;
    // The comparison looks at the key alone, so the 0 in the pair searched for plays no part and
    // every set holding the key is found.
    auto held = std::equal_range(holders.begin(), holders.end(), std::pair<Key, std::uint32_t>(rarest[s], 0),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto at = held.first; at != held.second; ++at) {
      std::size_t t = at->second;
      const std::vector<Key>& other = *sets[t].files;
      // The sets are distinct, so one of the same size or smaller cannot hold this one, and the
      // size test spares the longer comparison.
      if (t == s || other.size() <= files.size()) continue;
      // std::includes counts repeats: {5,5} is not within {5,6,7}, although 5 leads there.
      if (!std::includes(other.begin(), other.end(), files.begin(), files.end())) continue;
      // Each disk of the smaller set gets an entry, but only the first disk of the larger one is
      // named. If disks 2 and 4 are alike and lie within the like disks 1 and 3, the entries are 2
      // on 1 and 4 on 1.
      for (std::uint32_t image : sets[s].images)
        relations.within.push_back({image, sets[t].images.front(), files.size(), other.size()});
    }
  }
  std::sort(relations.within.begin(), relations.within.end(),
            [](const DiskRelations::Within& a, const DiskRelations::Within& b) {
              return std::tie(a.image, a.on) < std::tie(b.image, b.on);
            });
  return relations;
}

std::string count_text(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// Undoes the storing in add_image, where an empty path means that it equals the label. The form is
// not kept, so groups_found writes the member from images_ itself.
ShownImage Dupes::shown(std::size_t number) const {
  const Image& image = images_[number];
  return {image.path.empty() ? image.label : image.path, image.label, nullptr};
}

// Comparing disks needs only the directory in pass one, since identity_bytes uses the entry alone.
// Comparing files prints their contents, so these must be there.
ImagePart Dupes::first_pass_part() const {
  return request_.disks ? ImagePart::kDirectory : ImagePart::kFiles;
}

// Pass one. The image's number is its position in images_, so the order of these calls fixes the
// numbers that images_to_confirm returns and confirm_image takes.
Report Dupes::add_image(const DiskImage& disk, const ShownImage& image) {
  Report report;
  auto number = static_cast<std::uint32_t>(images_.size());
  std::string label(image.label.empty() ? image.path : image.label);
  std::string path = image.path == label ? std::string() : std::string(image.path);
  std::optional<std::string> member;
  if (image.form != nullptr && image.form->member) member = *image.form->member;
  // Label and path are moved from here on, so later messages take the label from images_.
  images_.push_back({std::move(label), std::move(path), std::move(member)});
  if (request_.disks) {
    std::vector<std::uint64_t> files;
    for (const FileInfo& file : image_files(disk)) files.push_back(content_print(identity_bytes(file)));
    // relate_disks needs each list in order.
    std::sort(files.begin(), files.end());
    // A disk with no files has the same files as every other such disk and is within every
    // disk: nothing worth saying.
    if (!files.empty()) disks_.push_back({number, std::move(files)});
    return report;
  }
  for (const FileInfo& file : image_files(disk)) {
    if (file.type == kTypeDirectory) continue;
    ComparedContent content = compared_content(disk, file);
    // The fault is reported here only: confirm_image passes over the same file without a word when
    // files are compared.
    if (content.fault) {
      report.error(images_.back().label, shown_path(file), *content.fault + "; it is left out");
      continue;
    }
    // Empty files would all be copies of one another, so they are left out in both passes.
    if (content.bytes.empty()) continue;
    std::uint64_t print = content_print(content.bytes);
    files_.push_back({static_cast<std::uint32_t>(print), static_cast<std::uint32_t>(print >> 32), number});
  }
  return report;
}

// Call it after the last add_image and before the first confirm_image. It turns the records of
// pass one into the images worth reading again, then frees those records, so a second call finds
// nothing.
std::vector<std::size_t> Dupes::images_to_confirm() {
  std::vector<std::size_t> numbers;
  if (request_.disks) {
    DiskRelations relations = relate_disks(disks_);
    for (const auto& group : relations.same) numbers.insert(numbers.end(), group.begin(), group.end());
    for (const auto& within : relations.within) {
      // Both disks are needed: the one within the other can only be confirmed against the one that
      // holds it.
      numbers.push_back(within.image);
      numbers.push_back(within.on);
    }
    disks_.clear();
    disks_.shrink_to_fit();
  } else {
    auto key = [](const FileRecord& record) { return record.print(); };
    std::sort(files_.begin(), files_.end(),
              [&](const FileRecord& a, const FileRecord& b) { return key(a) < key(b); });
    // After the sort, equal prints are neighbours. Prints 5, 7, 7, 9 leave 7 as the one candidate,
    // and the images of both its files are returned. Walking in order also leaves candidates_
    // sorted and without repeats, as the binary search in confirm_image needs.
    for (std::size_t i = 0; i < files_.size(); ++i) {
      bool grouped = (i > 0 && key(files_[i]) == key(files_[i - 1])) ||
                     (i + 1 < files_.size() && key(files_[i]) == key(files_[i + 1]));
      if (!grouped) continue;
      if (candidates_.empty() || candidates_.back() != key(files_[i])) candidates_.push_back(key(files_[i]));
      numbers.push_back(files_[i].image);
    }
    files_.clear();
    files_.shrink_to_fit();
  }
  std::sort(numbers.begin(), numbers.end());
  // An image may have been added several times, for instance when two of its own files share a
  // print.
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

// Pass two. The disk must be the one that add_image was given under this number, and
// images_to_confirm must have run, since it fills candidates_.
Report Dupes::confirm_image(std::size_t number, const DiskImage& disk) {
  Report report;
  ShownImage image = shown(number);
  if (request_.disks) {
    std::vector<Sha1Digest> identities;
    for (const FileInfo& file : image_files(disk)) {
      ComparedContent content = compared_content(disk, file);
      if (content.fault) {
        report.error(images_[number].label, shown_path(file), *content.fault + "; it is left out");
        continue;
      }
      std::vector<std::uint8_t> identity = identity_bytes(file);
      Sha1Digest digest = sha1(content.bytes);
      // The content's SHA-1 follows the entry's bytes and the whole is hashed again, so each file
      // becomes one digest of fixed size that changes with either its entry or its content.
      identity.insert(identity.end(), digest.begin(), digest.end());
      identities.push_back(sha1(identity));
    }
    std::sort(identities.begin(), identities.end());
    // As in pass one: a disk none of whose files can be read has nothing to compare.
    if (!identities.empty())
      confirmed_disks_.push_back({static_cast<std::uint32_t>(number), std::move(identities)});
    return report;
  }
  // The image's files whose length and print some other file shares; the others are passed by.
  for (const FileInfo& file : image_files(disk)) {
    if (file.type == kTypeDirectory) continue;
    ComparedContent content = compared_content(disk, file);
    if (content.fault || content.bytes.empty()) continue;
    if (!std::binary_search(candidates_.begin(), candidates_.end(), content_print(content.bytes)))
      continue;
    JsonWriter json;
    begin_file_object(json, image, file);
    json.end_object();
    // The line and the JSON object are made now, while the disk is at hand: groups_found has only
    // what is stored here.
    confirmed_.push_back({sha1(content.bytes), static_cast<std::uint32_t>(content.bytes.size()),
                          static_cast<std::uint32_t>(number),
                          static_cast<std::uint16_t>(file.index), file_line(image, file),
                          std::string(json.text())});
  }
  return report;
}

// Call it once the images have been confirmed. The relations are worked out afresh from SHA-1, so
// disks or files that only shared a print in pass one fall apart here.
Report Dupes::groups_found() const {
  Report report;
  if (request_.disks) {
    DiskRelations relations = relate_disks(confirmed_disks_);
    // Every image asked for comes from confirmed_disks_, through relate_disks, so the search finds
    // it.
    auto files_of = [&](std::uint32_t image) {
      for (const DiskFiles<Sha1Digest>& disk : confirmed_disks_)
        if (disk.image == image) return disk.files.size();
      return std::size_t{0};
    };
    std::string text;
    for (const auto& group : relations.same) {
      if (request_.json) {
        JsonWriter json;
        json.begin_object();
        json.key("same_files").begin_array();
        for (std::uint32_t image : group) {
          begin_image_object(json, shown(image));
          if (images_[image].member) json.member("member", shown_member(*images_[image].member));
          json.end_object();
        }
        json.end_array();
        json.member("files", files_of(group.front()));
        json.end_object();
        json.end_line();
        text += json.text();
        continue;
      }
      // Blocks of text parted by a blank line: each group, then the disks within others.
      if (!text.empty()) text += "\n";
      text += count_text(group.size(), "disk", "disks") + " with the same " +
              count_text(files_of(group.front()), "file", "files") + ":\n";
      for (std::uint32_t image : group) text += printable_path(images_[image].label) + "\n";
    }
    // Parts the groups from the lines about disks within others; those lines follow one another
    // without a gap.
    if (!request_.json && !text.empty() && !relations.within.empty()) text += "\n";
    for (const DiskRelations::Within& within : relations.within) {
      const Image& image = images_[within.image];
      const Image& on = images_[within.on];
      if (request_.json) {
        JsonWriter json;
        json.begin_object();
        json.member("image", shown(within.image).path);
        if (image.member) json.member("member", shown_member(*image.member));
        json.member("files", within.files);
        json.key("all_on").begin_object();
        json.member("image", shown(within.on).path);
        if (on.member) json.member("member", shown_member(*on.member));
        json.member("files", within.on_files);
        json.end_object();
        json.end_object();
        json.end_line();
        text += json.text();
        continue;
      }
      // Reads, for example, "B: all its 3 files are on A (of its 10)".
      text += printable_path(image.label) + ": " +
              (within.files == 1 ? std::string("its one file is") : "all its " + std::to_string(within.files) + " files are") +
              " on " + printable_path(on.label) + " (of its " + std::to_string(within.on_files) + ")\n";
    }
    report.print(text);
    return report;
  }
  // Groups of the same length and SHA-1, each in the order its files were met, the groups in
  // the order of their first files.
  std::vector<const Confirmed*> sorted;
  for (const Confirmed& file : confirmed_) sorted.push_back(&file);
  // Being stable, the sort keeps equal files in the order they were confirmed, so the front of
  // each group is the file met first, which the sort of the groups relies on.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Confirmed* a, const Confirmed* b) {
    return std::tie(a->sha1, a->length) < std::tie(b->sha1, b->length);
  });
  std::vector<std::vector<const Confirmed*>> groups;
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    while (j < sorted.size() && sorted[j]->sha1 == sorted[i]->sha1 &&
           sorted[j]->length == sorted[i]->length)
      ++j;
    // A run of one is a file whose print was shared but whose SHA-1 was not, so it has no copy and
    // is dropped.
    if (j - i > 1) groups.emplace_back(sorted.begin() + static_cast<std::ptrdiff_t>(i),
                                       sorted.begin() + static_cast<std::ptrdiff_t>(j));
    i = j;
  }
  auto first_met = [](const Confirmed* file) { return std::tie(file->image, file->index); };
  // A group whose first file is in image 0 comes before one whose first file is in image 1,
  // whatever their digests.
  std::sort(groups.begin(), groups.end(), [&](const auto& a, const auto& b) {
    return first_met(a.front()) < first_met(b.front());
  });
  std::string text;
  for (const auto& group : groups) {
    std::string digest = digest_hex(group.front()->sha1);
    if (request_.json) {
      JsonWriter json;
      json.begin_object();
      json.member("length", group.front()->length);
      json.escaped_member("sha1", digest);
      json.key("files").begin_array();
      // The object and its array are still open in this text. The files' objects were already
      // written out in confirm_image, so they are joined by hand with commas, and "]}" closes
      // both.
      text += std::string(json.text());
      for (std::size_t i = 0; i < group.size(); ++i) text += (i ? "," : "") + group[i]->object;
      text += "]}\n";
      continue;
    }
    if (!text.empty()) text += "\n";
    text += count_text(group.size(), "file", "files") + " of " +
            count_text(group.front()->length, "byte", "bytes") + ", SHA-1 " + digest + ":\n";
    for (const Confirmed* file : group) text += file->line + "\n";
  }
  report.print(text);
  return report;
}
