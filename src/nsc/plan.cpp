/*
 * Runs a plan's commands in order through a Runner, guarded before the first one and put back
 * after a failure. Execute refuses with a single Result on bad arguments, a changed source file, a
 * failing pre-run check or an undo copy it cannot write. Otherwise it runs each command; after the
 * first failure it runs that command's Undo steps when Partial, then the earlier commands' Restore
 * steps, newest first. PlanProgress shares step marks with another thread under one mutex,
 * signalling changes through a condition variable.
 */
#include "nsc/plan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "base/strings.h"
#include "nsc/arg_limits.h"
#include "nsc/children.h"
#include "nsc/fileio.h"

namespace corvane::nsc {

void Plan::Add(std::string desc, ArgList args) {
  // Aggregate order is Args, Desc, Danger, Local, Restore, so WithoutKey stays false and there are
  // no Undo steps or LeftBehind.
  Cmds.push_back(Command{std::move(args), std::move(desc), false, {}, {}});
}

void Plan::AddDanger(std::string desc, ArgList args) {
  Cmds.push_back(Command{std::move(args), std::move(desc), true, {}, {}});
}

// The shown arguments become Args, which runLocal copies into the Result; they are never passed to
// nsc.
void Plan::AddLocal(std::string desc, LocalStep step, ArgList shown) {
  Cmds.push_back(Command{std::move(shown), std::move(desc), true, std::move(step), {}});
}

// The pointers are into plan.Cmds and its nested vectors, so they stay valid only while those
// vectors are not changed.
std::vector<PlanCommand> EveryCommand(const Plan& plan) {
  std::vector<PlanCommand> out;
  for (const Command& cmd : plan.Cmds) {
    out.push_back({&cmd, false});
    for (const Command& step : cmd.Restore) out.push_back({&step, true});
    for (const Command& step : cmd.Undo) out.push_back({&step, true});
  }
  return out;
}

namespace {

// The words that name the subcommand: push and pull have one.
size_t subcommandWords(const ArgList& args) {
  // Expects at least one word. {"push", "-A"} gives 1; {"delete", "account", "-n", "a"} gives 2,
  // so flag searches never match the subcommand's own words.
  return args[0] == "push" || args[0] == "pull" ? 1 : 2;
}

}  // namespace

bool IsCommand(const ArgList& args, std::string_view verb, std::string_view noun) {
  return args.size() >= 2 && args[0] == verb && args[1] == noun;
}

const std::string* FlagValue(const ArgList& args, std::string_view flag) {
  if (args.empty()) return nullptr;
  // The bound i + 1 < size means a flag that is the last word has no value and yields null.
  // {"delete", "account", "-n", "a"} yields a pointer to "a".
  for (size_t i = subcommandWords(args); i + 1 < args.size(); ++i) {
    if (args[i] == flag) return &args[i + 1];
  }
  return nullptr;
}

bool HasFlag(const ArgList& args, std::string_view flag) {
  if (args.empty()) return false;
  for (size_t i = subcommandWords(args); i < args.size(); ++i) {
    if (args[i] == flag) return true;
  }
  return false;
}

std::string SpokenList(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    // For {"a", "b", "c"}: "a", then ", b", then " and c", giving "a, b and c". A single item has
    // no separator.
    out += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  }
  return out;
}

bool Plan::Dangerous() const {
  return std::any_of(Cmds.begin(), Cmds.end(), [](const Command& c) { return c.Danger; });
}

namespace {

Result runLocal(const Command& cmd) {
  Result result;
  result.Args = cmd.Args;
  // A failing local step reports exit code 1, with its message also in Stderr so it shows like
  // nsc's own error output.
  if (auto err = cmd.Local()) {
    result.Stderr = err->Message();
    result.ExitCode = 1;
    result.Err = std::move(err);
  } else {
    result.Stdout = "done";
  }
  return result;
}

// The line of the output that holds marker, or empty.
std::string lineWith(const std::string& output, const std::string& marker) {
  // The line runs from just after the newline before the marker to the next newline. When there is
  // none, find gives npos and substr takes the rest: "ok\nError: x" with marker "Error" gives
  // "Error: x".
  const size_t at = output.find(marker);
  if (at == std::string::npos) return "";
  const size_t start = output.rfind('\n', at);
  const size_t from = start == std::string::npos ? 0 : start + 1;
  return output.substr(from, output.find('\n', at) - from);
}

}  // namespace

