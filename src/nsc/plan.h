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
#include <string_view>
#include <vector>

#include "base/error.h"
#include "nsc/runner.h"

namespace corvane::nsc {

/// An in-process step: no value on success, the error otherwise.
using LocalStep = std::function<std::optional<Error>()>;

/// A check made when the plan is confirmed, before its first command: why
/// nothing may run, or none. It may ask nsc through the runner.
using PreRunCheck = std::function<std::optional<Error>(const Runner&)>;

/// One step of a plan.
struct Command {
  ArgList Args;         // nsc's arguments from the subcommand on; for a Local step, what it does
  std::string Desc;     // one lower-case clause
  bool Danger = false;  // deletes, revokes, overwrites or removes something
  LocalStep Local;      // when set, run instead of nsc
  // What puts back what this command removes: run in order when a later
  // command of the plan fails, so that a removal never outlives its re-add.
  std::vector<Command> Restore;
  bool WithoutKey = false;  // nsc runs without the session's -K
  // What puts back, when this command fails, what it left of its own work
  // or what the earlier command it completes changed: run before the Restore
  // steps of the commands before it. When LeftBehind is set, only if it
  // says, asked after the failure, that there is something to put back.
  std::vector<Command> Undo = {};
  std::function<bool()> LeftBehind = {};
};

/// A copy of what a plan removes, which its restore steps read to put it
/// back (nsc imports some things only from a file): Plan::Execute writes it
/// before the first command, and keeps it when putting back failed or was
/// cut short.
struct UndoCopy {
  std::string Path;   // the file, alone in a directory of its own
  std::string What;   // what it holds ("the user JWT of u as it was stored")
  ArgList Import;     // the nsc command that puts it back
  std::string Token;  // the content
  // The nsc commands that follow the import in the restore (the creds file
  // written again), in order.
  std::vector<ArgList> Then = {};
  bool operator==(const UndoCopy&) const = default;
};

/// A JWT file a plan was built from, with its content (trimmed) as loaded.
struct SourceFile {
  std::string Path;
  std::string Token;
  bool operator==(const SourceFile&) const = default;
};

/// Where a running plan stands, shared by the worker that runs it and the
/// thread that may have to stop it and say what was done. Thread-safe.
class PlanProgress {
 public:
  enum class Step { kNotRun, kRunning, kRan, kFailed };

