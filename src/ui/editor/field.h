#pragma once
// One row of the field editor: its kind, label, value and checks, and the
// makers that build rows from values. The save continuation reads rows back
// by key through the editor's readers.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "term/msg.h"
#include "ui/forms/form.h"

namespace corvane::ui {

class Model;
class Editor;

enum FieldKind : int {
  fieldText = 0,     // free text
  fieldList = 1,     // comma-separated list
  fieldInt = 2,      // integer limit, -1 unlimited
  fieldBytes = 3,    // byte size with units
  fieldBool = 4,     // toggle
  fieldChoice = 5,   // one of a fixed list of texts
  fieldInfo = 6,     // read-only information
  fieldSection = 7,  // section heading
  fieldButtons = 8,  // the OK and Cancel row the editor appends
};

struct Field {
  std::string key;  // empty for headings, information and the buttons row
  FieldKind kind = fieldText;
  std::string label;
  std::string desc;
  std::string text;
  bool on = false;
  int choice = 0;
  std::vector<std::string> choices;
  std::string placeholder;
  Validator validate;
  /// Opens a picker that edits text; enter on the row asks the shell to run it.
  std::function<term::Cmd(Model&, Field&)> pick;
  /// A note from the text that replaces desc when not empty.
  std::function<std::string(const std::string&)> annotate;
  /// A note from the editor's rows, read by key, that replaces note() when
  /// not empty: what this row's value means given another row's.
  std::function<std::string(const Editor&)> remark;
  /// The row's check against the editor's other rows, read by key, run on OK
  /// once every row passed its own: the message, or none.
  std::function<std::optional<std::string>(const Editor&)> checkRows;

  /// Every kind but information rows and headings takes the cursor.
  bool focusable() const { return kind != fieldInfo && kind != fieldSection; }
  /// The note under the cursor row: annotate's text when not empty, else desc.
  std::string note() const;
  /// The row's check of a text: ParseLimit for integers, ParseBytes for sizes,
  /// then the validator; none when the text passes.
  std::optional<std::string> check(const std::string& text) const;
};

Field textField(const std::string& key, const std::string& label, const std::string& text,
                const std::string& desc, const std::string& placeholder, Validator validate = {});
Field listField(const std::string& key, const std::string& label,
                const std::vector<std::string>& items, const std::string& desc);
Field intField(const std::string& key, const std::string& label, int64_t value,
               const std::string& desc);
Field bytesField(const std::string& key, const std::string& label, int64_t value,
                 const std::string& desc);
Field boolField(const std::string& key, const std::string& label, bool on, const std::string& desc);
/// The selected choice is the last one equal to current ignoring case, else the first.
Field choiceField(const std::string& key, const std::string& label,
                  const std::vector<std::string>& choices, const std::string& current,
                  const std::string& desc);
Field infoField(const std::string& label, const std::string& text);
Field section(const std::string& title);

/// "-1" for any negative value, else the decimal digits.
std::string limitText(int64_t value);

/// Adds value to the row's list unless it is already an entry.
void appendField(Field& row, const std::string& value);
/// Removes every entry equal to value and rewrites the list joined by ", ".
void removeField(Field& row, const std::string& value);

}  // namespace corvane::ui
