#pragma once
// nsc runs that a test may expect to hang: each runs in a group of its own
// and is ended at a deadline, so no test waits on nsc for good.

#include <chrono>
#include <functional>

#include "nsc/runner.h"

namespace corvane::testing {

struct BoundedRun {
  bool blocked = false;  // still running at the deadline, and ended then
  nsc::Result result;    // as the run ended (killed when blocked)
};

/// Runs nsc with args through runner; past the deadline the run is ended.
BoundedRun RunBounded(const nsc::Runner& runner, const nsc::ArgList& args,
                      std::chrono::milliseconds deadline);

/// Calls work (which runs nsc) on a thread of its own and returns whether it
/// returned within the deadline; otherwise its nsc runs are ended, and it is
/// waited for once more.
bool ReturnsWithin(const std::function<void()>& work, std::chrono::milliseconds deadline);

}  // namespace corvane::testing
