#include "nsc/output_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;

// As many links as the system follows in one path before it gives up.
constexpr int kMaxLinks = 40;

// The components of a path, last first, so that the next one is popped.
void pushParts(std::vector<std::string>& todo, const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    const size_t end = slash == std::string::npos ? path.size() : slash;
    if (end > start) parts.push_back(path.substr(start, end - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  todo.insert(todo.end(), parts.rbegin(), parts.rend());
}

bool within(const std::string& path, const std::string& dir) {
  if (dir == "/") return true;
  return path == dir ||
         (path.size() > dir.size() && path.starts_with(dir) && path[dir.size()] == '/');
}

// The protected directories, resolved once, in keep's order.
class Holders {
 public:
  explicit Holders(const std::vector<Protected>& keep) : keep_(keep) {
    for (const Protected& p : keep) {
      std::string dir;  // stays empty, holding nothing, when it cannot be resolved
      if (!p.Dir.empty()) {
        if (auto resolved = ResolvePath(p.Dir)) dir = std::move(*resolved);
      }
      dirs_.push_back(std::move(dir));
    }
  }

  // The first protected directory that holds the resolved path, or none.
  const Protected* Of(const std::string& resolved) const {
    for (size_t i = 0; i < keep_.size(); ++i) {
      if (!dirs_[i].empty() && within(resolved, dirs_[i])) return &keep_[i];
    }
    return nullptr;
  }

 private:
  const std::vector<Protected>& keep_;
  std::vector<std::string> dirs_;
};

// Where the name itself lies: its directory resolved, the last word as it is.
// nsc replaces a link there rather than its target when it removes a file
// before writing one (generate config --force).
std::string nameLocation(const std::string& path) {
  const fs::path p(path);
  const std::string name = p.filename().string();
  if (name.empty() || name == "." || name == "..") return path;
  const std::string parent = p.parent_path().string();
  const Expected<std::string> dir = ResolvePath(parent.empty() ? "." : parent);
  if (!dir) return path;
  return *dir == "/" ? "/" + name : *dir + "/" + name;
}

// A file with more than one name may be a hard link to a file of a
// protected directory, which a write to it would change as surely as a
// write inside: the first such file, "<file> in the <name>", is looked for
// below them (links not followed); none otherwise.
std::optional<std::string> sameFileIn(const struct stat& st, const std::vector<Protected>& keep) {
  if (!S_ISREG(st.st_mode) || st.st_nlink < 2) return std::nullopt;
  for (const Protected& p : keep) {
    if (p.Dir.empty()) continue;
    std::error_code ec;
    fs::recursive_directory_iterator it(p.Dir, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      struct stat other {};
      if (::lstat(it->path().c_str(), &other) != 0 || !S_ISREG(other.st_mode)) continue;
      if (other.st_dev == st.st_dev && other.st_ino == st.st_ino) {
        return it->path().string() + " in the " + p.Name;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

Expected<std::string> ResolvePath(const std::string& path) {
  return ResolvePath(path, nullptr);
}

Expected<std::string> ResolvePath(const std::string& path, const PathVisit& visit) {
  if (path.empty()) return std::unexpected(Error("an empty path"));
  std::vector<std::string> todo;
  pushParts(todo, path);
  std::string done;  // resolved so far; empty stands for the root
  if (path[0] != '/') {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (ec) return std::unexpected(Error("working directory: " + ec.message()));
    std::vector<std::string> base;
    pushParts(base, cwd.string());
    todo.insert(todo.end(), base.begin(), base.end());
  }
  // Only "." may follow the last name.
  const auto nothingFollows = [&todo] {
    return std::all_of(todo.begin(), todo.end(), [](const std::string& p) { return p == "."; });
  };
  if (visit) {
    PathPart root{"/", "", 0, {}, nothingFollows()};
    if (::lstat("/", &root.St) != 0) root.Errno = errno;
    if (auto why = visit(root)) return std::unexpected(Error(*why));
  }
  int links = 0;
  while (!todo.empty()) {
    const std::string part = std::move(todo.back());
    todo.pop_back();
    if (part == ".") continue;
    if (part == "..") {
      done.resize(done.rfind('/') == std::string::npos ? 0 : done.rfind('/'));
      continue;
    }
    const std::string next = done + "/" + part;
    PathPart met{next, done.empty() ? "/" : done, 0, {}, nothingFollows()};
    if (::lstat(next.c_str(), &met.St) != 0) met.Errno = errno;
    if (visit) {
      if (auto why = visit(met)) return std::unexpected(Error(*why));
    }
    if (met.Errno == 0 && S_ISLNK(met.St.st_mode)) {
      if (++links > kMaxLinks) return std::unexpected(Error(path + ": too many symbolic links"));
      std::string target(PATH_MAX, '\0');
      const ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
      if (n < 0) return std::unexpected(Error("readlink " + next + ": " + std::strerror(errno)));
      target.resize(static_cast<size_t>(n));
      if (!target.empty() && target[0] == '/') done.clear();
      pushParts(todo, target);
      continue;
    }
    done = next;
  }
  return done.empty() ? "/" : done;
}

bool InsideDir(const std::string& path, const std::string& dir) {
  if (path.empty() || dir.empty()) return false;
  const Expected<std::string> p = ResolvePath(path);
  const Expected<std::string> d = ResolvePath(dir);
  return p && d && within(*p, *d);
}

std::optional<std::string> CheckOutputFile(const std::string& path,
                                           const std::vector<Protected>& keep) {
  const Expected<std::string> target = ResolvePath(path);
  if (!target) return target.error().Message();
  const Holders holders(keep);
  for (const std::string& place : {*target, nameLocation(path)}) {
    if (const Protected* p = holders.Of(place)) {
      return path + " is inside the " + p->Name + ": pick a path outside it";
    }
  }
  struct stat st {};
  if (::stat(target->c_str(), &st) != 0) return std::nullopt;
  if (S_ISDIR(st.st_mode)) return "that is a directory: give the path of a file";
  if (!S_ISREG(st.st_mode)) return "that is not a regular file";
  if (auto same = sameFileIn(st, keep)) {
    return path + " is a hard link to " + *same + ": pick another path";
  }
  return std::nullopt;
}

std::optional<std::string> CheckOutputDir(const std::string& dir,
                                          const std::vector<Protected>& keep) {
  const Expected<std::string> target = ResolvePath(dir);
  if (!target) return target.error().Message();
  if (const Protected* p = Holders(keep).Of(*target)) {
    return dir + " is inside the " + p->Name + ": pick a directory outside it";
  }
  struct stat st {};
  if (::stat(target->c_str(), &st) != 0) return std::nullopt;
  if (!S_ISDIR(st.st_mode)) return "that is not a directory";
  // nsc writes <key>.nk and <name>.jwt files there, over what has those names.
  std::error_code ec;
  for (fs::directory_iterator it(*target, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.ends_with(".nk") && !name.ends_with(".jwt")) continue;
    struct stat file {};
    if (::lstat(it->path().c_str(), &file) != 0) continue;
    if (auto same = sameFileIn(file, keep)) {
      return dir + "/" + name + " is a hard link to " + *same + ": pick another directory";
    }
  }
  return std::nullopt;
}

std::string PathArg(const std::string& path) {
  return path.starts_with("-") ? "./" + path : path;
}

}  // namespace corvane::nsc
