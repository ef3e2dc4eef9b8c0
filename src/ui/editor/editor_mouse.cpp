// The field editor's mouse: the wheel moves, a press picks a row, toggles,
// cycles a choice, presses a button, or starts editing the cursor row.
#include "ui/editor/editor.h"

namespace corvane::ui {

int Editor::Mouse(const term::MouseMsg& m) {
  if (m.action != term::MouseAction::kPress) return editStay;
  if (m.button == term::MouseButton::kWheelUp || m.button == term::MouseButton::kWheelDown) {
    if (editing) return editStay;
    move(m.button == term::MouseButton::kWheelUp ? -1 : +1);
    scroll();
    return editStay;
  }
  if (m.button != term::MouseButton::kLeft) return editStay;
  int hit = -1;
  for (size_t i = 0; i < fields.size() && i < rowLine.size(); ++i) {
    if (fields[i].focusable() && rowLine[i] == m.y) {
      hit = static_cast<int>(i);
      break;
    }
  }
  if (hit < 0) return editStay;
  if (editing) {
    if (hit == cursor) return editStay;
    if (auto bad = commitEdit()) {
      errMsg = *bad;
      return editStay;
    }
  }
  errMsg.clear();
  switch (fields[hit].kind) {
    case fieldBool:
    case fieldChoice:
      cursor = hit;
      return activate(true);
    case fieldButtons:
      cursor = hit;
      if (m.x >= okX0 && m.x < okX1) {
        col = 0;
        return confirm();
      }
      if (m.x >= cancelX0 && m.x < cancelX1) {
        col = 1;
        return editCancel;
      }
      return editStay;
    default:
      if (hit == cursor) return activate(true);
      cursor = hit;
      scroll();
      return editStay;
  }
}

}  // namespace corvane::ui
