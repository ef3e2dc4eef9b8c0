/*
 * Holds the field editor's state and its keyboard handling: building the editor with its buttons
 * row, reading rows by key, moving and scrolling the cursor, editing one row in the shared text
 * input, and checking rows on OK. Update sends a key to updateBrowsing or updateEditing and then
 * scrolls, so the cursor row stays drawn when the error's height changes. startEdit loads a row's
 * text into input and records it in opened; commitEdit checks and stores the text, then runs
 * committed. confirm runs every row's own check, then each row's checkRows, then the editor-wide
 * check, and refuse puts the cursor on the row to blame.
 */
#include "ui/editor/editor.h"

#include <algorithm>

#include "base/printable.h"
#include "nsc/claims.h"
#include "term/utf8.h"
#include "ui/styles/fit.h"

namespace corvane::ui {

namespace {

// Returns "" when only blanks are left; " a b\n" gives "a b".
std::string trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// A static row so that get can return a reference for a missing key.
const Field& emptyField() {
  static const Field f;
  return f;
}

}  // namespace

Editor newEditor(const std::string& title, std::vector<Field> fields, int width, int height) {
  Editor e;
  e.title = title;
  e.fields = std::move(fields);
  Field buttons;
  buttons.kind = fieldButtons;
  // The buttons row goes last: firstFocusableRow's fallback and G/end rely on it.
  e.fields.push_back(std::move(buttons));
  e.width = width;
  e.height = height;
  e.cursor = e.firstFocusableRow();
  // One entry per row, buttons included; -1 until View records where each row was drawn.
  e.rowLine.assign(e.fields.size(), -1);
  return e;
}

int Editor::firstFocusableRow() const {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].focusable()) return static_cast<int>(i);
  }
  return static_cast<int>(fields.size()) - 1;
}

const Field& Editor::get(const std::string& key) const {
  for (const Field& f : fields) {
    if (f.key == key) return f;
  }
  return emptyField();
}

std::string Editor::str(const std::string& key) const {
  return trim(get(key).text);
}

std::vector<std::string> Editor::list(const std::string& key) const {
  return nsc::SplitList(get(key).text);
}

Expected<int64_t> Editor::int64(const std::string& key) const {
  return nsc::ParseLimit(get(key).text);
}

Expected<int64_t> Editor::bytes(const std::string& key) const {
  return nsc::ParseBytes(get(key).text);
}

bool Editor::on(const std::string& key) const {
  return get(key).on;
}

std::string Editor::choice(const std::string& key) const {
  const Field& f = get(key);
  // An index outside the choices gives "" rather than reading past the list.
  if (f.choice < 0 || f.choice >= static_cast<int>(f.choices.size())) return "";
  return f.choices[f.choice];
}

void Editor::setSize(int w, int h) {
  width = w;
  height = h;
  if (editing) input.width = inputWidth();
  scroll();
}

int Editor::inputWidth() const {
  // Width 80 with a 22-cell label column gives 53 cells; never below 12.
  return std::max(12, width - (labelW != 0 ? labelW : labelWidth()) - 5);
}

int Editor::labelWidth() const {
  // A 40-rune label asks for 41 cells and is cut to 34.
  int w = 22;
  for (const Field& f : fields) {
    if (f.kind == fieldSection || f.kind == fieldButtons) continue;
    w = std::max(w, term::RuneCount(f.label) + 1);
  }
  return std::min(w, 34);
}

std::vector<std::string> Editor::errorLines() const {
  // All the rows can give up: a refusal naming several values is read whole.
  const int room = height - 5 + 1 - kMinRows;
  return messageLines(base::Printable(errMsg), "", width, std::max(2, room));
}

int Editor::listHeight() const {
  const int message = static_cast<int>(errorLines().size());
  return std::max(kMinRows, height - 5 - std::max(message - 1, 0));
}

void Editor::move(int d) {
  // Skips rows that take no cursor; with none further in that direction the cursor stays.
  for (int i = cursor + d; i >= 0 && i < static_cast<int>(fields.size()); i += d) {
    if (fields[i].focusable()) {
      cursor = i;
      return;
    }
  }
}

void Editor::scroll() {
  int top = cursor;
  // A section heading right above the cursor row is kept in view with it.
  if (cursor > 0 && fields[cursor - 1].kind == fieldSection) top = cursor - 1;
  if (offset > top) offset = top;
  if (offset < 0) offset = 0;
  // Rows can take more than one line: drop rows above until the cursor row,
  // with its note, is drawn whole.
  int used = 0;
  for (int i = offset; i <= cursor; ++i) used += static_cast<int>(rowLines(i).size());
  // Never drops past the cursor's top row, even when the cursor row alone overflows.
  while (offset < top && used > listHeight()) {
    used -= static_cast<int>(rowLines(offset).size());
    ++offset;
  }
}

void Editor::startEdit() {
  // The label column is fixed at the first edit so the input's width does not shift.
  if (labelW == 0) labelW = labelWidth();
  Field& f = row();
  editing = true;
  input.SetValue(f.text);
  // List rows may hold a much longer text than other rows.
  input.charLimit = f.kind == fieldList ? kListCharLimit : kCharLimit;
  opened = input.Value();
  input.placeholder = f.placeholder;
  input.width = inputWidth();
  input.CursorEnd();
  input.Focus();
}

