// The permission bits a replacement is given before its ACL: never the mask's for the group.
#include "host/extended_attributes.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {

// system.posix_acl_access of (tag, permissions) entries, in the kernel's little-endian form.
ExtendedAttribute acl(std::initializer_list<std::pair<std::uint16_t, std::uint16_t>> entries,
                      std::uint32_t version = 2) {
  ExtendedAttribute attribute{"system.posix_acl_access", {}};
  auto le = [&](std::uint32_t value, int count) {
    // Lowest byte first, whatever the host's byte order: version 2 is stored as 2, 0, 0, 0.
    for (int i = 0; i < count; ++i)
      attribute.value.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  le(version, 4);
  for (auto [tag, permissions] : entries) {
    le(tag, 2);
    le(permissions, 2);
    // The named user's entry carries an id and the others all ones, meaning no id; the code under
    // test reads tags and permissions only.
    le(tag == 0x02 ? 65534 : 0xFFFFFFFF, 4);
  }
  return attribute;
}

constexpr std::uint16_t kUserObject = 0x01, kUser = 0x02, kGroupObject = 0x04, kMask = 0x10,
                        kOther = 0x20;

TEST(ExtendedAttributes, TheGroupBitsAreTheGroupEntryWithinTheMask) {
  struct Case {
    const char* what;
    std::vector<ExtendedAttribute> attributes;
    unsigned mode, expected;
  };
  // In the second row group 4 within mask 6 gives 4, so 02660 becomes 02640 and the set-group-ID
  // bit stays. In the third, 6 within 4 gives 4 and the mode is unchanged. The wrong version would
  // give 0600 if it were parsed, and the last value has 2 bytes after its header, not a multiple
  // of 8; both must return the mode as given.
  const Case cases[] = {
      {"no ACL", {{"user.note", {'x'}}}, 0660, 0660},
      {"a named user, the mask wider than the group",
       {acl({{kUserObject, 6}, {kUser, 6}, {kGroupObject, 4}, {kMask, 6}, {kOther, 0}})}, 02660,
       02640},
      {"the mask narrower than the group",
       {acl({{kUserObject, 6}, {kUser, 7}, {kGroupObject, 6}, {kMask, 4}, {kOther, 4}})}, 0644,
       0644},
      {"no mask: the mode's group bits are the group's",
       {acl({{kUserObject, 6}, {kGroupObject, 4}, {kOther, 0}})}, 0640, 0640},
      {"another version", {acl({{kGroupObject, 0}, {kMask, 6}}, 3)}, 0660, 0660},
      {"cut short", {{"system.posix_acl_access", {2, 0, 0, 0, 4, 0}}}, 0660, 0660},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mode_without_acl_mask(c.mode, c.attributes), c.expected) << c.what;
}

}  // namespace
