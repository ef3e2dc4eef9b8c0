/*
 * Lets nsc write secret files where no other user can read or swap them in between.
 * PrivateOutputFor picks a hidden directory with a random name beside the real target.
 * SecretFileSteps then wraps nsc's write command in steps that make that directory with mode 700,
 * move the finished file into place as this user's regular file with mode 600, and remove the
 * directory. The first step carries a command that empties the directory and removes it.
 * PrivateOutputLeft describes what remains when a plan stops part-way. MakePrivate, KeyDirStep and
 * MakeKeyDirStep tighten existing key files and make a key directory. Each Command pairs a shell
 * form with a LocalStep that does the work in process.
 */
#include "nsc/edits/secret_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <utility>

#include "nsc/fileio.h"
#include "nsc/private_dir.h"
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
    // A read interrupted by a signal is retried; any other error stops the copy with errno's
    // message.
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
  // The temporary file sits in the target's own directory so that rename stays on one filesystem:
  // "/k/a.nk" gives "/k/.a.nk.corvane-XXXXXX". With no slash, npos + 1 wraps to 0 and the name
  // stays relative.
  std::string temp =
      target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".corvane-XXXXXX";
  Fd to{::mkostemp(temp.data(), O_CLOEXEC)};  // mode 600, this user's
  if (to.fd < 0) return SystemError("copy " + target);
  std::optional<Error> err = copyAll(from, to.fd, target);
  if (!err && ::rename(temp.c_str(), target.c_str()) != 0) err = SystemError("replace " + target);
  // On any failure the partial copy is unlinked and the target keeps its old file.
  if (err) ::unlink(temp.c_str());
  return err;
}

bool keyOrJWT(const std::string& name) {
  return name.ends_with(".nk") || name.ends_with(".jwt");
}

