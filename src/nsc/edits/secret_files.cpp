#include "nsc/edits/secret_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "nsc/fileio.h"
#include "nsc/shell_line.h"

namespace corvane::nsc {
namespace {

// Closes the descriptor on every way out.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// A check's message, naming the path unless it already does.
Error refused(const std::string& path, const std::string& why) {
  return Error(why.starts_with(path) ? why : path + ": " + why);
}

// Copies what is left to read of from into to.
std::optional<Error> copyAll(int from, int to, const std::string& what) {
  char buf[8192];
  while (true) {
    const ssize_t n = ::read(from, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SystemError("read " + what);
    if (n == 0) return std::nullopt;
    if (!WriteAll(to, std::string_view(buf, static_cast<size_t>(n)))) {
      return SystemError("write a copy of " + what);
    }
  }
}

// Puts a copy of the open file that this user owns, mode 600, in its place.
// The copy is a new inode: whoever had the old one open keeps only that.
std::optional<Error> replaceWithCopy(const std::string& target, int from) {
  const size_t slash = target.rfind('/');
  std::string temp =
      target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".corvane-XXXXXX";
  Fd to{::mkostemp(temp.data(), O_CLOEXEC)};  // mode 600, this user's
  if (to.fd < 0) return SystemError("copy " + target);
  std::optional<Error> err = copyAll(from, to.fd, target);
  if (!err && ::rename(temp.c_str(), target.c_str()) != 0) err = SystemError("replace " + target);
  if (err) ::unlink(temp.c_str());
  return err;
}

bool keyOrJWT(const std::string& name) {
  return name.ends_with(".nk") || name.ends_with(".jwt");
}

// MakePrivate of a path with no links left in it.
std::optional<Error> makePrivateAt(const std::string& target) {
  Fd fd{::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
  if (fd.fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    // A file of ours that we may not read can still be made private.
    if (errno == EACCES && ::chmod(target.c_str(), 0600) == 0) return std::nullopt;
    return SystemError("open " + target);
  }
  struct stat st {};
  if (::fstat(fd.fd, &st) != 0) return SystemError("stat " + target);
  if (!S_ISREG(st.st_mode)) return Error(target + " is not a regular file");
  if (st.st_uid != ::geteuid()) return replaceWithCopy(target, fd.fd);
  if ((st.st_mode & 07777) != 0600 && ::fchmod(fd.fd, 0600) != 0) {
    return SystemError("chmod 600 " + target);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Error> MakePrivate(const std::string& path) {
  const Expected<std::string> target = ResolvePath(path);
  if (!target) return target.error();
  return makePrivateAt(*target);
}

Command SecretFileStep(const std::string& path, std::vector<Protected> keep) {
  LocalStep step = [path, keep = std::move(keep)]() -> std::optional<Error> {
    if (auto why = CheckOutputFile(path, keep)) return refused(path, *why);
    return MakePrivate(path);
  };
  const std::string shown = PathArg(path);
  // Nothing there is no failure: nsc makes the file.
  return Command{{"test", "!", "-e", shown, ShellOp("||"), "chmod", "600", shown},
                 "make the file readable by its owner only before the secret goes in",
                 false,
                 std::move(step),
                 {}};
}

Command KeyDirStep(const std::string& dir, std::vector<Protected> keep) {
  LocalStep step = [dir, keep = std::move(keep)]() -> std::optional<Error> {
    if (auto why = CheckOutputDir(dir, keep)) return refused(dir, *why);
    const Expected<std::string> resolved = ResolvePath(dir);
    if (!resolved) return resolved.error();
    auto entries = ListDir(*resolved);
    if (!entries) {
      if (entries.error().NotExist()) return std::nullopt;  // nsc makes it, mode 700
      return Error(entries.error().message);
    }
    for (const DirEntry& e : *entries) {
      if (!keyOrJWT(e.name)) continue;
      const std::string shown = dir + "/" + e.name;
      const std::string file = *resolved + "/" + e.name;
      struct stat st {};
      if (::lstat(file.c_str(), &st) != 0) continue;  // gone meanwhile
      if (S_ISLNK(st.st_mode)) {
        return Error(shown + " is a symbolic link: nsc would write through it");
      }
      if (!S_ISREG(st.st_mode)) return Error(shown + " is not a regular file");
      if (!e.name.ends_with(".nk")) continue;
      // In the resolved directory and no link itself: already resolved.
      if (auto err = makePrivateAt(file)) return err;
    }
    return std::nullopt;
  };
  const std::string shown = PathArg(dir);
  // No directory there is no failure: nsc makes it.
  return Command{{"test", "!", "-e", shown, ShellOp("||"), "find", shown, "-maxdepth", "1", "-name",
                  "*.nk", "-type", "f", "-exec", "chmod", "600", "{}", "+"},
                 "make the key files already in the directory readable by their owner only",
                 false,
                 std::move(step),
                 {}};
}

}  // namespace corvane::nsc
