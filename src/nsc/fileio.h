#pragma once
// Whole-file reads and directory listings for the store loader, with error
// texts in the "open <path>: <reason>" form and the errno kept so callers can
// tell a missing file from an unreadable one.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace corvane::nsc {

struct IOError {
  int code = 0;         // errno of the failed call
  std::string message;  // "open /path: permission denied"
  bool NotExist() const;
};

struct DirEntry {
  std::string name;
  bool dir = false;      // a directory itself, not a link to one
  bool special = false;  // a FIFO, device or socket, itself or behind a link
  bool link = false;     // a symbolic link (or of a type the system would not tell)
};

/// Store files are JWTs of at most a mebibyte; a larger file is refused unread.
inline constexpr size_t kMaxFileSize = 4 * 1024 * 1024;

/// The whole content of a regular file of at most kMaxFileSize bytes, read
/// without blocking on the open; fails with "open ..." or "read ..." texts,
/// "open <path>: not a regular file" for a FIFO, device or socket.
std::expected<std::string, IOError> ReadFile(const std::string& path);

/// The entries of a directory without "." and "..", in the system's order.
std::expected<std::vector<DirEntry>, IOError> ListDir(const std::string& path);

/// The names of the directories in dir (not links to them), sorted; empty
/// when dir cannot be read.
std::vector<std::string> SubdirNames(const std::string& dir);

/// "<what>: <reason>" for the system call that just failed (errno).
Error SystemError(const std::string& what);

/// Writes all of data to fd, past interrupted calls; false, errno telling
/// why, when a write fails.
bool WriteAll(int fd, std::string_view data);

/// Whether anything exists at the path (links followed).
bool Exists(const std::string& path);

/// Whether a directory is at the path (links followed).
bool IsDirectory(const std::string& path);

/// What the symbolic link at path holds, as it reads; empty when path is no
/// link (or cannot be read).
std::string LinkTarget(const std::string& path);

/// Whether a FIFO, device or socket is at the path (links followed): a file
/// whose open or read may block or never end.
bool SpecialFile(const std::string& path);

}  // namespace corvane::nsc
