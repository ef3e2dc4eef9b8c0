#pragma once
// The nsc processes corvane has running, kept so that they can be ended: the
// runs of one group (a read-only run the user leaves), or every one of them
// when corvane ends, so that no nsc outlives it.

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string_view>

namespace corvane::nsc {

/// The error text of a run that was not started because its group or
/// corvane was ending.
inline constexpr std::string_view kNotStarted = "not run: the run was ended before nsc started";

/// nsc runs that end together: those a thread starts while a Scope of the
/// group is open on it. Any thread may end a group.
class RunGroup {
 public:
  /// Ends the group's running nsc with its process group (SIGKILL) and keeps
  /// it from starting more.
  void End();
  /// End was called.
  bool Ended() const { return ended_.load(); }

  /// Puts the calling thread's nsc runs into the group until it is destroyed.
  class Scope {
   public:
    explicit Scope(std::shared_ptr<RunGroup> group);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    std::shared_ptr<RunGroup> group_;
    const RunGroup* previous_;
  };

 private:
  std::atomic<bool> ended_{false};
};

/// Ends every nsc that corvane has running, each with its process group, and
/// lets none start from now on,
/// waiting for a start under way on another thread. Async-signal-safe: the
/// fatal signal handlers call it.
void EndAllRuns();

/// Sets SIGINT, SIGTERM, SIGHUP and SIGQUIT to end every running nsc before they take
/// their usual course; for the non-interactive modes, which own no terminal.
void EndRunsOnSignals();

/// A child started through Track, until Release.
struct TrackedChild {
  pid_t pid = -1;
  int slot = -1;         // -1: not tracked (no free slot)
  bool refused = false;  // its group or corvane was ending: spawn was not called
  int err = 0;           // what spawn returned when it failed
};

/// Calls spawn (which starts the child and returns 0 with its pid, or an
/// errno) unless the calling thread's group or corvane is ending, and keeps
/// the child's pid so that it can be ended (with the process group it leads,
/// if any). SIGINT, SIGTERM, SIGHUP and SIGQUIT are blocked on the thread
/// meanwhile: spawn gives the child the mask it should
/// have. For the runner only.
TrackedChild Track(const std::function<int(pid_t*)>& spawn);

/// Forgets the child; call once it has exited and before it is reaped, so
/// that its pid cannot be taken by another process meanwhile.
void Release(const TrackedChild& child);

}  // namespace corvane::nsc
