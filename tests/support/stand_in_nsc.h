#pragma once
// A stand-in nsc for the tests that end the interface while a plan's step
// runs: it answers the nsc env a plan asks first, and hangs on one step.

#include <filesystem>
#include <string>

#include "support/scratch_dir.h"

namespace corvane::testing {

/// Writes the script "nsc" into dir and returns its path. Its env names the
/// store /tmp/store and the operator acme (the in-memory SmallStore's); a
/// run whose subcommand is "slow" creates the file slow, then sleeps a
/// minute; more (shell case clauses such as "fail) exit 1 ;;") comes next;
/// any other run prints "ok".
std::string SlowNsc(const ScratchDir& dir, const std::filesystem::path& slow,
                    const std::string& more = "");

/// Waits up to thirty seconds for the file; whether it is there.
bool WaitForFile(const std::filesystem::path& path);

}  // namespace corvane::testing
