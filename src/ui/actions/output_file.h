#pragma once
// The one-command plans that write nsc's output to a file the user typed, and
// the check of that path. nsc overwrites what is there keeping its mode (or,
// for generate config --force, removes it first), so the plan says so.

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
/// nsc::CheckOutputFile of the path with "~/" expanded.
Validator outputPathCheck(std::vector<nsc::Protected> keep);

/// The same check for a path that must be given: "a path is required" for a
/// blank answer.
Validator requiredOutputPath(std::vector<nsc::Protected> keep);

/// requiredOutputPath for a file that will hold a secret: its directory must
/// also be one where no other user can replace the file (nsc::OthersCanReplace).
Validator secretOutputPath(std::vector<nsc::Protected> keep);

/// A plan of the one nsc command that writes path: dangerous, with a note
/// naming the file, when something is there already; path is checked against
/// keep again when the plan runs (nsc::OutputFileCheck). For a secret the
/// argument that names path names a file in a private directory instead,
/// and the steps of nsc::SecretFileSteps around the command check the path
/// against keep again when the plan runs and rename the file into place.
nsc::Plan outputPlan(const std::string& title, const std::string& desc, nsc::ArgList args,
                     const std::string& path, bool secret, std::vector<nsc::Protected> keep = {});

}  // namespace corvane::ui
