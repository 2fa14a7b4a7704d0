// Extended attributes on Linux: listed, read and set through the *xattr calls, with the ACL
// read from its attribute's own format.
#include "host/extended_attributes.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace {

// The largest list of names and the largest value the kernel keeps for one file.
constexpr std::size_t kMostAttributeBytes = 65536;

// system.posix_acl_access: a 4-byte version, then entries of 8 bytes, all little-endian: a
// 2-byte tag, 2 bytes of permissions (read 4, write 2, execute 1) and a 4-byte user or group.
constexpr std::string_view kAclAttribute = "system.posix_acl_access";
constexpr std::uint32_t kAclVersion = 2;
constexpr std::size_t kAclHeaderSize = 4;
constexpr std::size_t kAclEntrySize = 8;
constexpr std::size_t kAclTagAt = 0;
constexpr std::size_t kAclPermissionsAt = 2;
constexpr std::uint16_t kAclGroupObject = 0x04;
constexpr std::uint16_t kAclMask = 0x10;
constexpr unsigned kGroupShift = 3;
constexpr unsigned kGroupBits = 07 << kGroupShift;

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// One call of the list or get family, by descriptor or path: its size first, then its bytes;
// the size is asked again when it grew in between. False when it cannot be had.
template <typename Call>
bool fetch(Call call, std::vector<char>& into) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    ssize_t size = call(nullptr, 0);
    if (size < 0 || static_cast<std::size_t>(size) > kMostAttributeBytes) return false;
    into.resize(static_cast<std::size_t>(size));
    if (size == 0) return true;
    ssize_t got = call(into.data(), into.size());
    if (got >= 0) {
      into.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
  return false;
}

}  // namespace

std::vector<ExtendedAttribute> read_extended_attributes(int fd, const std::string& path) {
  std::vector<ExtendedAttribute> attributes;
  std::vector<char> names;
  bool listed = fetch(
      [&](char* list, std::size_t size) {
        return fd >= 0 ? flistxattr(fd, list, size) : llistxattr(path.c_str(), list, size);
      },
      names);
  if (!listed) return attributes;
  // The names end each in a zero byte.
  for (std::size_t at = 0; at < names.size();) {
    std::size_t end = at;
    while (end < names.size() && names[end] != '\0') ++end;
    std::string name(names.data() + at, end - at);
    at = end + 1;
    if (name.empty()) continue;
    std::vector<char> value;
    bool got = fetch(
        [&](char* into, std::size_t size) {
          return fd >= 0 ? fgetxattr(fd, name.c_str(), into, size)
                         : lgetxattr(path.c_str(), name.c_str(), into, size);
        },
        value);
    if (got)
      attributes.push_back({std::move(name), std::vector<std::uint8_t>(value.begin(), value.end())});
  }
  return attributes;
}

void write_extended_attributes(int fd, const std::vector<ExtendedAttribute>& attributes) {
  for (const ExtendedAttribute& attribute : attributes)
    (void)fsetxattr(fd, attribute.name.c_str(), attribute.value.data(), attribute.value.size(), 0);
}

unsigned mode_without_acl_mask(unsigned mode, const std::vector<ExtendedAttribute>& attributes) {
  for (const ExtendedAttribute& attribute : attributes) {
    if (attribute.name != kAclAttribute) continue;
    const std::vector<std::uint8_t>& acl = attribute.value;
    if (acl.size() < kAclHeaderSize || le32(acl.data()) != kAclVersion ||
        (acl.size() - kAclHeaderSize) % kAclEntrySize != 0)
      return mode;
    int group = -1, mask = -1;
    for (std::size_t at = kAclHeaderSize; at < acl.size(); at += kAclEntrySize) {
      std::uint16_t tag = le16(&acl[at + kAclTagAt]);
      int permissions = le16(&acl[at + kAclPermissionsAt]) & 07;
      if (tag == kAclGroupObject) group = permissions;
      if (tag == kAclMask) mask = permissions;
    }
    if (group < 0 || mask < 0) return mode;
    return (mode & ~kGroupBits) | (static_cast<unsigned>(group & mask) << kGroupShift);
  }
  return mode;
}
