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
constexpr int kMinValueCells = 12;  // a pick hint never squeezes the value below this
constexpr int kNoteLines = 3;       // a longer note (a long key list's names) ends in "…"
constexpr int kToggleIndent = 6;    // a toggle's note starts under its label

}  // namespace

std::vector<std::string> Editor::rowLines(int i) const {
  const Palette& p = palette();
  const Field& f = fields[i];
  const int labelCells = labelW != 0 ? labelW : labelWidth();
  const bool here = i == cursor;
  const int valueRoom = std::max(1, width - labelCells - 4);
  const std::string marker = here ? p.accentStyle.Render("▸ ") : "  ";
  const auto labelColumn = [&] {
    return p.labelStyle.Render(fit(Printable(f.label) + ":", labelCells));
  };
  // The note under the cursor row says what the row takes: read whole, over
  // a few lines, under the value (under the label of a toggle).
  const auto withNote = [&](std::string line) {
    std::vector<std::string> lines{std::move(line)};
    std::string note = here && f.remark ? f.remark(*this) : "";
    if (here && note.empty()) note = f.note();
    if (note.empty()) return lines;
    const int indent = f.kind == fieldBool ? kToggleIndent : labelCells + 3;
    for (const std::string& piece : wrap(Printable(note), width - indent - 1, kNoteLines)) {
      lines.push_back(std::string(indent, ' ') + p.dimStyle.Render(piece));
    }
    return lines;
  };

  switch (f.kind) {
    case fieldText:
    case fieldList:
    case fieldInt:
    case fieldBytes: {
      if (here && editing) return withNote(marker + labelColumn() + " " + input.View());
      int room = valueRoom;
      std::string hint;
      if (here && f.pick) {
        hint = fitCells(kPickHint, std::max(0, valueRoom - kMinValueCells));
        room = std::max(1, room - term::StringWidth(hint));
        hint = p.dimStyle.Render(hint);
      }
      const std::string value = f.text.empty()
                                    ? p.dimStyle.Render(fitLeft(f.placeholder, room))
                                    : p.boldStyle.Render(fitLeft(Printable(f.text), room));
      return withNote(marker + labelColumn() + " " + value + hint);
    }
    case fieldBool: {
      const std::string box =
          fitCells((f.on ? "[x] " : "[ ] ") + Printable(f.label), std::max(1, width - 3));
      return withNote(marker + (here ? p.selectedStyle.Render(box) : box));
    }
    case fieldChoice: {
      const std::string current = f.choice >= 0 && f.choice < static_cast<int>(f.choices.size())
                                      ? Printable(f.choices[f.choice])
                                      : "";
      return withNote(marker + labelColumn() + " ◂ " +
                      p.boldStyle.Render(fitCells(current, std::max(1, valueRoom - 4))) + " ▸");
    }
    case fieldInfo: {
      // Words explain and are read whole, wrapped; a single word (a key, a
      // path) is cut to end in "…", never broken across lines.
      const std::string text = Printable(f.text);
      const bool words = text.find(' ') != std::string::npos;
      if (f.label.empty()) {
        if (!words) return {"  " + p.dimStyle.Render(fit(text, std::max(1, width - 4)))};
        std::vector<std::string> lines;
        for (const std::string& piece : wrap(text, width - 4)) {
          lines.push_back("  " + p.dimStyle.Render(piece));
        }
        return lines;
      }
      if (!words) return {"  " + labelColumn() + " " + p.dimStyle.Render(fit(text, valueRoom))};
      std::vector<std::string> lines;
      for (const std::string& piece : wrap(text, valueRoom)) {
        lines.push_back((lines.empty() ? "  " + labelColumn() : std::string(labelCells + 2, ' ')) +
                        " " + p.dimStyle.Render(piece));
      }
      return lines;
    }
    case fieldSection:
      return {"  " + p.headingStyle.Render(fitCells(Printable(f.label), std::max(1, width - 3)))};
    case fieldButtons: {
      const std::string ok = (here && col == 0 ? p.buttonFocusStyle : p.buttonStyle).Render("OK");
      const std::string cancel =
          (here && col == 1 ? p.buttonFocusStyle : p.buttonStyle).Render("Cancel");
      return {"", marker + std::string(labelCells, ' ') + " " + ok + "  " + cancel};
    }
  }
  return {""};
}

std::string Editor::View() {
  const Palette& p = palette();
  if (labelW == 0) labelW = labelWidth();
  rowLine.assign(fields.size(), -1);
  const int h = listHeight();

  std::string out = titleBar(std::max(width, 20), Printable(title)) + "\n";
  int lines = 0;  // body lines written
  for (int i = offset; i < static_cast<int>(fields.size()) && lines < h; ++i) {
    const std::vector<std::string> drawn = rowLines(i);
    // The row's own line is the last of the buttons row (a blank comes first)
    // and the first of every other row.
    const int own = fields[i].kind == fieldButtons ? static_cast<int>(drawn.size()) - 1 : 0;
    if (lines + own < h) rowLine[i] = 1 + lines + own;
    if (fields[i].kind == fieldButtons) {
      okX0 = labelW + 3;
      okX1 = okX0 + term::StringWidth(p.buttonStyle.Render("OK"));
      cancelX0 = okX1 + 2;
      cancelX1 = cancelX0 + term::StringWidth(p.buttonStyle.Render("Cancel"));
    }
    for (size_t j = 0; j < drawn.size() && lines < h; ++j, ++lines) out += drawn[j] + "\n";
  }
  for (; lines < h; ++lines) out += "\n";
  // The message is read whole: the rows above give up lines to it.
  const std::vector<std::string> message = errorLines();
  for (const std::string& line : message) out += line + "\n";
  if (message.empty()) out += "\n";
  out += editing ? helpLineFit({"enter/tab", "keep", "esc", "revert", "ctrl+s", "OK"}, width)
                 : helpLineFit({"↑↓/tab", "move", "enter", "edit / toggle", "←→", "choice",
                                "ctrl+s", "OK", "esc", "cancel"},
                               width);
  return clamp(width, out);
}

}  // namespace corvane::ui
