#pragma once
// The one-line filter input of the main screen and the picker. A preset text
// is "pristine": the first typed character replaces it instead of adding to it.

#include <string>
#include <string_view>

#include "term/msg.h"
#include "term/textinput.h"

namespace corvane::ui {

class EditLine {
 public:
  /// Most characters typing and pastes bring the line to; more is refused whole.
  static constexpr int kCharLimit = 8192;

  EditLine();

  /// Replaces the text, cursor at its end; pristine when the text is not empty.
  void Set(std::string_view text);
  /// Applies one key; true when the text changed.
  bool Update(const term::KeyMsg& key);
  /// The rendered line: a pristine text dimmed without a cursor, otherwise the
  /// text in the accent style with the cursor while focused.
  std::string View() const;

  std::string Value() const { return ti_.Value(); }
  bool Empty() const { return ti_.Value().empty(); }
  void Focus() { ti_.Focus(); }
  void Blur() { ti_.Blur(); }
  bool pristine() const { return pristine_; }

 private:
  term::TextInput ti_;
  bool pristine_ = false;
};

/// An edit line holding text with the cursor at its end, pristine when the
/// text is not empty.
EditLine newEditLine(std::string_view preset);

}  // namespace corvane::ui
