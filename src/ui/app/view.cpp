// Model::View: the fatal line once quitting, otherwise the current screen;
// the full-screen texts share one frame.
#include <algorithm>

#include "base/printable.h"
#include "term/width.h"
#include "ui/app/model.h"
#include "ui/styles/fit.h"
#include "ui/styles/palette.h"

namespace corvane::ui {

// Lays out the screens that share one frame: a title bar, the body, any message lines, then a help
// line, all clamped to the terminal width.
std::string Model::frame(const std::string& title, const std::string& body,
                         const std::vector<std::string>& help) const {
  std::string t = "corvane — " + base::Printable(title);
  // The 3 cells make room for the " — " before the label, which is added only when at least 12
  // cells remain. For example, width 80 with a 20-cell title leaves 57.
  const int room = width - term::StringWidth(t) - 3;
  if (room >= 12) t += " — " + fitLeft(label(), room);
  const std::vector<std::string> message = messageLines();
  if (message.empty()) {
    return clamp(width, titleBar(width, t) + "\n" + body + "\n" + helpLineFit(help, width));
  }
  // The body gives up its last lines to the message (the viewport is sized
  // for that after every message).
  const int bodyLines = std::max(height - 2 - static_cast<int>(message.size()), 3);
  std::string out = titleBar(width, t);
  int lines = 0;
  // Takes the body line by line until bodyLines lines are used. The bound at <= body.size() keeps
  // a final line that has no newline, so an empty body still yields one empty line.
  for (size_t at = 0; at <= body.size() && lines < bodyLines; ++lines) {
    size_t nl = body.find('\n', at);
    if (nl == std::string::npos) nl = body.size();
    out += "\n" + body.substr(at, nl - at);
    at = nl + 1;
  }
  for (const std::string& line : message) out += "\n" + line;
  return clamp(width, out + "\n" + helpLineFit(help, width));
}

std::string Model::View() {
  const Palette& p = palette();
  // Once quitting, the view is either empty or a single error-styled line with the fatal message.
  if (quitting) {
    if (fatal.empty()) return "";
    return p.errStyle.Render("corvane: " + base::Printable(fatal)) + "\n";
  }
  const std::string scroll = "↑↓ ←→";
  switch (scr) {
    case screenMain:
      return mainView();
    case screenDetails:
      return detailsView();
    case screenEditor:
      // The editor and the picker fall back to the main view when their object is absent.
      return editor ? editor->View() : mainView();
    case screenPicker:
      return pk ? pk->View() : mainView();
    case screenTable:
      return tableView();
    case screenForm: {
      const std::string head = titleBar(width, "corvane — " + fitLeft(label(), width - 11));
      return clamp(width, head + "\n\n" + (form ? form->View() : ""));
    }
    case screenPreview:
      return frame("Preview — " + plan.Title, vp.View(),
                   {"enter/y", "run", "esc/n", "back", scroll, "scroll"});
    case screenBusy:
      // The stop key is offered only while a run group exists, which is the only case in which
      // updateBusy stops anything.
      return frame("Working", "\n  " + busyMsg + "\n",
                   runGroup ? std::vector<std::string>{"esc", "stop nsc and go back"}
                            : std::vector<std::string>{});
    case screenResult:
      return frame("Result — " + plan.Title, vp.View(),
                   {"enter/esc", "back (reloads the store)", scroll, "scroll"});
    case screenHelp:
      return frame("Help", vp.View(), {"esc/q", "back", scroll, "scroll"});
    case screenKeys:
      return frame("Keys", vp.View(), {"esc/h", "back", "?", "full help"});
    case screenText:
      return frame(vpTitle, vp.View(), vpHelp);
  }
  // Reached only if scr holds a value that the switch does not list.
  return "";
}

}  // namespace corvane::ui
