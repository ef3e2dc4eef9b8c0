#pragma once
// In-process steps that run right before nsc writes a secret (a creds file,
// exported .nk keys). nsc keeps the mode and owner of a file it writes over,
// and the path may have changed since the plan was previewed, so the check of
// the path and the choice to make a file private are made when the plan runs.

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "nsc/output_path.h"
#include "nsc/plan.h"

namespace corvane::nsc {

/// Makes the regular file at path (links resolved) readable and writable by
/// this process's user only: mode 600, and a file someone else owns is first
/// replaced by a copy of itself that this user owns (its owner could read it
/// at any mode). Nothing there is no failure; a non-regular file is one.
std::optional<Error> MakePrivate(const std::string& path);

/// A step that checks path with CheckOutputFile when the plan runs, then
/// makes what is there private (MakePrivate) before nsc writes a secret into
/// it. Shown as the shell line "test ! -e <path> || chmod 600 <path>" (the
/// path through PathArg); not dangerous.
Command SecretFileStep(const std::string& path, std::vector<Protected> keep);

/// A step for a directory that nsc writes keys into: checks it with
/// CheckOutputDir when the plan runs, refuses a .nk or .jwt name there that is
/// a symbolic link or not a regular file (nsc would write through or into
/// it), and makes every .nk file there private. Shown as the shell line that
/// does the chmod when the directory is there (through PathArg); not dangerous.
Command KeyDirStep(const std::string& dir, std::vector<Protected> keep);

}  // namespace corvane::nsc
