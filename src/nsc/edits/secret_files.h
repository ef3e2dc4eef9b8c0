#pragma once
// In-process steps around nsc writing a file the user asked for (a creds
// file, a JWT, a server configuration, a token) or exported .nk keys. nsc
// keeps the mode and owner of a file it writes over and follows a link
// there, and the path may have changed since the plan was previewed, so the
// checks are made when the plan runs, and such a file reaches its place only
// by a rename out of a directory of this user's.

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

/// Where nsc writes a secret meant for a file: a directory beside the file
/// that only this user can reach, from which the file is renamed into place.
/// A rename replaces what is there (a link too) in one step, and no one else
/// can make or swap a name in the private directory meanwhile.
struct PrivateOutput {
  std::string Target;  // the file the secret is for, its links resolved when the plan is built
  std::string Dir;     // "<Target's directory>/.corvane-<random>"
  std::string File;    // Dir + "/" + Target's name: what nsc is told to write
  std::string Link;    // the path as given when it was a symbolic link then, else empty
};

/// A new private place for a secret meant for path (resolved now; as given
/// when it cannot be resolved).
PrivateOutput PrivateOutputFor(const std::string& path);

/// The plan's commands that write a secret through out: write (the nsc
/// command that writes out.File) between three steps of corvane's own. First,
/// once out.Target passes CheckOutputFile against keep and its directory
/// OthersCanReplace by rename, out.Dir is made, mode 700 ("mkdir -m 700
/// <Dir>"; undone, should a later command fail, by "rm -rf <Dir>"). After
/// write, the file is checked again (a regular file of this user's, mode
/// 600) and renamed onto out.Target ("mv -T <File> <Target>", dangerous when
/// it overwrites), and out.Dir is removed ("rmdir <Dir>").
std::vector<Command> SecretFileSteps(const PrivateOutput& out, Command write,
                                     std::vector<Protected> keep, bool overwrite);

/// What the steps of out left on disk, as it is now, for the report of a plan
/// cut short: out.Dir with what nsc wrote there (a seed with secret) and the
/// command that removes it, or that it is left empty; and, when the path
/// given was a link, the file that the move replaces. None when out.Dir is
/// gone and no link was given.
std::vector<std::string> PrivateOutputLeft(const PrivateOutput& out, bool secret);

/// A step for a directory that nsc writes keys into: checks it with
/// CheckOutputDir and OthersCanReplace (nsc creates the files) when the
/// plan runs, refuses a .nk or .jwt name there that is
/// a symbolic link or not a regular file (nsc would write through or into
/// it), and makes every .nk file there private. Shown as the shell line that
/// does the chmod when the directory is there (through PathArg); not dangerous.
Command KeyDirStep(const std::string& dir, std::vector<Protected> keep);

/// A step that makes a key directory that is not there yet, as "mkdir -p -m
/// 700 <dir>" does, so that it is this user's before the check of KeyDirStep.
Command MakeKeyDirStep(const std::string& dir);

}  // namespace corvane::nsc
