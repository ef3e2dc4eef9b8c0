// Read-only nsc runs: the busy screen while nsc works on a worker, then the
// text screen with its output, or the error line.
#include "base/strings.h"
#include "nsc/blocking.h"
#include "ui/app/model.h"

namespace corvane::ui {

namespace {

// Copies of the runner, title and arguments: the worker never touches the Model.
term::Cmd textCommand(std::shared_ptr<const nsc::Runner> runner, std::string title,
                      nsc::ArgList args, bool report, std::shared_ptr<nsc::RunGroup> group) {
  return [runner = std::move(runner), title = std::move(title), args = std::move(args), report,
          group = std::move(group)]() -> term::Msg {
    auto msg = std::make_shared<TextMsg>();
    msg->group = group;
    nsc::RunGroup::Scope scope(group);
    const nsc::Result r = runner->Run(args);
    const std::string line = "nsc " + base::Join(args, " ");
    if (r.OK()) {
      msg->title = title;
      msg->text = r.Output();
    } else if (report && !r.Output().empty()) {
      msg->title = title + " — failed";
      msg->text = "✗ " + line + ": " + r.Message() + "\n\n" + r.Output();
    } else {
      msg->err = Error(line + ": " + r.Message());
    }
    return term::Msg{std::shared_ptr<term::AppMsg>(std::move(msg))};
  };
}

term::Cmd start(Model& m, const std::string& title, const nsc::ArgList& args, bool report) {
  // The text screen returns where the key was pressed, not to an older text's screen.
  if (auto blocked = nsc::BlockedRun(m.store.get(), args)) {
    m.setError(*blocked);
    return nullptr;
  }
  if (m.scr != screenText) m.textBack = m.scr;
  auto group = m.busyRun("Running nsc " + base::Join(args, " ") + "…");
  return textCommand(m.runner, title, args, report, std::move(group));
}

}  // namespace

term::Cmd Model::runText(const std::string& title, const nsc::ArgList& args) {
  return start(*this, title, args, false);
}

term::Cmd Model::runReport(const std::string& title, const nsc::ArgList& args) {
  return start(*this, title, args, true);
}

}  // namespace corvane::ui
