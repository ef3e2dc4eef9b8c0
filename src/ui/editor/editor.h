#pragma once
// The field editor: every change with more than one value is entered here.
// Rows are shown as a vertical form; the user moves, edits texts in place,
// toggles and cycles choices, and confirms. The editor only reports an
// outcome; the Model runs the save continuation, which reads rows by key.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "term/msg.h"
#include "term/textinput.h"
#include "ui/editor/field.h"

namespace corvane::ui {

/// Outcomes of Editor::Update and Editor::Mouse.
enum EditOutcome : int { editStay = 0, editOK = 1, editCancel = 2, editPick = 3 };

class Editor {
 public:
  /// Most characters typed into a row; a longer loaded value still opens whole.
  static constexpr int kCharLimit = 4096;
  /// Most characters of a list row: the largest JWT a server takes by default
  /// (its max_payload, the limit of a pushed account JWT) holds no more.
  static constexpr int kListCharLimit = 1 << 20;
  /// The rows shown whatever the error line takes.
  static constexpr int kMinRows = 4;

  std::string title;
  std::vector<Field> fields;  // the last row is always the buttons row
  int cursor = 0;
  int col = 0;  // focused button on the buttons row: 0 OK, 1 Cancel
  bool editing = false;
  term::TextInput input;
  int width = 0;
  int height = 0;
  int offset = 0;
  std::string errMsg;
  int labelW = 0;            // label column in cells; 0 until the first draw
  std::vector<int> rowLine;  // screen line of each row as last drawn, -1 if not drawn
  /// A check over several rows, run on OK once every row passed its own: the
  /// key of the row to blame and the message, or none. The editor stays open.
  std::function<std::optional<std::pair<std::string, std::string>>(const Editor&)> check;
  /// Runs after a typed text was stored in its row, so that another row can
  /// follow it; may change other rows' texts.
  std::function<void(Editor&)> committed;
  int okX0 = 0, okX1 = 0, cancelX0 = 0, cancelX1 = 0;  // button columns as last drawn
  std::string opened;  // the input's text when the row was opened for editing

  /// The first row with this key; an empty row when none has it.
  const Field& get(const std::string& key) const;
  /// The row's text trimmed; "" for a missing key.
  std::string str(const std::string& key) const;
  /// SplitList of the row's text.
  std::vector<std::string> list(const std::string& key) const;
  /// ParseLimit of the row's text.
  Expected<int64_t> int64(const std::string& key) const;
  /// ParseBytes of the row's text.
  Expected<int64_t> bytes(const std::string& key) const;
  /// The toggle; false for a missing key.
  bool on(const std::string& key) const;
  /// The selected choice's text; "" for a missing key or a row without choices.
  std::string choice(const std::string& key) const;
  /// The row under the cursor.
  Field& row() { return fields[cursor]; }

  /// Handles a key (browsing or editing); other messages give editStay.
  int Update(const term::Msg& msg);
  /// Handles a mouse event in screen coordinates (line 0 is the title bar).
  int Mouse(const term::MouseMsg& mouse);
  /// The whole screen; records where rows and buttons were drawn.
  std::string View();
  /// The lines row i takes as drawn now: more than one for a wrapped
  /// information row, the cursor row's note, or the blank before the buttons.
  std::vector<std::string> rowLines(int i) const;
  /// Stores the terminal size in cells and lines and lays the rows, and the
  /// text being edited, out for it.
  void setSize(int width, int height);

  /// Label column width: 22 to 34 cells, from the longest label.
  int labelWidth() const;
  /// The error line wrapped to the width, at most as many lines as the rows
  /// can give up while kMinRows stay (2 on a tiny terminal); none without an error.
  std::vector<std::string> errorLines() const;
  /// Rows of the body: height - 5 less the error's lines past the first, at least 4.
  int listHeight() const;
  /// The first row that takes the cursor; the buttons row when no other does.
  int firstFocusableRow() const;

 private:
  void move(int d);
  void scroll();
  int inputWidth() const;
  void startEdit();
  std::optional<std::string> commitEdit();
  int confirm();
  int refuse(size_t row, const std::string& message);
  int activate(bool enter);
  void horizontal(int d);
  int updateEditing(const term::KeyMsg& key);
  int updateBrowsing(const term::KeyMsg& key);
};

/// An editor over fields with the buttons row appended and the cursor on the
/// first row that takes it.
Editor newEditor(const std::string& title, std::vector<Field> fields, int width, int height);

}  // namespace corvane::ui
