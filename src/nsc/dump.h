#pragma once
// The non-interactive modes: the whole store as one JSON document (-json) or
// the current operator's accounts and users as a text tree (-tree).

#include <chrono>
#include <iosfwd>

#include "nsc/runner.h"

namespace corvane::nsc {

/// Loads the store through the runner and writes the JSON document (json on)
/// or the tree to out, load problems to err; returns the exit status (0 or 1).
int dump(const Runner& runner, bool json, std::ostream& out, std::ostream& err);

}  // namespace corvane::nsc
