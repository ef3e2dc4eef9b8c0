#include "ui/editline/editline.h"

#include "ui/styles/palette.h"

namespace corvane::ui {

EditLine::EditLine() {
  ti_.charLimit = kCharLimit;
  ti_.textStyle = palette().accentStyle;
}

void EditLine::Set(std::string_view text) {
  ti_.SetValue(text);
  ti_.CursorEnd();
  pristine_ = !ti_.Value().empty();
}

bool EditLine::Update(const term::KeyMsg& key) {
  const std::string before = ti_.Value();
  if (pristine_) {
    // Typing (or pasting) over a preset text replaces it; any other key keeps it.
    if (!key.runes.empty() && !key.alt) ti_.Reset();
    pristine_ = false;
  }
  ti_.Update(term::Msg{key});
  return ti_.Value() != before;
}

std::string EditLine::View() const {
  if (pristine_) return palette().dimStyle.Render(ti_.Value());
  return ti_.View();
}

EditLine newEditLine(std::string_view preset) {
  EditLine line;
  line.Set(preset);
  return line;
}

}  // namespace corvane::ui
