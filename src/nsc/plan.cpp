#include "nsc/plan.h"

#include <algorithm>
#include <utility>

#include "nsc/children.h"

namespace corvane::nsc {

void Plan::Add(std::string desc, ArgList args) {
  Cmds.push_back(Command{std::move(args), std::move(desc), false, {}});
}

void Plan::AddDanger(std::string desc, ArgList args) {
  Cmds.push_back(Command{std::move(args), std::move(desc), true, {}});
}

void Plan::AddLocal(std::string desc, LocalStep step, ArgList shown) {
  Cmds.push_back(Command{std::move(shown), std::move(desc), true, std::move(step)});
}

bool Plan::Dangerous() const {
  return std::any_of(Cmds.begin(), Cmds.end(), [](const Command& c) { return c.Danger; });
}

namespace {

Result runLocal(const Command& cmd) {
  Result result;
  result.Args = cmd.Args;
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
  const size_t at = output.find(marker);
  if (at == std::string::npos) return "";
  const size_t start = output.rfind('\n', at);
  const size_t from = start == std::string::npos ? 0 : start + 1;
  return output.substr(from, output.find('\n', at) - from);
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
  // A command nsc would receive cut short stops the plan before any of it runs.
  for (size_t i = 0; i < Cmds.size(); ++i) {
    if (Cmds[i].Local) continue;
    if (auto err = CheckArgs(Cmds[i].Args)) {
      Result refused;
      refused.Args = Cmds[i].Args;
      refused.ExitCode = -1;
      refused.Stderr = "command " + std::to_string(i + 1) + ": " + err->Message();
      refused.Err = Error(refused.Stderr);
      results.push_back(std::move(refused));
      return results;
    }
  }
  for (size_t i = 0; i < Cmds.size(); ++i) {
    const Command& cmd = Cmds[i];
    if (progress != nullptr && !progress->Start(i)) break;
    Result result = cmd.Local ? runLocal(cmd) : runner.Run(cmd.Args);
    if (progress != nullptr) progress->Finish(i, result);
    result.Args = cmd.Args;
    if (result.OK() && !FailsOn.empty()) {
      if (std::string line = lineWith(result.Output(), FailsOn); !line.empty()) {
        result.Err = Error(std::move(line));
      }
    }
    const bool failed = !result.OK();
    results.push_back(std::move(result));
    if (failed) break;
  }
  return results;
}

bool PlanProgress::Start(size_t i) {
  std::lock_guard lock(mu_);
  if (stopped_ || i >= steps_.size()) return false;
  steps_[i] = Step::kRunning;
  return true;
}

void PlanProgress::Finish(size_t i, const Result& result) {
  {
    std::lock_guard lock(mu_);
    if (i >= steps_.size()) return;
    const bool refused = result.Err && result.Err->Message() == kNotStarted;
    steps_[i] = result.OK() ? Step::kRan : refused ? Step::kNotRun : Step::kFailed;
  }
  changed_.notify_all();
}

std::vector<PlanProgress::Step> PlanProgress::Stop() {
  std::lock_guard lock(mu_);
  stopped_ = true;
  return steps_;
}

std::vector<PlanProgress::Step> PlanProgress::Settle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu_);
  changed_.wait_for(lock, timeout, [this] {
    return done_ || std::find(steps_.begin(), steps_.end(), Step::kRunning) == steps_.end();
  });
  return steps_;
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
  return !results.empty() && !results.back().OK();
}

}  // namespace corvane::nsc
