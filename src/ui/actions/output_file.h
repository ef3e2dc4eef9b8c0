#pragma once
// The plans that write nsc's output to a file the user typed, and the check
// of that path. nsc writes into a directory of corvane's own and the file is
// then moved into place, replacing what is there; the plan says so.

#include <optional>
#include <string>
#include <vector>

#include "nsc/output_path.h"
#include "nsc/plan.h"
#include "nsc/runner.h"
#include "nsc/store.h"
#include "ui/forms/form.h"

namespace corvane::ui {

/// The directory nsc keeps its keys under: where the listed keys lie, else
/// the directory flags, else nsc's environment; empty when none tells.
std::string keystoreDir(const nsc::Store& store, const nsc::Dirs& dirs);

/// The directories no output may go into: the store and the keystore; none
/// without a store.
std::vector<nsc::Protected> protectedDirs(const nsc::Store* store, const nsc::Dirs& dirs);

/// A form answer of blanks only: show the output instead of writing a file.
bool blankAnswer(const std::string& answer);

/// A form check for an output path: none for a blank answer; otherwise
/// nsc::CheckOutputFile of the path with "~/" expanded, then
/// nsc::OthersCanReplaceFile (no other user may put a file or a link there).
Validator outputPathCheck(std::vector<nsc::Protected> keep);

/// The same check for a path that must be given: "a path is required" for a
/// blank answer.
Validator requiredOutputPath(std::vector<nsc::Protected> keep);

/// A plan that has the nsc command write path: the argument that names path
/// names a file in a private directory instead, and the steps of
/// nsc::SecretFileSteps around the command check path against keep again
/// when the plan runs and rename the file into place (dangerous, with a
/// note naming the file, when something is there already); path is checked
/// against keep before the first step too (nsc::OutputFileCheck). secret
/// (a seed is written) is said when the plan, cut short, leaves the
/// private directory behind (nsc::PrivateOutputLeft).
nsc::Plan outputPlan(const std::string& title, const std::string& desc, nsc::ArgList args,
                     const std::string& path, bool secret, std::vector<nsc::Protected> keep = {});

}  // namespace corvane::ui
