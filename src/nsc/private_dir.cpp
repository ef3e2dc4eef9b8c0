#include "nsc/private_dir.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

// Why a directory lets another user replace a name in it, or none.
std::optional<std::string> judge(const std::string& dir, const struct stat& st, bool last,
                                 SecretWay way) {
  if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
    return dir + " belongs to another user" + kTail;
  }
  const bool groupWrites = (st.st_mode & S_IWGRP) != 0 && !onlyUsIn(st.st_gid);
  const bool othersWrite = groupWrites || (st.st_mode & S_IWOTH) != 0;
  if (!othersWrite) return std::nullopt;
  // In a sticky directory only a name's owner may rename or remove it; new
  // names can still be made there by anyone.
  const bool sticky = (st.st_mode & S_ISVTX) != 0;
  if (sticky && !(last && way == SecretWay::kCreate)) return std::nullopt;
  return dir + " can be written by other users" + kTail;
}

}  // namespace

std::optional<std::string> OthersCanReplace(const std::string& dir, SecretWay way) {
  const Expected<std::string> resolved = ResolvePath(dir);
  if (!resolved) return resolved.error().Message();
  // "/" and each directory below it, as far as they exist.
  std::vector<std::string> ways = {"/"};
  for (size_t slash = resolved->find('/', 1); slash != std::string::npos;
       slash = resolved->find('/', slash + 1)) {
    ways.push_back(resolved->substr(0, slash));
  }
  if (*resolved != "/") ways.push_back(*resolved);
  for (size_t i = 0; i < ways.size(); ++i) {
    struct stat st {};
    if (::lstat(ways[i].c_str(), &st) != 0) {
      if (errno == ENOENT) return std::nullopt;  // made by this user from here on
      return ways[i] + ": " + std::string(std::strerror(errno));
    }
    if (S_ISLNK(st.st_mode)) return ways[i] + " became a symbolic link";
    if (!S_ISDIR(st.st_mode)) return ways[i] + " is not a directory";
    if (auto why = judge(ways[i], st, i + 1 == ways.size(), way)) return why;
  }
  return std::nullopt;
}

}  // namespace corvane::nsc
