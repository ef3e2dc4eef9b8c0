#pragma once
// The one-command plans that write nsc's output to a file the user typed, and
// the check of that path. nsc overwrites what is there keeping its mode (or,
// for generate config --force, removes it first), so the plan says so.

#include <optional>
#include <string>

#include "nsc/plan.h"

namespace corvane::ui {

/// A form answer of blanks only: show the output instead of writing a file.
bool blankAnswer(const std::string& answer);

/// A form check for an output path: none for a blank answer, a path with
/// nothing there, or a regular file; otherwise why nsc must not write there.
std::optional<std::string> checkOutputPath(const std::string& answer);

/// A plan of the one nsc command that writes path: dangerous, with a note
/// naming the file, when something is there already. A secret ends readable
/// by its owner only: an existing file is set to mode 600 before nsc writes
/// the secret into it, so the secret is never readable by others.
nsc::Plan outputPlan(const std::string& title, const std::string& desc, nsc::ArgList args,
                     const std::string& path, bool secret);

}  // namespace corvane::ui
