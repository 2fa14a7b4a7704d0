// The extended attributes of a host file that is replaced, given to the file that replaces it;
// used only by host_file_posix.cpp. On Linux a file's ACL is one of them
// (system.posix_acl_access), so keeping them keeps the ACL too, as cp -a and the editors that
// save by renaming a new file over the old one keep it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ExtendedAttribute {
  std::string name;
  std::vector<std::uint8_t> value;
};

// The attributes of the open file fd, or of the file at path (not following a link at its
// end) when fd is -1; none where they cannot be read or the system has none.
std::vector<ExtendedAttribute> read_extended_attributes(int fd, const std::string& path);

// Gives the open file fd each of the attributes, as far as the system and this user's rights
// allow: one that cannot be set (a security label only root may set, say) is passed over.
void write_extended_attributes(int fd, const std::vector<ExtendedAttribute>& attributes);

// The permission bits a replacement is given before its attributes: mode, but for a file whose
// ACL has a mask, whose mode's group bits are that mask (what the named users and groups may
// at most do) rather than the owning group's own permissions. Those are then the group
// entry's, as far as the mask allows, so that a replacement that cannot be given the ACL never
// lets the group do more than it could.
unsigned mode_without_acl_mask(unsigned mode, const std::vector<ExtendedAttribute>& attributes);
