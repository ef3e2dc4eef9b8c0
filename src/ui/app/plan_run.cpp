// Running a confirmed plan on a worker and showing what each command did;
// leaving the result reloads the store, also after a failure. A plan cut
// short as the interface ends is reported step by step.
#include <chrono>
#include <optional>

#include "base/printable.h"
#include "nsc/edits/token_file.h"
#include "ui/app/model.h"
#include "ui/styles/fit.h"
#include "ui/styles/palette.h"

namespace corvane::ui {

term::Cmd Model::execute() {
  busy("Running " + std::to_string(plan.Cmds.size()) + " nsc command(s)…");
  progress = std::make_shared<nsc::PlanProgress>(plan.Cmds.size());
  return [p = plan, runner = runner, progress = progress]() -> term::Msg {
    auto msg = std::make_shared<RanMsg>();
    msg->results = p.Execute(*runner, progress.get());
    msg->kept = nsc::KeptCopies(p);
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
  std::string report = interruptedReport(before, after);
  // The report names the token files the steps not run read: they stay.
  if (!report.empty()) nsc::KeepTokenFiles();
  return report;
}

namespace {

// A step that was running when the plan was stopped, or still is: the end of
// corvane cut it short.
bool cutShort(const std::vector<Model::Step>& before, const std::vector<Model::Step>& after,
              size_t i) {
  return after[i] == Model::Step::kRunning ||
         (after[i] == Model::Step::kFailed && i < before.size() &&
          before[i] == Model::Step::kRunning);
}

const char* stepWord(Model::Step step, bool cut) {
  return step == Model::Step::kRan      ? "ran:         "
         : cut                          ? "interrupted: "
         : step == Model::Step::kFailed ? "failed:      "
                                        : "not run:     ";
}

// Step i as the stop left it (not run when it never started), whether the
// end cut it short, and its line of the report.
struct Marked {
  Model::Step step;
  bool cut;
  std::string line;
};
Marked mark(const std::vector<Model::Step>& before, const std::vector<Model::Step>& after, size_t i,
            const std::string& command) {
  const Model::Step step = i < after.size() ? after[i] : Model::Step::kNotRun;
  const bool cut = i < after.size() && cutShort(before, after, i);
  return {step, cut, "  " + std::string(stepWord(step, cut)) + command + "\n"};
}

}  // namespace

std::string Model::interruptedReport(const std::vector<Step>& before,
                                     const std::vector<Step>& after) const {
  std::string lines;
  bool interrupted = false;
  bool notRun = false;
  std::optional<size_t> failed;
  for (size_t i = 0; i < after.size() && i < plan.Cmds.size(); ++i) {
    const Marked m = mark(before, after, i, commandLine(plan.Cmds[i]));
    interrupted = interrupted || m.cut;
    if (m.step == Step::kFailed && !m.cut) failed = i;
    notRun = notRun || m.step == Step::kNotRun;
    lines += m.line;
  }
  // After a failure of its own the plan puts back what ran before it: ending
  // then cuts that short, or keeps it from starting.
  if (failed) {
    const std::vector<const nsc::Command*> restores =
        plan.RestoresAfter(*failed, progress && progress->Partial());
    std::string restoreLines;
    bool restoreCut = false;
    bool restoreFailed = false;
    bool restoreNotRun = false;
    for (size_t k = 0; k < restores.size(); ++k) {
      const Marked m = mark(before, after, plan.Cmds.size() + k, commandLine(*restores[k]));
      restoreCut = restoreCut || m.cut;
      restoreFailed = restoreFailed || (m.step == Step::kFailed && !m.cut);
      restoreNotRun = restoreNotRun || m.step == Step::kNotRun;
      restoreLines += m.line;
    }
    if (restoreCut || (restoreNotRun && !restoreFailed)) {
      interrupted = true;
      lines += "  then, to put back what the commands before it removed:\n" + restoreLines;
    }
  }
  // A plan that ran to its end, or stopped at a failure of its own, was not interrupted.
  if (!interrupted && (!notRun || failed)) return "";
  // What the steps left on disk, as it is now: the commands above name it.
  for (const auto& leftover : plan.Leftovers) {
    for (const std::string& line : leftover()) lines += "  " + base::Printable(line) + "\n";
  }
  return "corvane: warning: the plan \"" + base::Printable(plan.Title) +
         "\" was interrupted; finish or undo it by hand:\n" + lines +
         keptCopiesText(nsc::KeptCopies(plan), "  ");
}

std::string Model::keptCopiesText(const std::vector<nsc::UndoCopy>& kept,
                                  const std::string& indent) const {
  std::string out;
  for (const nsc::UndoCopy& copy : kept) {
    out += indent + base::Printable(copy.What) + " is kept in " + base::Printable(copy.Path) +
           "; if it is missing from the store, put it back with:\n";
    std::vector<nsc::ArgList> steps = {copy.Import};
    steps.insert(steps.end(), copy.Then.begin(), copy.Then.end());
    for (const nsc::ArgList& args : steps) {
      out += indent + "    " + commandLine(nsc::Command{args, "", false, {}, {}}) + "\n";
    }
  }
  return out;
}

term::Cmd Model::onRan(const RanMsg& msg) {
  progress.reset();
  // The checks have served; what they hold goes before the reload.
  plan.Checks.clear();
  status.clear();
  errMsg.clear();
  results = msg.results;
  keptCopies = msg.kept;
  vp.SetContent(expandTabs(resultText()));
  vp.GotoTop();
  vp.SetXOffset(0);
  scr = screenResult;
  return nullptr;
}

namespace {

// The plan's command behind each result: its own commands in order, then the
// restore steps of those before the failed one, the latest first, as
// Plan::Execute runs them.
std::vector<const nsc::Command*> ranCommands(const nsc::Plan& plan,
                                             const std::vector<nsc::Result>& results) {
  std::vector<const nsc::Command*> out;
  size_t own = 0;
  for (const nsc::Result& r : results) own += r.Restore ? 0 : 1;
  for (size_t i = 0; i < own && i < plan.Cmds.size(); ++i) out.push_back(&plan.Cmds[i]);
  if (own == 0) return out;
  for (const nsc::Command* step : plan.RestoresAfter(own - 1, nsc::Partial(results))) {
    out.push_back(step);
  }
  return out;
}

}  // namespace

std::string Model::resultText() const {
  const Palette& p = palette();
  // What the result says in words is wrapped to the width, never cut.
  std::string out;
  const auto say = [&](const term::Style& style, const std::string& text) {
    out += (out.empty() ? "" : "\n") + paragraph(style, text, width - 1);
  };
  size_t own = 0;
  for (const nsc::Result& r : results) own += r.Restore ? 0 : 1;
  if (results.size() == 1 && results.front().Refused) {
    say(p.errStyle, "✗ Nothing was run: the plan was refused before its first command.");
  } else if (nsc::Failed(results)) {
    say(p.errStyle, "✗ Command " + std::to_string(own) + " of " + std::to_string(plan.Cmds.size()) +
                        " failed; the rest was not run.");
  } else {
    say(p.okStyle, "✓ " + std::to_string(own) + " command(s) ran.");
  }
  switch (nsc::RestoreOutcome(results)) {
    case nsc::Restored::Done:
      say(p.okStyle, nsc::Partial(results) ? "↺ What the failed command and those before it "
                                             "changed was put back: the store is as it was."
                                           : "↺ What the commands before it removed was restored.");
      break;
    case nsc::Restored::Failed:
      say(p.errStyle,
          "✗ Restoring what the commands before it removed failed: see the last step, the store "
          "is not as it was.");
      break;
    case nsc::Restored::None:
      break;
  }
  const std::string kept = keptCopiesText(keptCopies, "");
  // Not wrapped: its lines hold commands to paste.
  for (size_t at = 0; at < kept.size();) {
    const size_t nl = kept.find('\n', at);
    out += "\n" + p.warnStyle.Render(kept.substr(at, nl - at));
    at = nl + 1;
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
    if (r.Err && (r.Refused || output.empty())) {
      // corvane's own words (a refusal, why nsc did not start) are read whole;
      // nsc's output below keeps its lines.
      for (const std::string& line : wrap(base::PrintableLines(r.Err->Message()), width - 5)) {
        out += "    " + line + "\n";
      }
      continue;
    }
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
