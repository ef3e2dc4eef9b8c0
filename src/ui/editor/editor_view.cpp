// Drawing the field editor: title bar, the rows from the offset with their
// label column, the note under the cursor row, the error and the help line.
#include <algorithm>

#include "base/printable.h"

#include "term/width.h"
#include "ui/editor/editor.h"
#include "ui/styles/fit.h"
#include "ui/styles/palette.h"

namespace corvane::ui {

namespace {

using base::Printable;

constexpr const char* kPickHint = "   (enter: add/remove, e: type)";

}  // namespace

std::string Editor::View() {
  const Palette& p = palette();
  if (labelW == 0) labelW = labelWidth();
  rowLine.assign(fields.size(), -1);
  const int h = listHeight();
  const int valueRoom = std::max(1, width - labelW - 4);
  auto labelColumn = [&](const Field& f) {
    return p.labelStyle.Render(fit(Printable(f.label) + ":", labelW));
  };

  std::string out = titleBar(std::max(width, 20), Printable(title)) + "\n";
  int lines = 0;  // body lines written
  for (int i = offset; i < static_cast<int>(fields.size()) && lines < h; ++i) {
    const Field& f = fields[i];
    const bool here = i == cursor;
    const std::string marker = here ? p.accentStyle.Render("▸ ") : "  ";
    rowLine[i] = 1 + lines;
    std::string line;
    switch (f.kind) {
      case fieldText:
      case fieldList:
      case fieldInt:
      case fieldBytes:
        if (here && editing) {
          line = marker + labelColumn(f) + " " + input.View();
        } else {
          int room = valueRoom;
          std::string hint;
          if (here && f.pick) {
            hint = p.dimStyle.Render(kPickHint);
            room = std::max(1, room - term::StringWidth(kPickHint));
          }
          const std::string value = f.text.empty()
                                        ? p.dimStyle.Render(fitLeft(f.placeholder, room))
                                        : p.boldStyle.Render(fitLeft(Printable(f.text), room));
          line = marker + labelColumn(f) + " " + value + hint;
        }
        break;
      case fieldBool: {
        const std::string box = (f.on ? "[x] " : "[ ] ") + Printable(f.label);
        line = marker + (here ? p.selectedStyle.Render(box) : box);
        if (here && !f.desc.empty()) line += p.dimStyle.Render("  " + Printable(f.desc));
        break;
      }
      case fieldChoice: {
        const std::string current = f.choice >= 0 && f.choice < static_cast<int>(f.choices.size())
                                        ? Printable(f.choices[f.choice])
                                        : "";
        line = marker + labelColumn(f) + " ◂ " + p.boldStyle.Render(current) + " ▸";
        if (here && !f.desc.empty()) line += p.dimStyle.Render("  " + Printable(f.desc));
        break;
      }
      case fieldInfo:
        if (!f.label.empty()) {
          line = "  " + labelColumn(f) + " " + p.dimStyle.Render(fit(Printable(f.text), valueRoom));
        } else {
          line = "  " + p.dimStyle.Render(fit(Printable(f.text), std::max(1, width - 4)));
        }
        break;
      case fieldSection:
        line = "  " + p.headingStyle.Render(Printable(f.label));
        break;
      case fieldButtons: {
        const std::string ok = (here && col == 0 ? p.buttonFocusStyle : p.buttonStyle).Render("OK");
        const std::string cancel =
            (here && col == 1 ? p.buttonFocusStyle : p.buttonStyle).Render("Cancel");
        out += "\n";
        ++lines;
        rowLine[i] = 1 + lines;
        okX0 = labelW + 3;
        okX1 = okX0 + term::StringWidth(ok);
        cancelX0 = okX1 + 2;
        cancelX1 = cancelX0 + term::StringWidth(cancel);
        line = marker + std::string(labelW, ' ') + " " + ok + "  " + cancel;
        break;
      }
    }
    out += line + "\n";
    ++lines;
    if (here && f.kind <= fieldBytes && lines < h) {
      const std::string note = f.note();
      if (!note.empty()) {
        out += "  " + std::string(labelW, ' ') + " " +
               p.dimStyle.Render(fit(Printable(note), valueRoom)) + "\n";
        ++lines;
      }
    }
  }
  for (; lines < h; ++lines) out += "\n";
  out += errMsg.empty() ? "" : p.errStyle.Render(" " + fit(Printable(errMsg), width - 2));
  out += "\n";
  out += editing ? helpLine({"enter/tab", "keep", "esc", "revert", "ctrl+s", "OK"})
                 : helpLine({"↑↓/tab", "move", "enter", "edit / toggle", "←→", "choice", "ctrl+s",
                             "OK", "esc", "cancel"});
  return clamp(width, out);
}

}  // namespace corvane::ui