std::optional<std::string> Editor::commitEdit() {
  // A row opened and left as it was keeps its text exactly, even where the
  // input cleaned it (a control character, blanks around it).
  const std::string value = input.Value() == opened ? row().text : trim(input.Value());
  // On refusal the editor stays editing and the row keeps its old text.
  if (auto bad = row().check(value)) return bad;
  row().text = value;
  editing = false;
  input.Blur();
  errMsg.clear();
  // Runs after the text is stored and the error cleared, so it sees the new value.
  if (committed) committed(*this);
  return std::nullopt;
}

int Editor::refuse(size_t row, const std::string& message) {
  cursor = static_cast<int>(row);
  errMsg = fields[row].label + ": " + message;
  scroll();
  return editStay;
}

int Editor::confirm() {
  // Rows are checked in order; the first refusal moves the cursor there and ends confirm.
  for (size_t i = 0; i < fields.size(); ++i) {
    if (auto bad = fields[i].check(fields[i].text)) {
      return refuse(i, *bad);
    }
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!fields[i].checkRows) continue;
    if (auto bad = fields[i].checkRows(*this)) return refuse(i, *bad);
  }
  if (check) {
    if (auto bad = check(*this)) {
      for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].key == bad->first) return refuse(i, bad->second);
      }
      // The blamed key matches no row: the message shows with the cursor where it was.
      errMsg = bad->second;
      return editStay;
    }
  }
  return editOK;
}

int Editor::activate(bool enter) {
  Field& f = row();
  if (f.pick && enter) return editPick;
  switch (f.kind) {
    case fieldBool:
      f.on = !f.on;
      return editStay;
    case fieldChoice:
      horizontal(+1);
      return editStay;
    case fieldButtons:
      return col == 0 ? confirm() : editCancel;
    case fieldInfo:
    case fieldSection:
      return editStay;
    default:
      startEdit();
      return editStay;
  }
}

void Editor::horizontal(int d) {
  Field& f = row();
  switch (f.kind) {
    case fieldBool:
      f.on = !f.on;
      break;
    case fieldChoice: {
      const int n = static_cast<int>(f.choices.size());
      // Wraps both ways: choice 0, d -1, three choices gives ((-1 % 3) + 3) % 3 = 2.
      if (n > 0) f.choice = ((f.choice + d) % n + n) % n;
      break;
    }
    case fieldButtons:
      col = d < 0 ? 0 : 1;
      break;
    case fieldText:
    case fieldList:
    case fieldInt:
    case fieldBytes:
      // Right opens a text row for editing; left leaves it alone.
      if (d > 0) startEdit();
      break;
    default:
      break;
  }
}

int Editor::Update(const term::Msg& msg) {
  if (const term::MouseMsg* m = term::AsMouse(msg)) return Mouse(*m);
  const term::KeyMsg* k = term::AsKey(msg);
  if (k == nullptr) return editStay;
  const int outcome = editing ? updateEditing(*k) : updateBrowsing(*k);
  scroll();  // a longer message takes rows: the cursor row stays in view
  return outcome;
}

int Editor::updateBrowsing(const term::KeyMsg& k) {
  // Any key while browsing clears the error, so it is seen until the next key.
  errMsg.clear();
  const std::string& key = k.key;
  int outcome = editStay;
  if (key == "j" || key == "down" || key == "tab") {
    move(+1);
  } else if (key == "k" || key == "up" || key == "shift+tab") {
    move(-1);
  } else if (key == "g" || key == "home") {
    cursor = firstFocusableRow();
  } else if (key == "G" || key == "end") {
    // End goes to the buttons row, the last one.
    cursor = static_cast<int>(fields.size()) - 1;
  } else if (key == "pgdown") {
    // A page is eight moves to focusable rows, not eight lines.
    for (int i = 0; i < 8; ++i) move(+1);
  } else if (key == "pgup") {
    for (int i = 0; i < 8; ++i) move(-1);
  } else if (key == "enter") {
    return activate(true);
  } else if (key == " ") {
    return activate(false);
  } else if (key == "l" || key == "right") {
    horizontal(+1);
  } else if (key == "h" || key == "left") {
    horizontal(-1);
  } else if (key == "e") {
    // e opens a pick row for typing instead of picking.
    if (row().pick) startEdit();
  } else if (key == "ctrl+s" || key == "f10") {
    return confirm();
  } else if (key == "q" || key == "esc") {
    return editCancel;
  }
  scroll();
  return outcome;
}

int Editor::updateEditing(const term::KeyMsg& k) {
  const std::string& key = k.key;
  if (key == "esc") {
    editing = false;
    input.Blur();
    errMsg.clear();
    return editStay;
  }
  if (key == "ctrl+s" || key == "f10") {
    // Saving while editing stores the typed text first; a refused text keeps the editor open.
    if (auto bad = commitEdit()) {
      errMsg = *bad;
      return editStay;
    }
    return confirm();
  }
  int d = 0;
  if (key == "tab" || key == "down") d = +1;
  if (key == "up" || key == "shift+tab") d = -1;
  if (key == "enter" || d != 0) {
    // The cursor moves only once the text is stored, so a refused value stays in front of the
    // user.
    if (auto bad = commitEdit()) {
      errMsg = *bad;
    } else if (d != 0) {
      move(d);
    }
    scroll();
    return editStay;
  }
  input.Update(term::Msg{k});
  // The too-long message is cleared only when it is the current error, so other messages survive
  // typing.
  const std::string tooLong = overLimitMessage(input.charLimit);
  if (input.Refused()) {
    errMsg = tooLong;
  } else if (errMsg == tooLong) {
    errMsg.clear();
  }
  return editStay;
}

}  // namespace corvane::ui
