// dupes: files and disks of a collection with the same content.
#include "commands/dupes.h"

#include <algorithm>
#include <tuple>

#include "commands/collection.h"
#include "commands/ls_text.h"
#include "commands/finding_text.h"
#include "commands/name_text.h"
#include "fs/layout.h"

namespace {

using Key = Dupes::Key;

Key fingerprint_key(std::span<const std::uint8_t> bytes) {
  Fingerprint print = fingerprint(bytes);
  Key key{};
  for (int i = 0; i < 8; ++i) {
    key[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(print.low >> (8 * i));
    key[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(print.high >> (8 * i));
  }
  return key;
}

Key content_key(std::span<const std::uint8_t> bytes, bool confirm) {
  return confirm ? sha1(bytes) : fingerprint_key(bytes);
}

void add_number(std::vector<std::uint8_t>& bytes, std::int64_t number) {
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(number >> (8 * i)));
}

// What makes a file the same file on two disks, as diff compares them: its path (a to z
// folded), type, length, addresses, flags and date, and its content's key; not where it lies.
Key identity_key(const FileInfo& file, const Key& content, bool confirm) {
  std::string path = path_key(file);
  std::vector<std::uint8_t> bytes(path.begin(), path.end());
  bytes.push_back(0);
  add_number(bytes, file.type);
  add_number(bytes, file.length);
  add_number(bytes, file.start.value_or(-1));
  add_number(bytes, file.execute.address.value_or(-1));
  add_number(bytes, file.execute.autorun_line.value_or(0xFFFFFFFF));
  add_number(bytes, (file.hidden ? 1 : 0) | (file.is_protected ? 2 : 0));
  if (file.date)
    for (int field : {file.date->year, file.date->month, file.date->day, file.date->hour,
                      file.date->minute, file.date->second.value_or(-1)})
      add_number(bytes, field);
  else
    add_number(bytes, -1);
  bytes.insert(bytes.end(), content.begin(), content.end());
  return content_key(bytes, confirm);
}

// Disks with the same files, and disks whose files are all on another.
struct DiskRelations {
  std::vector<std::vector<std::uint32_t>> same;  // images, in order, each group in order
  struct Within {
    std::uint32_t image, on;
    std::size_t files, on_files;
  };
  std::vector<Within> within;
};

template <typename Disks>
DiskRelations relate_disks(const Disks& disks) {
  // The distinct sets of files, each with the disks that have it.
  std::vector<std::size_t> order(disks.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return disks[a].files < disks[b].files; });
  struct Set {
    const std::vector<Key>* files;
    std::vector<std::uint32_t> images;
  };
  std::vector<Set> sets;
  for (std::size_t i : order) {
    if (sets.empty() || *sets.back().files != disks[i].files) sets.push_back({&disks[i].files, {}});
    sets.back().images.push_back(disks[i].image);
  }
  for (Set& set : sets) std::sort(set.images.begin(), set.images.end());
  DiskRelations relations;
  for (const Set& set : sets)
    if (set.images.size() > 1) relations.same.push_back(set.images);
  std::sort(relations.same.begin(), relations.same.end());

  // Which sets hold each file, as (file, set) pairs in order: a set within another holds its
  // rarest file too. A sorted list costs a tenth of the memory of a map of lists.
  std::vector<std::pair<Key, std::uint32_t>> holders;
  std::size_t all_files = 0;
  for (const Set& set : sets) all_files += set.files->size();
  holders.reserve(all_files);
  for (std::size_t s = 0; s < sets.size(); ++s)
    for (std::size_t f = 0; f < sets[s].files->size(); ++f)
      if (f == 0 || (*sets[s].files)[f] != (*sets[s].files)[f - 1])
        holders.emplace_back((*sets[s].files)[f], static_cast<std::uint32_t>(s));
  std::sort(holders.begin(), holders.end());
  auto holding = [&](const Key& key) {
    return std::equal_range(holders.begin(), holders.end(), std::pair<Key, std::uint32_t>(key, 0),
                            [](const auto& a, const auto& b) { return a.first < b.first; });
  };
  for (std::size_t s = 0; s < sets.size(); ++s) {
    const std::vector<Key>& files = *sets[s].files;
    if (files.empty()) continue;
    auto rarest = holding(files.front());
    for (const Key& key : files) {
      auto held = holding(key);
      if (held.second - held.first < rarest.second - rarest.first) rarest = held;
    }
    for (auto at = rarest.first; at != rarest.second; ++at) {
      std::size_t t = at->second;
      const std::vector<Key>& other = *sets[t].files;
      if (t == s || other.size() <= files.size()) continue;
      if (!std::includes(other.begin(), other.end(), files.begin(), files.end())) continue;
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

ShownImage Dupes::shown(std::size_t number) const {
  const Image& image = images_[number];
  return {image.path, image.label, nullptr};
}

std::vector<Key> Dupes::disk_identities(const DiskImage& disk, const ShownImage& image, bool confirm,
                                        Report& report) const {
  std::vector<Key> identities;
  for (const FileInfo& file : image_files(disk)) {
    ComparedContent content = compared_content(disk, file);
    if (content.fault) {
      report.error(image.label.empty() ? image.path : image.label, shown_path(file),
                   *content.fault + "; it is left out");
      continue;
    }
    identities.push_back(identity_key(file, content_key(content.bytes, confirm), confirm));
  }
  std::sort(identities.begin(), identities.end());
  return identities;
}

Report Dupes::add_image(const DiskImage& disk, const ShownImage& image) {
  Report report;
  auto number = static_cast<std::uint32_t>(images_.size());
  std::optional<std::string> member;
  if (image.form != nullptr && image.form->member) member = *image.form->member;
  images_.push_back({std::string(image.path), member,
                     std::string(image.label.empty() ? image.path : image.label)});
  if (request_.disks) {
    std::vector<Key> files = disk_identities(disk, image, false, report);
    // A disk with no files has the same files as every other such disk and is within every
    // disk: nothing worth saying.
    if (!files.empty()) disks_.push_back({number, std::move(files)});
    return report;
  }
  for (const FileInfo& file : image_files(disk)) {
    if (file.type == kTypeDirectory) continue;
    ComparedContent content = compared_content(disk, file);
    if (content.fault) {
      report.error(images_.back().label, shown_path(file),
                   *content.fault + "; it is left out");
      continue;
    }
    if (content.bytes.empty()) continue;
    files_.push_back({content_key(content.bytes, false),
                      static_cast<std::uint32_t>(content.bytes.size()), number,
                      static_cast<std::uint16_t>(file.index)});
  }
  return report;
}

std::vector<std::size_t> Dupes::images_to_confirm() {
  std::vector<std::size_t> numbers;
  if (request_.disks) {
    DiskRelations relations = relate_disks(disks_);
    for (const auto& group : relations.same) numbers.insert(numbers.end(), group.begin(), group.end());
    for (const auto& within : relations.within) {
      numbers.push_back(within.image);
      numbers.push_back(within.on);
    }
    disks_.clear();
    disks_.shrink_to_fit();
  } else {
    auto same = [](const FileRecord& a, const FileRecord& b) {
      return a.key == b.key && a.length == b.length;
    };
    std::sort(files_.begin(), files_.end(), [](const FileRecord& a, const FileRecord& b) {
      return std::tie(a.key, a.length) < std::tie(b.key, b.length);
    });
    for (std::size_t i = 0; i < files_.size(); ++i) {
      bool grouped = (i > 0 && same(files_[i], files_[i - 1])) ||
                     (i + 1 < files_.size() && same(files_[i], files_[i + 1]));
      if (grouped) candidates_.push_back(files_[i]);
    }
    files_.clear();
    files_.shrink_to_fit();
    std::sort(candidates_.begin(), candidates_.end(), [](const FileRecord& a, const FileRecord& b) {
      return std::tie(a.image, a.index) < std::tie(b.image, b.index);
    });
    for (const FileRecord& record : candidates_) numbers.push_back(record.image);
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

Report Dupes::confirm_image(std::size_t number, const DiskImage& disk) {
  Report report;
  ShownImage image = shown(number);
  if (request_.disks) {
    confirmed_disks_.push_back(
        {static_cast<std::uint32_t>(number), disk_identities(disk, image, true, report)});
    return report;
  }
  auto first = std::lower_bound(candidates_.begin(), candidates_.end(), number,
                                [](const FileRecord& record, std::size_t n) { return record.image < n; });
  std::vector<FileInfo> files = image_files(disk);
  for (auto at = first; at != candidates_.end() && at->image == number; ++at) {
    auto file = std::find_if(files.begin(), files.end(),
                             [&](const FileInfo& info) { return info.index == at->index; });
    if (file == files.end()) continue;
    ComparedContent content = compared_content(disk, *file);
    if (content.fault || content.bytes.empty()) continue;
    FileRecord record = *at;
    record.key = sha1(content.bytes);
    record.length = static_cast<std::uint32_t>(content.bytes.size());
    JsonWriter json;
    begin_file_object(json, image, *file);
    json.end_object();
    confirmed_.push_back({record, file_line(image, *file), std::string(json.text())});
  }
  return report;
}

Report Dupes::groups_found() const {
  Report report;
  if (request_.disks) {
    DiskRelations relations = relate_disks(confirmed_disks_);
    auto files_of = [&](std::uint32_t image) {
      for (const DiskFiles& disk : confirmed_disks_)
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
          begin_image_object(json, {images_[image].path, images_[image].label, nullptr});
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
    if (!request_.json && !text.empty() && !relations.within.empty()) text += "\n";
    for (const DiskRelations::Within& within : relations.within) {
      const Image& image = images_[within.image];
      const Image& on = images_[within.on];
      if (request_.json) {
        JsonWriter json;
        json.begin_object();
        json.member("image", image.path);
        if (image.member) json.member("member", shown_member(*image.member));
        json.member("files", within.files);
        json.key("all_on").begin_object();
        json.member("image", on.path);
        if (on.member) json.member("member", shown_member(*on.member));
        json.member("files", within.on_files);
        json.end_object();
        json.end_object();
        json.end_line();
        text += json.text();
        continue;
      }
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
  std::stable_sort(sorted.begin(), sorted.end(), [](const Confirmed* a, const Confirmed* b) {
    return std::tie(a->record.key, a->record.length) < std::tie(b->record.key, b->record.length);
  });
  std::vector<std::vector<const Confirmed*>> groups;
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    while (j < sorted.size() && sorted[j]->record.key == sorted[i]->record.key &&
           sorted[j]->record.length == sorted[i]->record.length)
      ++j;
    if (j - i > 1) groups.emplace_back(sorted.begin() + static_cast<std::ptrdiff_t>(i),
                                       sorted.begin() + static_cast<std::ptrdiff_t>(j));
    i = j;
  }
  auto first_met = [](const Confirmed* file) { return std::tie(file->record.image, file->record.index); };
  std::sort(groups.begin(), groups.end(), [&](const auto& a, const auto& b) {
    return first_met(a.front()) < first_met(b.front());
  });
  std::string text;
  for (const auto& group : groups) {
    std::string digest = digest_hex(group.front()->record.key);
    if (request_.json) {
      JsonWriter json;
      json.begin_object();
      json.member("length", group.front()->record.length);
      json.escaped_member("sha1", digest);
      json.key("files").begin_array();
      text += std::string(json.text());
      for (std::size_t i = 0; i < group.size(); ++i) text += (i ? "," : "") + group[i]->object;
      text += "]}\n";
      continue;
    }
    if (!text.empty()) text += "\n";
    text += count_text(group.size(), "file", "files") + " of " +
            count_text(group.front()->record.length, "byte", "bytes") + ", SHA-1 " + digest + ":\n";
    for (const Confirmed* file : group) text += file->line + "\n";
  }
  report.print(text);
  return report;
}
