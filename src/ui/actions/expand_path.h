#pragma once
// The "~/" of a path the user typed.

#include <string>

namespace corvane::ui {

/// The path with a leading "~/" replaced by the home directory, joined and
/// cleaned; unchanged when it has no such prefix or the home directory is
/// unknown. Nothing is trimmed; "~" alone and "~user/" are left as they are.
std::string expandPath(const std::string& path);

/// The full path a typed output path is written to: expandPath's, put after
/// the working directory when it is relative (a leading "./" dropped), so
/// that the preview names the file nsc writes. Unchanged when the working
/// directory is unknown.
std::string fullPath(const std::string& path);

}  // namespace corvane::ui
