/*
 * Routes every removal through one check, checkInside, which each public function runs before it
 * acts. The target must lie strictly inside root, hold no "..", and be reached from root without
 * passing through a symbolic link. RemoveTreeInside and RemoveFileInside then remove the
 * normalized path and treat a target that is already gone as success. CheckInside runs the same
 * check and removes nothing.
 */
#include "nsc/edits/remove_inside.h"

#include <system_error>

namespace corvane::nsc {

namespace fs = std::filesystem;

// Refuses names that would not stand for exactly one directory entry, and also any name holding a
// NUL.
std::optional<Error> CheckOperatorName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of("/\\") != std::string::npos || name.find('\0') != std::string::npos) {
    return Error("invalid operator name \"" + name + "\": it must be a single directory name");
  }
  return std::nullopt;
}

namespace {

// Drops the empty filename that a trailing separator leaves, so "a/b/" becomes "a/b" and compares
// equal to it; "/" has no relative part and stays as it is.
fs::path normal(const fs::path& path) {
  fs::path out = path.lexically_normal();
  if (out.has_relative_path() && out.filename().empty()) out = out.parent_path();
  return out;
}

Error refuse(const fs::path& target, const std::string& why) {
  return Error("refusing to remove " + target.string() + ": " + why);
}

// Whether target exists, once it is known to lie inside root (as root/child
// when child is given) and to be reached without a symbolic link.
Expected<bool> checkInside(const fs::path& root, const fs::path& target, const std::string& child) {
  if (root.empty())
    return std::unexpected(refuse(target, "the directory it belongs to is not known"));
  // ".." is refused before normalizing, because lexically_normal would fold "root/x/../y" into a
  // path that looks inside root.
  for (const fs::path& part : target) {
    if (part == "..") return std::unexpected(refuse(target, "the path holds \"..\""));
  }
  const fs::path base = normal(root);
  const fs::path rel = normal(target).lexically_relative(base);
  // A rel of "." means the target is root itself, and a first part of ".." means it is outside;
  // both are refused. For example, root /s with target /s/ops/a gives ops/a, which is inside.
  const bool inside = !rel.empty() && rel != "." && *rel.begin() != "..";
  // With a child given, rel must equal it exactly: /s/ops with child "ops" passes, but /s/ops/a
  // does not.
  if (!inside || (!child.empty() && rel != fs::path(child))) {
    return std::unexpected(refuse(target, "it is not inside " + base.string()));
  }
  // Walks down from root one part at a time using symlink_status, which does not follow links, so
  // a link at any step, the last included, is refused.
  fs::path at = base;
  for (const fs::path& part : rel) {
    at /= part;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(at, ec);
    // A missing part ends the walk with false before ec is looked at, so a target that is not
    // there is not an error.
    if (status.type() == fs::file_type::not_found) return false;
    if (ec) return std::unexpected(Error(at.string() + ": " + ec.message()));
    if (fs::is_symlink(status)) {
      return std::unexpected(refuse(target, at.string() + " is a symbolic link"));
    }
  }
  return true;
}

}  // namespace

std::optional<Error> RemoveTreeInside(const fs::path& root, const fs::path& target,
                                      const std::string& child) {
  Expected<bool> exists = checkInside(root, target, child);
  if (!exists) return exists.error();
  if (!*exists) return std::nullopt;
  std::error_code ec;
  fs::remove_all(normal(target), ec);
  if (ec) return Error("remove " + target.string() + ": " + ec.message());
  return std::nullopt;
}

std::optional<Error> RemoveFileInside(const fs::path& root, const fs::path& target) {
  Expected<bool> exists = checkInside(root, target, {});
  if (!exists) return exists.error();
  if (!*exists) return std::nullopt;
  std::error_code ec;
  fs::remove(normal(target), ec);
  // An ENOENT after the check passed, from a file removed in between, is not a failure either.
  if (ec && ec != std::errc::no_such_file_or_directory) {
    return Error("remove " + target.string() + ": " + ec.message());
  }
  return std::nullopt;
}

std::optional<Error> CheckInside(const fs::path& root, const fs::path& target,
                                 const std::string& child) {
  Expected<bool> exists = checkInside(root, target, child);
  if (!exists) return exists.error();
  return std::nullopt;
}

}  // namespace corvane::nsc
