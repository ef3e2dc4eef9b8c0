// Running a confirmed plan on a worker and showing what each command did;
// leaving the result reloads the store, also after a failure. A plan cut
// short as the interface ends is reported step by step.
#include <chrono>
#include <optional>

#include "base/printable.h"
#include "ui/app/model.h"
#include "ui/styles/palette.h"

namespace corvane::ui {

term::Cmd Model::execute() {
  busy("Running " + std::to_string(plan.Cmds.size()) + " nsc command(s)…");
  progress = std::make_shared<nsc::PlanProgress>(plan.Cmds.size());
  return [p = plan, runner = runner, progress = progress]() -> term::Msg {
    auto msg = std::make_shared<RanMsg>();
    msg->results = p.Execute(*runner, progress.get());
    return term::Msg{std::shared_ptr<term::AppMsg>(std::move(msg))};
  };
}

std::string Model::endRuns() {
  if (!progress) {
    nsc::EndAllRuns();
    return "";
  }
  const std::vector<Step> before = progress->Stop();
  nsc::EndAllRuns();
  // An ended nsc is reaped at once; the wait only bounds a worker that is slow to see it.
  const std::vector<Step> after = progress->Settle(std::chrono::seconds(2));
  return interruptedReport(before, after);
}

std::string Model::interruptedReport(const std::vector<Step>& before,
                                     const std::vector<Step>& after) const {
  const auto at = [](const std::vector<Step>& steps, size_t i) {
    return i < steps.size() ? steps[i] : Step::kNotRun;
  };
  std::string lines;
  // How the steps from `first` on ended: cut short by the stop, failed on
  // their own, or never run.
  struct Phase {
    bool cut = false;
    std::optional<size_t> failed;
    bool notRun = false;
    // The phase neither ran to its end nor stopped at a failure of its own.
    bool interrupted() const { return cut || (notRun && !failed); }
  };
  const auto list = [&](const std::vector<const nsc::Command*>& cmds, size_t first) {
    Phase phase;
    for (size_t k = 0; k < cmds.size(); ++k) {
      const Step now = at(after, first + k);
      const bool cut = now == Step::kRunning ||
                       (now == Step::kFailed && at(before, first + k) == Step::kRunning);
      const char* word = now == Step::kRan      ? "ran:         "
                         : cut                  ? "interrupted: "
                         : now == Step::kFailed ? "failed:      "
                                                : "not run:     ";
      phase.cut = phase.cut || cut;
      if (now == Step::kFailed && !cut) phase.failed = k;
      phase.notRun = phase.notRun || now == Step::kNotRun;
      lines += "  " + std::string(word) + commandLine(*cmds[k]) + "\n";
    }
    return phase;
  };
  std::vector<const nsc::Command*> own;
  for (const nsc::Command& c : plan.Cmds) own.push_back(&c);
  const Phase ran = list(own, 0);
  bool interrupted = ran.interrupted();
  // A plan that failed on its own goes on putting back what it removed.
  if (ran.failed) {
    const std::vector<const nsc::Command*> restores = plan.RestoresAfter(*ran.failed);
    if (!restores.empty()) {
      lines += "  then, to put back what the commands before it removed:\n";
      interrupted = list(restores, own.size()).interrupted() || interrupted;
    }
  }
  // A plan that ran to its end, or stopped at a failure of its own, was not interrupted.
  if (!interrupted) return "";
  return "corvane: warning: the plan \"" + base::Printable(plan.Title) +
         "\" was interrupted; finish or undo it by hand:\n" + lines;
}

term::Cmd Model::onRan(const RanMsg& msg) {
  progress.reset();
  status.clear();
  errMsg.clear();
  results = msg.results;
  vp.SetContent(expandTabs(resultText()));
  vp.GotoTop();
  vp.SetXOffset(0);
  scr = screenResult;
  return nullptr;
}

namespace {

// The plan's command behind each result: its own commands in order, then the
// restore steps that follow the failed one, as Plan::Execute runs them.
std::vector<const nsc::Command*> ranCommands(const nsc::Plan& plan,
                                             const std::vector<nsc::Result>& results) {
  std::vector<const nsc::Command*> out;
  size_t own = 0;
  for (const nsc::Result& r : results) own += r.Restore ? 0 : 1;
  for (size_t i = 0; i < own && i < plan.Cmds.size(); ++i) out.push_back(&plan.Cmds[i]);
  if (own > 0) {
    for (const nsc::Command* step : plan.RestoresAfter(own - 1)) out.push_back(step);
  }
  return out;
}

}  // namespace

std::string Model::resultText() const {
  const Palette& p = palette();
  std::string out;
  size_t own = 0;
  for (const nsc::Result& r : results) own += r.Restore ? 0 : 1;
  if (nsc::Failed(results)) {
    out += p.errStyle.Render("✗ Command " + std::to_string(own) + " of " +
                             std::to_string(plan.Cmds.size()) + " failed; the rest was not run.");
  } else {
    out += p.okStyle.Render("✓ " + std::to_string(own) + " command(s) ran.");
  }
  switch (nsc::RestoreOutcome(results)) {
    case nsc::Restored::Done:
      out += "\n" + p.okStyle.Render("↺ What the commands before it removed was restored.");
      break;
    case nsc::Restored::Failed:
      out += "\n" + p.errStyle.Render(
                        "✗ Restoring what the commands before it removed failed: see the last "
                        "step, the store is not as it was.");
      break;
    case nsc::Restored::None:
      break;
  }
  out += "\n\n";
  const std::vector<const nsc::Command*> cmds = ranCommands(plan, results);
  for (size_t i = 0; i < results.size(); ++i) {
    const nsc::Result& r = results[i];
    if (i > 0) out += "\n";
    // A refused plan's one result stands for the command that was refused.
    const bool same = i < cmds.size() && cmds[i]->Args == r.Args;
    const std::string line =
        same ? commandLine(*cmds[i]) : base::Printable(dirs.CommandLine(r.Args));
    if (r.Restore) out += p.dimStyle.Render("↺") + " ";
    out += (r.OK() ? p.okStyle.Render("✓") : p.errStyle.Render("✗")) + " " +
           p.accentStyle.Render(wrapCommand(line, width - 4, "  ")) + "\n";
    // A run without output that failed was not started or was ended: its
    // error says which (the start's error, or the signal).
    std::string output = base::PrintableLines(r.Output());
    if (output.empty() && r.Err) output = base::PrintableLines(r.Err->Message());
    if (output.empty()) {
      out += "    " + p.dimStyle.Render("(no output)") + "\n";
      continue;
    }
    size_t start = 0;
    while (true) {
      const size_t nl = output.find('\n', start);
      out += "    " + output.substr(start, nl == std::string::npos ? nl : nl - start) + "\n";
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
  }
  return out;
}

term::Cmd Model::updateResult(const term::Msg& msg) {
  if (const term::KeyMsg* k = term::AsKey(msg)) {
    if (k->key == " " || k->key == "q" || k->key == "esc" || k->key == "enter") {
      return busyReload();
    }
  }
  return vp.Update(msg);
}

}  // namespace corvane::ui
