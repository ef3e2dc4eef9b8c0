#pragma once
// A change to the store as data: a title, the nsc command lines in running
// order (each described and marked when it destroys something) and notes.
// Plans are built whole by the builders and only run through Plan::Execute.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "nsc/runner.h"

namespace corvane::nsc {

/// An in-process step: no value on success, the error otherwise.
using LocalStep = std::function<std::optional<Error>()>;

/// One step of a plan.
struct Command {
  ArgList Args;         // nsc's arguments from the subcommand on; for a Local step, what it does
  std::string Desc;     // one lower-case clause
  bool Danger = false;  // deletes, revokes, overwrites or removes something
  LocalStep Local;      // when set, run instead of nsc
};

/// Where a running plan stands, shared by the worker that runs it and the
/// thread that may have to stop it and say what was done. Thread-safe.
class PlanProgress {
 public:
  enum class Step { kNotRun, kRunning, kRan, kFailed };

  explicit PlanProgress(size_t steps) : steps_(steps, Step::kNotRun) {}
  /// Marks step i running and returns true, or returns false once Stop was called.
  bool Start(size_t i);
  /// Marks step i as it ended: ran, failed, or not run after all (its run was
  /// refused before nsc started).
  void Finish(size_t i, const Result& result);
  /// Keeps later steps from starting; the steps as they stand at that moment.
  std::vector<Step> Stop();
  /// Waits up to timeout until no step is running; the steps then.
  std::vector<Step> Settle(std::chrono::milliseconds timeout);
  /// Execute has returned.
  bool Done() const;
  void SetDone();

 private:
  mutable std::mutex mu_;
  std::condition_variable changed_;
  std::vector<Step> steps_;
  bool stopped_ = false;
  bool done_ = false;
};

struct Plan {
  std::string Title;
  std::vector<Command> Cmds;
  std::vector<std::string> Notes;
  // Some nsc commands report a failure on an output line and still exit 0;
  // when set, a run whose output has a line with this text failed.
  std::string FailsOn;

  /// Appends an ordinary nsc command.
  void Add(std::string desc, ArgList args);
  /// Appends an nsc command marked dangerous.
  void AddDanger(std::string desc, ArgList args);
  /// Appends a dangerous in-process step, shown to the user as `shown`.
  void AddLocal(std::string desc, LocalStep step, ArgList shown);
  /// The plan has no commands.
  bool Empty() const { return Cmds.empty(); }
  /// Some command is marked dangerous.
  bool Dangerous() const;
  /// Runs the commands in order and stops after the first that fails; one
  /// Result per command that ran. Local steps report "done" or their error
  /// with exit code 1; a run whose output has the FailsOn text carries that
  /// line as its error. When an nsc command holds an argument with a NUL byte
  /// nothing runs, and the one Result is that command's refusal.
  /// With progress, each step is marked there as it starts and ends, and no
  /// step starts once it was stopped.
  std::vector<Result> Execute(const Runner& runner, PlanProgress* progress = nullptr) const;
};

/// The plan is absent or has no commands.
inline bool Empty(const Plan* plan) {
  return plan == nullptr || plan->Empty();
}

/// There is at least one result and the last one carries an error.
bool Failed(const std::vector<Result>& results);

}  // namespace corvane::nsc
