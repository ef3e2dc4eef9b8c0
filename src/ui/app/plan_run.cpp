// Running a confirmed plan on a worker and showing what each command did;
// leaving the result reloads the store, also after a failure.
#include "base/printable.h"
#include "ui/app/model.h"
#include "ui/styles/palette.h"

namespace corvane::ui {

term::Cmd Model::execute() {
  busy("Running " + std::to_string(plan.Cmds.size()) + " nsc command(s)…");
  return [p = plan, runner = runner]() -> term::Msg {
    auto msg = std::make_shared<RanMsg>();
    msg->results = p.Execute(*runner);
    return term::Msg{std::shared_ptr<term::AppMsg>(std::move(msg))};
  };
}

term::Cmd Model::onRan(const RanMsg& msg) {
  results = msg.results;
  vp.SetContent(expandTabs(resultText()));
  vp.GotoTop();
  vp.SetXOffset(0);
  scr = screenResult;
  return nullptr;
}

std::string Model::resultText() const {
  const Palette& p = palette();
  std::string out;
  if (nsc::Failed(results)) {
    out += p.errStyle.Render("✗ Command " + std::to_string(results.size()) + " of " +
                             std::to_string(plan.Cmds.size()) + " failed; the rest was not run.");
  } else {
    out += p.okStyle.Render("✓ " + std::to_string(results.size()) + " command(s) ran.");
  }
  out += "\n\n";
  for (size_t i = 0; i < results.size(); ++i) {
    const nsc::Result& r = results[i];
    if (i > 0) out += "\n";
    // A refused plan's one result stands for the command that was refused.
    const bool same = i < plan.Cmds.size() && plan.Cmds[i].Args == r.Args;
    const std::string line =
        same ? commandLine(plan.Cmds[i]) : base::Printable(dirs.CommandLine(r.Args));
    out += (r.OK() ? p.okStyle.Render("✓") : p.errStyle.Render("✗")) + " " +
           p.accentStyle.Render(wrapCommand(line, width - 4, "  ")) + "\n";
    const std::string output = base::PrintableLines(r.Output());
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