namespace {

// A command nsc would receive cut short, or never receive, stops the plan
// before any of it runs: a later one failing so could strand a removal.
struct Refused {
  const Command* cmd;
  Error err;
};

// Local steps are skipped because they never reach nsc. The size check runs only when the argument
// check passed. The message counts from 1, for example "command 2: ...".
std::optional<Refused> refusal(const std::vector<Command>& cmds, const std::string& what) {
  for (size_t i = 0; i < cmds.size(); ++i) {
    if (cmds[i].Local) continue;
    std::optional<Error> err = CheckArgs(cmds[i].Args);
    if (!err) err = CheckArgSizes(cmds[i].Args);
    if (err)
      return Refused{&cmds[i], Error(what + " " + std::to_string(i + 1) + ": " + err->Message())};
  }
  return std::nullopt;
}

// The plan's own commands are checked first; then, for each command in turn, its Restore steps and
// then its Undo steps, so the first refusal found names the earliest such step.
std::optional<Refused> refusal(const Plan& plan) {
  if (auto r = refusal(plan.Cmds, "command")) return r;
  for (size_t i = 0; i < plan.Cmds.size(); ++i) {
    if (auto r =
            refusal(plan.Cmds[i].Restore, "restore step of command " + std::to_string(i + 1) + ","))
      return r;
    if (auto r = refusal(plan.Cmds[i].Undo, "undo step of command " + std::to_string(i + 1) + ","))
      return r;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Error> Plan::Refusal() const {
  if (auto r = refusal(*this)) return std::move(r->err);
  return std::nullopt;
}

namespace {

// The first source file whose content is no longer the one the plan was
// built from, as an error; none when all are unchanged.
std::optional<Error> changedSource(const std::vector<SourceFile>& sources) {
  for (const SourceFile& src : sources) {
    auto content = ReadFile(src.Path);
    // The stored Token is trimmed, so the file is trimmed before comparing. A file that cannot be
    // read is reported as gone.
    if (!content || base::TrimSpace(*content) != src.Token) {
      return Error("the store changed on disk since it was loaded (" + src.Path +
                   (content ? " was rewritten" : " is gone") +
                   "): nothing was run, reload the store and make the change again");
    }
  }
  return std::nullopt;
}

// Removes each copy and its directory, whatever is left of them.
void removeCopies(const std::vector<UndoCopy>& copies) {
  // Failures are ignored, so this can clean up partial writes. rmdir removes only an empty
  // directory, so a directory holding anything else stays.
  for (const UndoCopy& copy : copies) {
    ::unlink(copy.Path.c_str());
    ::rmdir(std::filesystem::path(copy.Path).parent_path().c_str());
  }
}

// Writes each copy into a directory it makes (mkdir fails on any existing
// name, a link included: the directory is its own); on the first failure
// removes those written and returns why.
std::optional<Error> writeCopies(const std::vector<UndoCopy>& copies) {
  for (size_t i = 0; i < copies.size(); ++i) {
    const UndoCopy& copy = copies[i];
    const std::string dir = std::filesystem::path(copy.Path).parent_path().string();
    std::optional<Error> err;
    if (::mkdir(dir.c_str(), 0700) != 0) {
      err = SystemError("mkdir " + dir);
    } else if (const int fd = ::open(copy.Path.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
               fd < 0) {
      err = SystemError("write " + copy.Path);
      ::rmdir(dir.c_str());
    } else {
      if (!WriteAll(fd, copy.Token)) err = SystemError("write " + copy.Path);
      if (::close(fd) != 0 && !err) err = SystemError("write " + copy.Path);
      // A failed write or close removes this copy's file and directory here; the earlier copies
      // are removed below.
      if (err) removeCopies({copy});
    }
    if (err) {
      // Only copies before index i were fully written; the failing one was already cleaned above.
      removeCopies({copies.begin(), copies.begin() + static_cast<std::ptrdiff_t>(i)});
      return Error("the copy of " + copy.What + " that would put it back could not be written (" +
                   err->Message() + "): nothing was run");
    }
  }
  return std::nullopt;
}

Result refusedRun(const ArgList& args, const Error& err) {
  Result refused;
  refused.Args = args;
  // Exit code -1 with Refused set marks a run that nsc never started.
  refused.ExitCode = -1;
  refused.Stderr = err.Message();
  refused.Err = err;
  refused.Refused = true;
  return refused;
}

Result runOne(const Command& cmd, const Runner& runner, const std::string& failsOn) {
  Result result = cmd.Local        ? runLocal(cmd)
                  : cmd.WithoutKey ? runner.RunWithoutKey(cmd.Args)
                                   : runner.Run(cmd.Args);
  result.Args = cmd.Args;
  // The FailsOn line is looked for only after an otherwise successful run; a failing run keeps its
  // own error.
  if (result.OK() && !failsOn.empty()) {
    if (std::string line = lineWith(result.Output(), failsOn); !line.empty()) {
      result.Err = Error(std::move(line));
    }
  }
  return result;
}

}  // namespace

std::vector<Result> Plan::Execute(const Runner& runner, PlanProgress* progress) const {
  struct MarkDone {
    PlanProgress* progress;
    ~MarkDone() {
      if (progress != nullptr) progress->SetDone();
    }
  } markDone{progress};
  std::vector<Result> results;
  // An empty plan checks nothing and writes no copies.
  if (Cmds.empty()) return results;
  if (auto refused = refusal(*this)) {
    // A refusal carries the refused step's arguments; the later guards report against the first
    // command. The copies are written last, so no refusal leaves files behind.
    results.push_back(refusedRun(refused->cmd->Args, refused->err));
    return results;
  }
  if (auto changed = changedSource(Sources)) {
    results.push_back(refusedRun(Cmds.front().Args, *changed));
    return results;
  }
  for (const PreRunCheck& check : Checks) {
    if (auto err = check(runner)) {
      results.push_back(refusedRun(Cmds.front().Args, *err));
      return results;
    }
  }
  if (auto unwritten = writeCopies(Copies)) {
    results.push_back(refusedRun(Cmds.front().Args, *unwritten));
    return results;
  }
  size_t ran = 0;
  for (; ran < Cmds.size(); ++ran) {
    if (progress != nullptr && !progress->Start(ran)) {
      // Cut short: the copies stay for what was removed, unless nothing ran.
      if (ran == 0) removeCopies(Copies);
      return results;
    }
    results.push_back(runOne(Cmds[ran], runner, FailsOn));
    const Command& cmd = Cmds[ran];
    if (!results.back().OK() && !cmd.Undo.empty()) {
      // Partial is set only when Undo steps exist and LeftBehind is unset or reports something
      // left. LeftBehind is asked here, after the failure.
      results.back().Partial = !cmd.LeftBehind || cmd.LeftBehind();
    }
    if (progress != nullptr) progress->Finish(ran, results.back());
    if (!results.back().OK()) break;
  }
  // The loop ends early only by the break on a failure, so ran equals the size only when every
  // command succeeded.
  if (ran == Cmds.size()) {
    removeCopies(Copies);
    return results;
  }
  // What the failed command left of its own work goes, then what the
  // commands before it removed is put back. A plan stopped as corvane ends
  // puts nothing more back: no nsc may start then, and the report of the
  // interrupted plan tells the user what is left.
  const std::vector<const Command*> restores = RestoresAfter(ran, results.back().Partial);
  for (size_t k = 0; k < restores.size(); ++k) {
    // A stop, or a failed restore below, returns with the copies still on disk for KeptCopies to
    // report.
    if (progress != nullptr && !progress->StartRestore(k)) return results;
    results.push_back(runOne(*restores[k], runner, FailsOn));
    results.back().Restore = true;
    if (progress != nullptr) progress->FinishRestore(k, results.back());
    if (!results.back().OK()) return results;
  }
  removeCopies(Copies);
  return results;
}

// With failed = 2 and partial set, the result is Cmds[2].Undo, then Cmds[1].Restore, then
// Cmds[0].Restore. Using min keeps a failed index past the end from reading beyond Cmds.
std::vector<const Command*> Plan::RestoresAfter(size_t failed, bool partial) const {
  std::vector<const Command*> steps;
  if (partial && failed < Cmds.size()) {
    for (const Command& step : Cmds[failed].Undo) steps.push_back(&step);
  }
  for (size_t i = std::min(failed, Cmds.size()); i-- > 0;) {
    for (const Command& step : Cmds[i].Restore) steps.push_back(&step);
  }
  return steps;
}

bool PlanProgress::Start(size_t i) {
  std::lock_guard lock(mu_);
  // An index beyond the plan's steps also refuses to start.
  if (stopped_ || i >= steps_.size()) return false;
  steps_[i] = Step::kRunning;
  return true;
}

void PlanProgress::Finish(size_t i, const Result& result) {
  {
    std::lock_guard lock(mu_);
    if (i >= steps_.size()) return;
    // A result whose error message equals kNotStarted is marked not run rather than failed.
    const bool refused = result.Err && result.Err->Message() == kNotStarted;
    steps_[i] = result.OK() ? Step::kRan : refused ? Step::kNotRun : Step::kFailed;
    partial_ = partial_ || result.Partial;
  }
  // Notifies after releasing the lock, waking Settle to re-check for running steps.
  changed_.notify_all();
}

bool PlanProgress::StartRestore(size_t k) {
  std::lock_guard lock(mu_);
  if (stopped_) return false;
  // The number of restore steps is unknown at construction, so steps_ grows on demand. Any gap
  // before own_ + k is filled with kNotRun.
  if (steps_.size() <= own_ + k) steps_.resize(own_ + k + 1, Step::kNotRun);
  steps_[own_ + k] = Step::kRunning;
  return true;
}

void PlanProgress::FinishRestore(size_t k, const Result& result) {
  Finish(own_ + k, result);
}

std::vector<PlanProgress::Step> PlanProgress::Stop() {
  std::lock_guard lock(mu_);
  stopped_ = true;
  // Returns a copy taken under the lock, so the caller's view does not change as the worker goes
  // on.
  return steps_;
}

std::vector<PlanProgress::Step> PlanProgress::Settle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu_);
  changed_.wait_for(lock, timeout, [this] {
    // The wait also ends once Execute has returned, even when a step is still marked running.
    return done_ || std::find(steps_.begin(), steps_.end(), Step::kRunning) == steps_.end();
  });
  return steps_;
}

bool PlanProgress::Partial() const {
  std::lock_guard lock(mu_);
  return partial_;
}

bool PlanProgress::Done() const {
  std::lock_guard lock(mu_);
  return done_;
}

void PlanProgress::SetDone() {
  {
    std::lock_guard lock(mu_);
    done_ = true;
  }
  changed_.notify_all();
}

bool Failed(const std::vector<Result>& results) {
  // Scans back past the restore results to the last of the plan's own results; no results at all
  // count as no failure.
  for (auto it = results.rbegin(); it != results.rend(); ++it) {
    if (!it->Restore) return !it->OK();
  }
  return false;
}

Restored RestoreOutcome(const std::vector<Result>& results) {
  Restored outcome = Restored::None;
  for (const Result& r : results) {
    if (!r.Restore) continue;
    // Any failed restore step decides the outcome at once; Done needs at least one restore step,
    // and all of them succeeded.
    if (!r.OK()) return Restored::Failed;
    outcome = Restored::Done;
  }
  return outcome;
}

std::vector<UndoCopy> KeptCopies(const Plan& plan) {
  std::vector<UndoCopy> kept;
  for (const UndoCopy& copy : plan.Copies) {
    struct stat st;
    // lstat counts a link at the path as present without following it.
    if (::lstat(copy.Path.c_str(), &st) == 0) kept.push_back(copy);
  }
  return kept;
}

bool Partial(const std::vector<Result>& results) {
  return std::any_of(results.begin(), results.end(), [](const Result& r) { return r.Partial; });
}

}  // namespace corvane::nsc