// MakePrivate of a path with no links left in it.
std::optional<Error> makePrivateAt(const std::string& target) {
  // O_NOFOLLOW refuses a link as the last component, and O_NONBLOCK keeps a FIFO from blocking the
  // open; the file type is checked after fstat.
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
  // fchmod needs the file's owner, so a file owned by someone else is replaced with a copy that
  // this user owns.
  if (st.st_uid != ::geteuid()) return replaceWithCopy(target, fd.fd);
  // 07777 keeps only the permission bits; fchmod runs only when they differ, so for example 0644
  // becomes 0600 and 0600 is left alone.
  if ((st.st_mode & 07777) != 0600 && ::fchmod(fd.fd, 0600) != 0) {
    return SystemError("chmod 600 " + target);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Error> MakePrivate(const std::string& path) {
  // The path is resolved first because makePrivateAt expects a path with no links in it.
  const Expected<std::string> target = ResolvePath(path);
  if (!target) return target.error();
  return makePrivateAt(*target);
}

PrivateOutput PrivateOutputFor(const std::string& path) {
  const Expected<std::string> resolved = ResolvePath(path);
  PrivateOutput out;
  // If the path cannot be resolved, the path as given is used as the target.
  out.Target = resolved ? *resolved : path;
  struct stat st {};
  // lstat looks at the given path itself, not at the resolved target, to record a link;
  // PrivateOutputLeft then says which file behind the link is replaced.
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) out.Link = path;
  const size_t slash = out.Target.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : out.Target.substr(0, slash);
  const std::string name = slash == std::string::npos ? out.Target : out.Target.substr(slash + 1);
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string suffix;
  // Ten characters drawn from 36 give the directory a name that is hard to guess in advance;
  // makeDir's mkdir fails rather than reuse a name that already exists.
  for (int i = 0; i < 10; ++i) suffix += kChars[random() % (sizeof kChars - 1)];
  out.Dir = dir + "/.corvane-" + suffix;
  out.File = out.Dir + "/" + name;
  return out;
}

std::vector<Command> SecretFileSteps(const PrivateOutput& out, Command write,
                                     std::vector<Protected> keep, bool overwrite) {
  // The parent is the target's directory. For target "/x", Dir is "/.corvane-…" and the parent
  // comes out empty, so OthersCanReplace is asked about "/".
  const std::string parent = out.Dir.substr(0, out.Dir.rfind('/'));
  LocalStep makeDir = [out, parent, keep]() -> std::optional<Error> {
    // The target is checked against the protected paths in keep when the step runs, not when the
    // plan is built.
    if (auto why = CheckOutputFile(out.Target, keep)) return refused(out.Target, *why);
    if (auto why = OthersCanReplace(parent.empty() ? "/" : parent, SecretWay::kRename)) {
      return Error(*why);
    }
    // mkdir fails if the name already exists, so a directory or link that someone else placed
    // there is never used.
    if (::mkdir(out.Dir.c_str(), 0700) != 0) return SystemError("mkdir " + out.Dir);
    // As mkdir -m does: the mode whatever the umask.
    if (::chmod(out.Dir.c_str(), 0700) != 0) {
      Error err = SystemError("chmod 700 " + out.Dir);
      ::rmdir(out.Dir.c_str());
      return err;
    }
    return std::nullopt;
  };
  // Unlinks each entry nsc left and then removes the directory; a directory that is already gone
  // is not a failure.
  LocalStep removeDir = [dir = out.Dir]() -> std::optional<Error> {
    auto entries = ListDir(dir);
    if (!entries) {
      if (entries.error().NotExist()) return std::nullopt;
      return Error(entries.error().message);
    }
    for (const DirEntry& e : *entries) {
      const std::string file = dir + "/" + e.name;
      if (::unlink(file.c_str()) != 0 && errno != ENOENT) return SystemError("remove " + file);
    }
    if (::rmdir(dir.c_str()) != 0) return SystemError("rmdir " + dir);
    return std::nullopt;
  };
  LocalStep move = [out, keep]() -> std::optional<Error> {
    // The target is checked again because time passes while nsc writes, and things may have
    // changed.
    if (auto why = CheckOutputFile(out.Target, keep)) return refused(out.Target, *why);
    Fd fd{::open(out.File.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (fd.fd < 0) return SystemError("open " + out.File);
    struct stat st {};
    if (::fstat(fd.fd, &st) != 0) return SystemError("stat " + out.File);
    // Only a regular file owned by this user is moved; anything else in its place stops the step
    // before the rename.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
      return Error(out.File + " is not a regular file of this user's");
    }
    if ((st.st_mode & 07777) != 0600 && ::fchmod(fd.fd, 0600) != 0) {
      return SystemError("chmod 600 " + out.File);
    }
    // rename replaces the target in one step; because Target is the resolved path, a link given as
    // the output keeps pointing at the new file.
    if (::rename(out.File.c_str(), out.Target.c_str()) != 0) {
      return SystemError("rename " + out.File + " to " + out.Target);
    }
    return std::nullopt;
  };
  // rmdir fails if anything is still inside, and the directory then stays for PrivateOutputLeft to
  // report.
  LocalStep dropDir = [dir = out.Dir]() -> std::optional<Error> {
    if (::rmdir(dir.c_str()) != 0) return SystemError("rmdir " + dir);
    return std::nullopt;
  };
  Command first{{"mkdir", "-m", "700", PathArg(out.Dir)},
                "make a directory only you can reach, beside the file, for nsc to write into",
                false,
                std::move(makeDir),
                {Command{{"rm", "-rf", PathArg(out.Dir)},
                         "remove that directory and what nsc wrote there",
                         false,
                         std::move(removeDir),
                         {}}}};
  Command rename{
      {"mv", "-T", PathArg(out.File), PathArg(out.Target)},
      overwrite ? "move the file into place, replacing what is there" : "move the file into place",
      overwrite,
      std::move(move),
      {}};
  Command last{{"rmdir", PathArg(out.Dir)},
               "remove the directory it was written in",
               false,
               std::move(dropDir),
               {}};
  // The order is required: the directory must exist before nsc writes into it, and the move needs
  // the written file. The write command is passed through unchanged.
  return {std::move(first), std::move(write), std::move(rename), std::move(last)};
}

std::vector<std::string> PrivateOutputLeft(const PrivateOutput& out, bool secret) {
  std::vector<std::string> lines;
  auto entries = ListDir(out.Dir);
  // An empty directory and one with contents get different advice. A directory that is gone adds
  // no line, and one that cannot be listed for another reason is reported as holding output.
  if (entries && entries->empty()) {
    lines.push_back(out.Dir + ", made for nsc to write into, is left empty: remove it with " +
                    ShellLine({"rmdir", PathArg(out.Dir)}));
  } else if (entries || !entries.error().NotExist()) {
    lines.push_back(out.Dir + ", a directory only you can reach, holds what nsc wrote for " +
                    out.Target + (secret ? ", the seed included" : "") + ": remove it with " +
                    ShellLine({"rm", "-rf", PathArg(out.Dir)}));
  }
  if (!out.Link.empty()) {
    lines.push_back(out.Link +
                    " is a symbolic link: the file moved into place replaces the "
                    "file it leads to, " +
                    out.Target);
  }
  return lines;
}

Command KeyDirStep(const std::string& dir, std::vector<Protected> keep) {
  LocalStep step = [dir, keep = std::move(keep)]() -> std::optional<Error> {
    if (auto why = CheckOutputDir(dir, keep)) return refused(dir, *why);
    // nsc makes the key files: no one else may make a name there first.
    if (auto why = OthersCanReplace(dir, SecretWay::kCreate)) return Error(*why);
    const Expected<std::string> resolved = ResolvePath(dir);
    if (!resolved) return resolved.error();
    auto entries = ListDir(*resolved);
    if (!entries) {
      if (entries.error().NotExist()) return std::nullopt;  // nsc makes it, mode 700
      return Error(entries.error().message);
    }
    for (const DirEntry& e : *entries) {
      // Only .nk and .jwt names are checked: a link or a non-file under such a name stops the
      // step, and of those only .nk files are made private.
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

Command MakeKeyDirStep(const std::string& dir) {
  std::string path = dir;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  LocalStep step = [dir = path]() -> std::optional<Error> {
    // Each directory on the way, as mkdir -p makes them: what is there must
    // be a directory (a link to one too); only a new last one gets mode 700.
    for (size_t end = dir.find('/', 1);; end = dir.find('/', end + 1)) {
      const bool last = end == std::string::npos;
      const std::string part = last ? dir : dir.substr(0, end);
      // A part ending in "/" comes from a doubled slash, such as "/a/" within "/a//b", and is
      // skipped.
      if (!part.empty() && part.back() != '/') {
        if (::mkdir(part.c_str(), last ? 0700 : 0777) == 0) {
          // chmod after mkdir sets 700 whatever the umask is; a last directory that already
          // existed keeps its own mode.
          if (last && ::chmod(part.c_str(), 0700) != 0) return SystemError("chmod 700 " + part);
        } else {
          struct stat st {};
          if (errno != EEXIST) return SystemError("mkdir " + part);
          // stat follows links, so a link to a directory is accepted; anything else fails with
          // EEXIST, as mkdir -p does.
          if (::stat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            errno = EEXIST;
            return SystemError("mkdir " + part);
          }
        }
      }
      if (last) return std::nullopt;
    }
  };
  return Command{{"mkdir", "-p", "-m", "700", PathArg(dir)},
                 "make the directory, readable by you only",
                 false,
                 std::move(step),
                 {}};
}

}  // namespace corvane::nsc
