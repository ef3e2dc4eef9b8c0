// Building the Model, starting the event loop, and the small operations every
// screen and action uses: status and error lines, busy screen, reload.
#include "ui/app/model.h"

#include <chrono>
#include <csignal>
#include <iostream>

#include "base/printable.h"

namespace corvane::ui {

std::unique_ptr<Model> New(std::shared_ptr<const nsc::Runner> runner, nsc::Dirs dirs) {
  auto m = std::make_unique<Model>();
  m->runner = std::move(runner);
  m->dirs = std::move(dirs);
  m->now = nsc::Now();
  m->filter.Focus();
  m->vp = term::Viewport(m->width, std::max(m->height - 2, 3));
  m->vp.horizontalStep = 20;
  return m;
}

Expected<void> Run(std::shared_ptr<const nsc::Runner> runner, nsc::Dirs dirs, bool mouse) {
  std::unique_ptr<Model> m = New(std::move(runner), std::move(dirs));
  m->mouse = mouse;
  term::ProgramOptions options;
  options.altScreen = true;
  options.mouse = mouse;
  // No nsc outlives corvane: not after a crash, a signal or a quit.
  term::SetFatalHook(nsc::EndAllRuns);
  const auto ended = term::Run(*m, options);
  // The terminal is restored by now, so the report reaches the user's shell.
  const std::string report = m->endRuns();
  if (!report.empty()) std::cerr << report << std::flush;
  if (!ended) return std::unexpected(ended.error());
  if (*ended != 0) {
    std::signal(*ended, SIG_DFL);
    std::raise(*ended);
  }
  if (!m->fatal.empty()) return std::unexpected(Error(m->fatal));
  return {};
}

std::shared_ptr<nsc::RunGroup> Model::busyRun(const std::string& text) {
  runBack = scr;
  busy(text);
  runGroup = std::make_shared<nsc::RunGroup>();
  return runGroup;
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
  std::string lines;
  bool interrupted = false;
  bool notRun = false;
  bool failed = false;
  for (size_t i = 0; i < after.size() && i < plan.Cmds.size(); ++i) {
    const bool cut =
        after[i] == Step::kRunning ||
        (after[i] == Step::kFailed && i < before.size() && before[i] == Step::kRunning);
    const char* word = after[i] == Step::kRan      ? "ran:         "
                       : cut                       ? "interrupted: "
                       : after[i] == Step::kFailed ? "failed:      "
                                                   : "not run:     ";
    interrupted = interrupted || cut;
    failed = failed || (after[i] == Step::kFailed && !cut);
    notRun = notRun || after[i] == Step::kNotRun;
    lines += "  " + std::string(word) + commandLine(plan.Cmds[i]) + "\n";
  }
  // A plan that ran to its end, or stopped at a failure of its own, was not interrupted.
  if (!interrupted && (!notRun || failed)) return "";
  return "corvane: warning: the plan \"" + base::Printable(plan.Title) +
         "\" was interrupted; finish or undo it by hand:\n" + lines;
}

term::Cmd Model::Init() {
  return load();
}

term::Cmd Model::load() const {
  return [runner = runner]() -> term::Msg {
    nsc::Loaded loaded = nsc::Load(*runner);
    auto msg = std::make_shared<LoadedMsg>();
    msg->store = std::shared_ptr<const nsc::Store>(std::move(loaded.store));
    msg->err = std::move(loaded.err);
    return term::Msg{std::shared_ptr<term::AppMsg>(std::move(msg))};
  };
}

void Model::setStatus(const std::string& text) {
  status = base::Printable(text);
  errMsg.clear();
}

void Model::setError(const std::string& text) {
  errMsg = base::Printable(text);
  status.clear();
}

void Model::busy(const std::string& text) {
  scr = screenBusy;
  busyMsg = base::Printable(text);
}

term::Cmd Model::busyReload() {
  busy("Reloading…");
  return load();
}

std::string Model::label() const {
  if (store && store->Op) return "operator " + base::Printable(store->Op->Name);
  return "no operator";
}

}  // namespace corvane::ui
