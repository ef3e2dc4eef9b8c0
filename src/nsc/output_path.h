#pragma once
// The one check of every path a plan lets nsc write to: links resolved,
// dangling ones too (nsc writes through them); nothing inside the store or
// the keystore, nor a hard link to one of their files; no directory or
// special file where a file is meant. And the word that makes nsc read a
// path as a path.

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"

namespace corvane::nsc {

/// A directory nothing may be written into, and the word messages name it by
/// ("store", "keystore"). An empty Dir protects nothing.
struct Protected {
  std::string Name;
  std::string Dir;
};

/// The path made absolute against the working directory, with every symbolic
/// link resolved (a dangling one to where it points) and "." and ".." taken
/// out; what does not exist is kept as written. Fails on a loop of links.
Expected<std::string> ResolvePath(const std::string& path);

/// One name that ResolvePath meets on its way, as lstat found it.
struct PathPart {
  std::string Path;  // resolved so far, this name included; "/" for the root
  std::string Dir;   // the resolved directory that holds it; empty for the root
  int Errno = 0;     // why lstat failed, or 0
  struct stat St {};
  bool Last = false;  // no name of the path follows it (a link's target would)
};

/// Judges a name met: why the walk stops there, or none to go on.
using PathVisit = std::function<std::optional<std::string>(const PathPart&)>;

/// ResolvePath that shows visit the root and every name it meets, in order,
/// a link before the names it leads to; fails with the first reason visit
/// gives. A null visit sees nothing.
Expected<std::string> ResolvePath(const std::string& path, const PathVisit& visit);

/// Whether path, resolved, is dir (resolved) or lies below it; false when
/// either is empty or cannot be resolved.
bool InsideDir(const std::string& path, const std::string& dir);

/// Why nsc must not write the file at path, or none: "<path> is inside the
/// <name>: pick a path outside it" when the file, or the link that names it,
/// lies in a protected directory; "that is a directory: give the path of a
/// file"; "that is not a regular file"; "<path> is a hard link to <file> in
/// the <name>: pick another path" when the file there is also a file of a
/// protected directory (same device and inode); or the failure to resolve it.
std::optional<std::string> CheckOutputFile(const std::string& path,
                                           const std::vector<Protected>& keep);

/// The same for a directory nsc writes files into: "<dir> is inside the
/// <name>: pick a directory outside it", "that is not a directory" when
/// something else is there, or "<dir>/<file> is a hard link to <file> in the
/// <name>: pick another directory" for a .nk or .jwt file there (the names
/// nsc writes) that is also a file of a protected directory.
std::optional<std::string> CheckOutputDir(const std::string& dir,
                                          const std::vector<Protected>& keep);

/// The path as an argument nsc takes for a path: "./" before a relative path
/// that begins with "-" (nsc reads "--" as standard output); any other path
/// unchanged.
std::string PathArg(const std::string& path);

}  // namespace corvane::nsc
