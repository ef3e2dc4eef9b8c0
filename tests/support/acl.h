#pragma once
// POSIX ACLs for the tests, set through the system's extended attribute as
// setfacl does (the acl tools need not be installed).

#include <cstdint>
#include <filesystem>
#include <vector>

namespace corvane::testing {

/// One entry of an access ACL: its tag, its rwx bits and, for a named user
/// or group, its id.
struct AclEntry {
  uint16_t tag;
  uint16_t perm;
  uint32_t id = 0xffffffff;
};
constexpr uint16_t kAclUserObj = 0x01, kAclUser = 0x02, kAclGroupObj = 0x04, kAclGroup = 0x08,
                   kAclMask = 0x10, kAclOther = 0x20;

/// Sets the access ACL of path to entries; false when the file system keeps
/// no ACLs (the test then has nothing to show).
bool SetAccessAcl(const std::filesystem::path& path, const std::vector<AclEntry>& entries);

/// What "setfacl -m u:<uid>:<perm>" (named user) or "g:<gid>:<perm>" does
/// to path: its mode's owner, group and other bits, the named entry, and a
/// mask of every group-class permission; false as SetAccessAcl.
bool GrantAcl(const std::filesystem::path& path, uint16_t tag, uint32_t id, uint16_t perm);

}  // namespace corvane::testing
