// Building the Model, starting the event loop, and the small operations every
// screen and action uses: status and error lines, busy screen, reload.
#include "ui/app/model.h"

#include <chrono>
#include <csignal>
#include <iostream>

#include "base/printable.h"
#include "nsc/edits/token_file.h"

namespace corvane::ui {
namespace {

// For a crash; async-signal-safe. nsc goes first: it may be reading a token.
void endOnCrash() {
  nsc::EndAllRuns();
  nsc::RemoveTokenFiles();
}

}  // namespace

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

Expected<int> Run(std::shared_ptr<const nsc::Runner> runner, nsc::Dirs dirs, bool mouse) {
  std::unique_ptr<Model> m = New(std::move(runner), std::move(dirs));
  m->mouse = mouse;
  term::ProgramOptions options;
  options.altScreen = true;
  options.mouse = mouse;
  // No nsc outlives corvane, nor an activation token's directory: not after a
  // crash, a signal or a quit.
  options.onFatalSignal = endOnCrash;
  const auto ended = term::Run(*m, options);
  // The terminal is restored by now, so the report reaches the user's shell.
  const std::string report = m->endRuns();
  if (!report.empty()) std::cerr << report << std::flush;
  if (!ended) return std::unexpected(ended.error());
  if (*ended != 0) {
    nsc::RemoveTokenFiles();
    std::signal(*ended, SIG_DFL);
    std::raise(*ended);
  }
  if (!m->fatal.empty()) return std::unexpected(Error(m->fatal));
  // What the plan left undone is the user's to finish: no success status.
  return report.empty() ? 0 : 1;
}

std::shared_ptr<nsc::RunGroup> Model::busyRun(const std::string& text) {
  runBack = scr;
  busy(text);
  runGroup = std::make_shared<nsc::RunGroup>();
  return runGroup;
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
  ++messagesGiven;
}

void Model::setError(const std::string& text) {
  errMsg = base::Printable(text);
  status.clear();
  ++messagesGiven;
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