  explicit PlanProgress(size_t steps) : steps_(steps, Step::kNotRun), own_(steps) {}
  /// Marks step i running and returns true, or returns false once Stop was called.
  bool Start(size_t i);
  /// Marks step i as it ended: ran, failed, or not run after all (its run was
  /// refused before nsc started); a result marked Partial also sets Partial.
  void Finish(size_t i, const Result& result);
  /// A step failed and its Undo steps come first among the restore steps
  /// (Plan::RestoresAfter).
  bool Partial() const;
  /// The same for restore step k, counted in the order Execute runs them
  /// (Plan::RestoresAfter); its mark follows those of the plan's own steps.
  bool StartRestore(size_t k);
  void FinishRestore(size_t k, const Result& result);
  /// Keeps later steps from starting; the steps as they stand at that moment:
  /// the plan's own, then the restore steps that have started.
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
  size_t own_;  // the plan's own steps; restore steps follow
  bool stopped_ = false;
  bool done_ = false;
  bool partial_ = false;
};

struct Plan {
  std::string Title;
  std::vector<Command> Cmds;
  std::vector<std::string> Notes;
  // Some nsc commands report a failure on an output line and still exit 0;
  // when set, a run whose output has a line with this text failed.
  std::string FailsOn;
  // The files the plan was built from: when one of them changed on disk
  // since the load, the plan would undo that change, so nothing runs.
  std::vector<SourceFile> Sources;
  // What else the preview showed that may have changed before the plan
  // runs (nsc's current operator, the outputs, files nsc would block on):
  // checked in order after the Sources, the first failure refuses the plan.
  std::vector<PreRunCheck> Checks;
  // Written, owner-only, before the first command: when one cannot be,
  // nothing runs. Removed once the plan ran to its end or put back all it
  // removed; kept otherwise.
  std::vector<UndoCopy> Copies;
  // What a plan cut short may have left on disk for the user to finish or
  // remove: each gives, asked once the plan has stopped, the lines that say
  // what is there now and what to do with it (none when nothing is).
  std::vector<std::function<std::vector<std::string>()>> Leftovers;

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
  /// Why no command of the plan may run: an nsc argument holding a NUL byte,
  /// or one longer than the system passes to a program; none when all can.
  std::optional<Error> Refusal() const;
  /// The restore steps that follow a failure of command failed: with
  /// partial (Result::Partial) its own Undo steps, then the
  /// Restore steps of the commands before it, the latest command first.
  std::vector<const Command*> RestoresAfter(size_t failed, bool partial = false) const;
  /// Runs the commands in order and stops after the first that fails; one
  /// Result per command that ran. Local steps report "done" or their error
  /// with exit code 1; a run whose output has the FailsOn text carries that
  /// line as its error; commands marked WithoutKey run through
  /// Runner::RunWithoutKey. After a failure the failed command's Undo steps
  /// follow unless its LeftBehind says there is nothing to put back (its
  /// Result then marked Partial), then
  /// the Restore steps of the commands that ran, latest command first, each
  /// Result marked Restore; they stop at their own first failure. When the plan has a Refusal, or a
  /// Source file differs from its Token, nothing runs and the one Result says
  /// why; so does the first of the Checks that fails, and so too when a Copy
  /// cannot be written (the Checks come first). With progress, each step is
  /// marked there as it starts and ends, no step, restore steps included,
  /// starts once it was stopped.
  std::vector<Result> Execute(const Runner& runner, PlanProgress* progress = nullptr) const;
};

/// One command of a plan as it may run: one of the plan's own, or a Restore
/// or Undo step of one (run only after a failure).
struct PlanCommand {
  const Command* Cmd = nullptr;
  bool Step = false;  // a Restore or Undo step
};

/// Every command of the plan that may run, nsc commands and local steps
/// alike: each of the plan's own, followed by its Restore steps and then its
/// Undo steps. The pointers are into the plan.
std::vector<PlanCommand> EveryCommand(const Plan& plan);

/// Whether args run the nsc subcommand "verb noun" (their first two words).
bool IsCommand(const ArgList& args, std::string_view verb, std::string_view noun);

/// The value after the first occurrence of flag, past the subcommand words
/// (two, or one for push and pull); null when the flag has no value there.
const std::string* FlagValue(const ArgList& args, std::string_view flag);

/// Whether flag is one of the words past the subcommand words (counted as
/// FlagValue counts them), with or without a value after it.
bool HasFlag(const ArgList& args, std::string_view flag);

/// The items as a note or a refusal says them: "a", "a and b", "a, b and
/// c"; empty for none.
std::string SpokenList(const std::vector<std::string>& items);

/// The plan is absent or has no commands.
inline bool Empty(const Plan* plan) {
  return plan == nullptr || plan->Empty();
}

/// The last result of the plan's own commands (restore steps aside) carries
/// an error.
bool Failed(const std::vector<Result>& results);

/// The restore steps of a run: none, all ran well (the store is back as it
/// was before the plan), or one failed.
enum class Restored { None, Done, Failed };
Restored RestoreOutcome(const std::vector<Result>& results);

/// The plan's copies (Plan::Copies) that are on disk: those a restore still
/// needs, or that the run was cut short before removing.
std::vector<UndoCopy> KeptCopies(const Plan& plan);

/// The failed command of the run had its Undo steps run (Command::Undo).
bool Partial(const std::vector<Result>& results);

}  // namespace corvane::nsc
