#pragma once
// A change to the store as data: a title, the nsc command lines in running
// order (each described and marked when it destroys something) and notes.
// Plans are built whole by the builders and only run through Plan::Execute.

#include <functional>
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
  bool WithoutKey = false;  // nsc runs without the session's -K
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
  /// with exit code 1; commands marked WithoutKey run through
  /// Runner::RunWithoutKey; a run whose output has the FailsOn text carries that
  /// line as its error. When an nsc command holds an argument with a NUL byte
  /// nothing runs, and the one Result is that command's refusal.
  std::vector<Result> Execute(const Runner& runner) const;
};

/// The plan is absent or has no commands.
inline bool Empty(const Plan* plan) {
  return plan == nullptr || plan->Empty();
}

/// There is at least one result and the last one carries an error.
bool Failed(const std::vector<Result>& results);

}  // namespace corvane::nsc
