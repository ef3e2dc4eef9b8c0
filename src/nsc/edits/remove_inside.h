#pragma once
// The only file removal corvane does itself (deleting an operator, which nsc
// cannot do): a path is removed only when it lies inside the directory it is
// meant to be in and is reached from there without a symbolic link.

#include <filesystem>
#include <optional>
#include <string>

#include "base/error.h"

namespace corvane::nsc {

/// An error unless the name can stand for one directory: not empty, not "."
/// or "..", without "/" or "\".
std::optional<Error> CheckOperatorName(const std::string& name);

/// Removes target and everything under it when target is root/child exactly
/// (child empty: anywhere strictly inside root); a target already gone is no
/// failure. Refuses, removing nothing, a target outside root, one holding
/// "..", or one reached through a symbolic link (the target itself included).
std::optional<Error> RemoveTreeInside(const std::filesystem::path& root,
                                      const std::filesystem::path& target,
                                      const std::string& child = {});

/// Removes one file strictly inside root under the same checks; a file
/// already gone is no failure.
std::optional<Error> RemoveFileInside(const std::filesystem::path& root,
                                      const std::filesystem::path& target);

/// The check RemoveTreeInside makes (RemoveFileInside's when child is empty),
/// removing nothing: so that a removal in several steps can refuse before
/// its first step rather than part-way through.
std::optional<Error> CheckInside(const std::filesystem::path& root,
                                 const std::filesystem::path& target,
                                 const std::string& child = {});

}  // namespace corvane::nsc
