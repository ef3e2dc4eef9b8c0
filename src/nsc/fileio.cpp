/*
 * Wraps POSIX file calls for the store loader. ReadFile and ListDir return an IOError holding
 * errno and a message built by ioError, whose reason starts in lower case. The Fd and Dir holders
 * close their handle on every return. SubdirNames builds on ListDir. Exists, IsDirectory and
 * SpecialFile follow links through stat, while LinkTarget and ListDir's fallback for unknown entry
 * types use lstat.
 */
#include "nsc/fileio.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace corvane::nsc {
namespace {

IOError ioError(const char* op, const std::string& path, int code) {
  std::string reason = std::strerror(code);
  // Only the first letter is lowered, and only if it is an ASCII capital: "Permission denied"
  // becomes "permission denied".
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] += 'a' - 'A';
  return IOError{code, std::string(op) + " " + path + ": " + reason};
}

IOError notRegular(const std::string& path) {
  // The EINVAL code keeps NotExist false for a file that exists but is not regular.
  return IOError{EINVAL, "open " + path + ": not a regular file"};
}

// Closes the descriptor on every path out of ReadFile.
struct Fd {
  int fd;
  ~Fd() {
    // A failed open leaves a negative descriptor, which is not closed.
    if (fd >= 0) ::close(fd);
  }
};

struct Dir {
  DIR* dir;
  ~Dir() {
    if (dir != nullptr) ::closedir(dir);
  }
};

}  // namespace

bool IOError::NotExist() const {
  // Only ENOENT counts as missing; EACCES, EISDIR and the others mean the file is there but
  // unreadable.
  return code == ENOENT;
}

std::expected<std::string, IOError> ReadFile(const std::string& path) {
  // A FIFO would block the open and a device never end: only regular files
  // are read, checked before the open and again on what was opened.
  struct stat st {};
  // A missing path fails here with ENOENT, so the caller's NotExist holds.
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(ioError("open", path, errno));
  // A directory gets the EISDIR reason instead of the "not a regular file" text.
  if (S_ISDIR(st.st_mode)) return std::unexpected(ioError("read", path, EISDIR));
  if (!S_ISREG(st.st_mode)) return std::unexpected(notRegular(path));
  // O_NONBLOCK keeps the open from waiting if a FIFO replaced the file after the stat; O_CLOEXEC
  // keeps the descriptor out of child processes.
  Fd file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (file.fd < 0) return std::unexpected(ioError("open", path, errno));
  // Checking the opened descriptor catches a path that was swapped between the stat and the open.
  if (::fstat(file.fd, &st) != 0) return std::unexpected(ioError("read", path, errno));
  if (!S_ISREG(st.st_mode)) return std::unexpected(notRegular(path));
  // The size limit is applied before anything is read.
  if (st.st_size > static_cast<off_t>(kMaxFileSize)) {
    return std::unexpected(ioError("read", path, EFBIG));
  }
  std::string content;
  // Reserved from the stat size only; the loop below still enforces the limit on the bytes
  // actually read.
  content.reserve(static_cast<size_t>(st.st_size));
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(file.fd, buf, sizeof buf);
    if (n < 0) {
      // An interrupted read is retried rather than reported.
      if (errno == EINTR) continue;
      return std::unexpected(ioError("read", path, errno));
    }
    if (n == 0) break;
    // The file may grow after the size check.
    if (content.size() + static_cast<size_t>(n) > kMaxFileSize) {
      return std::unexpected(ioError("read", path, EFBIG));
    }
    content.append(buf, static_cast<size_t>(n));
  }
  return content;
}

std::expected<std::vector<DirEntry>, IOError> ListDir(const std::string& path) {
  Dir d{::opendir(path.c_str())};
  if (d.dir == nullptr) return std::unexpected(ioError("open", path, errno));
  std::vector<DirEntry> entries;
  for (;;) {
    // readdir returns null both at the end and on an error; only a reset errno tells them apart.
    errno = 0;
    const dirent* e = ::readdir(d.dir);
    if (e == nullptr) {
      if (errno != 0) return std::unexpected(ioError("readdirent", path, errno));
      break;
    }
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // A link to a directory arrives as DT_LNK, so isDir stays false for it, as DirEntry::dir
    // requires.
    bool isDir = e->d_type == DT_DIR;
    bool special =
        e->d_type == DT_FIFO || e->d_type == DT_SOCK || e->d_type == DT_CHR || e->d_type == DT_BLK;
    bool link = e->d_type == DT_LNK;
    if (e->d_type == DT_UNKNOWN) {
      // The file system gives no type: one lstat tells it, and only a link
      // needs a second look at what it points to.
      struct stat st {};
      // If the lstat fails, the entry counts as a link, so SpecialFile below decides it by stat.
      const bool known = ::lstat((path + "/" + name).c_str(), &st) == 0;
      isDir = known && S_ISDIR(st.st_mode);
      special = known && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode) ||
                          S_ISBLK(st.st_mode));
      link = !known || S_ISLNK(st.st_mode);
    }
    // For a link, special describes the target; a dangling link's stat fails, so it is not
    // special.
    if (link) special = SpecialFile(path + "/" + name);
    entries.push_back(DirEntry{std::move(name), isDir, special, link});
  }
  return entries;
}

std::vector<std::string> SubdirNames(const std::string& dir) {
  std::vector<std::string> names;
  auto entries = ListDir(dir);
  if (!entries) return names;
  for (const DirEntry& e : *entries) {
    if (e.dir) names.push_back(e.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

Error SystemError(const std::string& what) {
  // Must be called right after the failing call, before anything else can change errno.
  return Error(what + ": " + std::strerror(errno));
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 with data left gets EIO, so callers always have an errno to report.
      if (n == 0) errno = EIO;
      return false;
    }
    // A partial write continues with the rest of the data.
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat st {};
  // A dangling link gives false, because stat follows it.
  return ::stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string LinkTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
  // A zero st_size falls back to 255; the extra byte lets a target that grew since the lstat fill
  // the buffer without overrunning it.
  std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
  const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
  // An empty link cannot be made; one that changed since the lstat is read as it was.
  if (n <= 0) return "?";
  // n never exceeds the buffer size, so the resize only drops the unused zero bytes.
  target.resize(std::min(static_cast<size_t>(n), target.size()));
  return target;
}

bool SpecialFile(const std::string& path) {
  struct stat st {};
  // Anything that exists but is neither a regular file nor a directory counts; a missing path or a
  // dangling link is false.
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

}  // namespace corvane::nsc
