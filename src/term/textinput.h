#pragma once
// A one-line text input as a plain value: text, cursor, focus, character limit,
// prompt and placeholder, edited by key messages (typing, paste, the usual
// editing keys). No terminal is needed to use or test it.

#include <string>

#include "term/msg.h"
#include "term/style.h"

namespace corvane::term {

class TextInput {
 public:
  /// Shown before the text (in promptStyle); empty by default.
  std::string prompt;
  /// Shown in placeholderStyle while the text is empty.
  std::string placeholder;
  /// Maximum number of characters; 0 for no limit. Typing or a paste that would
  /// pass it is refused whole (see Refused); SetValue never cuts.
  int charLimit = 0;
  /// Cells the text may take in View; a longer text scrolls to keep the cursor
  /// in sight. 0 shows the whole text.
  int width = 0;
  Style promptStyle;
  Style textStyle;
  Style placeholderStyle;
  /// Style of the character under the cursor (reverse video by default).
  Style cursorStyle = Style().Reverse();

  /// The text, in UTF-8.
  std::string Value() const;
  /// Replaces the text (newlines and controls made spaces or dropped, never
  /// cut, even past the character limit) and puts the cursor at its end.
  void SetValue(std::string_view value);
  /// Cursor position in characters, 0 .. length.
  int Position() const { return pos_; }
  /// Moves the cursor, clamped to 0 .. length.
  void SetCursor(int pos);
  void CursorStart() { SetCursor(0); }
  void CursorEnd();
  /// Empties the text and puts the cursor at 0.
  void Reset();

  void Focus() { focused_ = true; }
  void Blur() { focused_ = false; }
  bool Focused() const { return focused_; }

  /// Applies a key message while focused (others are ignored): typed characters
  /// and pastes are inserted, editing keys move or delete:
  /// left/ctrl+b, right/ctrl+f, home/ctrl+a, end/ctrl+e, backspace/ctrl+h,
  /// delete/ctrl+d, ctrl+u (to start), ctrl+k (to end), ctrl+w/alt+backspace
  /// (word before), alt+d/alt+delete (word after), alt+b/ctrl+left (word left),
  /// alt+f/ctrl+right (word right). Returns no command (kept for symmetry).
  Cmd Update(const Msg& msg);

  /// True when the last Update refused typed or pasted text because it would
  /// have passed the character limit; the text was left as it was.
  bool Refused() const { return refused_; }

  /// Prompt and text, the cursor drawn while focused; the placeholder when empty.
  std::string View() const;

 private:
  /// Inserts text at the cursor; false, inserting nothing, when it would pass
  /// the character limit.
  bool insert(std::u32string_view text);
  void deleteBefore(int n);
  void deleteAfter(int n);
  int wordLeft() const;
  int wordRight() const;

  std::u32string value_;
  int pos_ = 0;
  bool focused_ = false;
  bool refused_ = false;
};

}  // namespace corvane::term
