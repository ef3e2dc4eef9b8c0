#include "nsc/private_dir.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <expected>
#include <vector>

#include "nsc/output_path.h"

namespace corvane::nsc {
namespace {

const char kTail[] =
    ", who could put a file or a link of theirs where the secret goes: pick a "
    "directory that only you can write to";

// The group is this user's own: no one else is in it, by the group file.
bool onlyUsIn(gid_t gid) {
  if (gid != ::getegid()) return false;
  const group* g = ::getgrgid(gid);
  const passwd* me = ::getpwuid(::geteuid());
  if (g == nullptr || me == nullptr) return false;
  for (char** member = g->gr_mem; *member != nullptr; ++member) {
    if (me->pw_name != std::string(*member)) return false;
  }
  // Someone else whose primary group it is would be in it too.
  return std::string(g->gr_name) == me->pw_name;
}

// The entries of a POSIX access ACL as the system's extended attribute holds
// them: a version word, then (tag, permissions, id) records, little-endian.
constexpr uint16_t kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08, kMask = 0x10;
constexpr uint16_t kWrite = 0x02;
constexpr uint32_t kAclVersion = 0x0002;

struct AclEntry {
  uint16_t tag;
  uint16_t perm;
  uint32_t id;
};

uint32_t little(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The ACL of path beyond what its mode shows: empty when it has none (or the
// system keeps no ACLs there), an errno when it could not be read or was no
// ACL this code knows.
std::expected<std::vector<AclEntry>, int> accessAcl(const std::string& path) {
  const char* name = "system.posix_acl_access";
  std::vector<unsigned char> buf;
  ssize_t n = 0;
  do {  // asked again should it have grown meanwhile
    n = ::lgetxattr(path.c_str(), name, nullptr, 0);
    if (n < 0) break;
    buf.resize(static_cast<size_t>(n));
    n = ::lgetxattr(path.c_str(), name, buf.data(), buf.size());
  } while (n < 0 && errno == ERANGE);
  if (n < 0) {
    if (errno == ENODATA || errno == ENOTSUP) return std::vector<AclEntry>{};
    return std::unexpected(errno);
  }
  if (n < 4 || (n - 4) % 8 != 0 || little(buf.data(), 4) != kAclVersion) {
    return std::unexpected(EINVAL);
  }
  std::vector<AclEntry> entries;
  for (ssize_t at = 4; at + 8 <= n; at += 8) {
    entries.push_back({static_cast<uint16_t>(little(&buf[at], 2)),
                       static_cast<uint16_t>(little(&buf[at + 2], 2)), little(&buf[at + 4], 4)});
  }
  return entries;
}

// Why the directory's ACL may let a user other than its owner, or a group
// with anyone else in it, write there, or none: its group bits then show
// only the ACL's mask, and its group may well be the owner's own. An ACL
// that cannot be read is taken as one that does.
std::optional<std::string> aclLetsOthersWrite(const std::string& dir, const struct stat& st) {
  const std::expected<std::vector<AclEntry>, int> acl = accessAcl(dir);
  if (!acl) {
    return dir + " may be written by other users (its ACL could not be read: " +
           std::strerror(acl.error()) + ")";
  }
  uint16_t mask = 07;
  for (const AclEntry& e : *acl) {
    if (e.tag == kMask) mask = e.perm;
  }
  const std::string shared = dir + " can be written by other users";
  for (const AclEntry& e : *acl) {
    if ((e.perm & mask & kWrite) == 0) continue;
    if (e.tag == kUser && e.id != st.st_uid && e.id != ::geteuid()) return shared;
    if (e.tag == kGroupObj && !onlyUsIn(st.st_gid)) return shared;
    if (e.tag == kGroup && !onlyUsIn(e.id)) return shared;
  }
  return std::nullopt;
}

// Why a directory lets another user replace a name in it, or none. A name
// in a sticky directory can be renamed or removed by its owner only;
// stickyIsEnough is false where any new name made there is the danger.
std::optional<std::string> judge(const std::string& dir, const struct stat& st,
                                 bool stickyIsEnough) {
  if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
    return dir + " belongs to another user" + kTail;
  }
  const bool groupWrites = (st.st_mode & S_IWGRP) != 0 && !onlyUsIn(st.st_gid);
  std::optional<std::string> why;
  if (groupWrites || (st.st_mode & S_IWOTH) != 0) {
    why = dir + " can be written by other users";
  } else {
    why = aclLetsOthersWrite(dir, st);
  }
  if (!why) return std::nullopt;
  if (stickyIsEnough && (st.st_mode & S_ISVTX) != 0) return std::nullopt;
  return *why + kTail;
}

// Judges each name met while path is resolved: the directories on the way,
// and the directory that holds each link, which whoever may write there
// could point elsewhere. With file, the last name is the file itself.
std::optional<std::string> walk(const std::string& path, SecretWay way, bool file) {
  const PathVisit visit = [way, file](const PathPart& p) -> std::optional<std::string> {
    if (p.Errno == ENOENT) return std::nullopt;  // made by this user from here on
    if (p.Errno != 0) return p.Path + ": " + std::string(std::strerror(p.Errno));
    if (S_ISLNK(p.St.st_mode)) {
      struct stat holder {};
      if (::lstat(p.Dir.c_str(), &holder) != 0) {
        return p.Dir + ": " + std::string(std::strerror(errno));
      }
      // Met on the way, the directory passed as one whose names only their
      // owners replace: here the name is the link, and it must be ours.
      if (judge(p.Dir, holder, false)) {
        return p.Path + " is a symbolic link in " + p.Dir +
               ", which other users can write: they could point it elsewhere before nsc "
               "writes; give the path it leads to, or pick a directory that only you can write "
               "to";
      }
      return std::nullopt;
    }
    if (file && p.Last) return std::nullopt;  // the file: CheckOutputFile judges what it is
    if (!S_ISDIR(p.St.st_mode)) return p.Path + " is not a directory";
    // nsc creates its files in the last directory: a sticky one lets anyone
    // take a name there first.
    return judge(p.Path, p.St, !(p.Last && way == SecretWay::kCreate));
  };
  const Expected<std::string> resolved = ResolvePath(path, visit);
  if (!resolved) return resolved.error().Message();
  if (file || way != SecretWay::kCreate) return std::nullopt;
  // A path that ends in ".." ends in a directory met before as one on the way.
  struct stat st {};
  if (::lstat(resolved->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return judge(*resolved, st, false);
}

}  // namespace

std::optional<std::string> OthersCanReplace(const std::string& dir, SecretWay way) {
  return walk(dir, way, false);
}

std::optional<std::string> OthersCanReplaceFile(const std::string& path) {
  return walk(path, SecretWay::kRename, true);
}

}  // namespace corvane::nsc
