#include "nsc/plan.h"

#include <algorithm>
#include <utility>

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

std::vector<Result> Plan::Execute(const Runner& runner) const {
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
  for (const Command& cmd : Cmds) {
    Result result = cmd.Local        ? runLocal(cmd)
                    : cmd.WithoutKey ? runner.RunWithoutKey(cmd.Args)
                                     : runner.Run(cmd.Args);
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

bool Failed(const std::vector<Result>& results) {
  return !results.empty() && !results.back().OK();
}

}  // namespace corvane::nsc
