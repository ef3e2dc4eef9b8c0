/*
 * Builds the binary value of the "system.posix_acl_access" extended attribute and writes it with
 * setxattr. The value is a four-byte little-endian format version 2, then a two-byte tag, a
 * two-byte permission and a four-byte id for each entry. GrantAcl derives five entries from the
 * file's mode plus one named entry, sorts them by tag and hands them to SetAccessAcl.
 */
#include "support/acl.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <string>

namespace corvane::testing {

namespace {

// Appends the low bytes of v first: v = 2 with bytes = 4 appends 02 00 00 00.
void little(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

}  // namespace

bool SetAccessAcl(const std::filesystem::path& path, const std::vector<AclEntry>& entries) {
  std::string value;
  little(value, 2, 4);  // the version of the format
  for (const AclEntry& e : entries) {
    little(value, e.tag, 2);
    little(value, e.perm, 2);
    little(value, e.id, 4);
  }
  // A nonzero return, for example on a file system without ACLs, becomes false.
  return ::setxattr(path.c_str(), "system.posix_acl_access", value.data(), value.size(), 0) == 0;
}

bool GrantAcl(const std::filesystem::path& path, uint16_t tag, uint32_t id, uint16_t perm) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  // The group bits of the mode: mode 0754 gives group 5.
  const uint16_t group = (st.st_mode >> 3) & 07;
  // The mask is the union of the group bits and the named permission: group 5 with perm 2 gives 7.
  // The object entries keep the default id 0xffffffff.
  std::vector<AclEntry> entries = {{kAclUserObj, static_cast<uint16_t>((st.st_mode >> 6) & 07)},
                                   {tag, perm, id},
                                   {kAclGroupObj, group},
                                   {kAclMask, static_cast<uint16_t>(group | perm)},
                                   {kAclOther, static_cast<uint16_t>(st.st_mode & 07)}};
  // The system takes the entries only in the order of their tags.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const AclEntry& a, const AclEntry& b) { return a.tag < b.tag; });
  return SetAccessAcl(path, entries);
}

}  // namespace corvane::testing
