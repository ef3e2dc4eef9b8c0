/*
 * Implements a one-line editor that keeps its text as code points in value_, with the cursor pos_
 * counted in code points from 0 to the length. Every text entry, whether SetValue, typing or
 * paste, goes through sanitize. Typed and pasted text also goes through insert, which enforces
 * charLimit all or nothing and reports refusals through refused_. Update maps key names to cursor
 * moves and to deletions built on deleteBefore, deleteAfter and the word scanners. View renders a
 * window of the text sized to width that keeps the cursor visible.
 */
#include "term/textinput.h"

#include <algorithm>

#include "term/utf8.h"
#include "term/width.h"

namespace corvane::term {

namespace {

// A single line keeps no line breaks or controls: breaks and tabs become
// spaces, other control characters go.
std::u32string sanitize(std::u32string_view in) {
  // A CR directly before an LF is skipped, so CRLF becomes one space: "a\r\nb" gives "a b". C0
  // controls, DEL and the C1 range 0x80–0x9F are dropped.
  std::u32string out;
  for (size_t i = 0; i < in.size(); ++i) {
    const char32_t c = in[i];
    if (c == U'\r' && i + 1 < in.size() && in[i + 1] == U'\n') continue;
    if (c == U'\r' || c == U'\n' || c == U'\t') {
      out += U' ';
    } else if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) {
      out += c;
    }
  }
  return out;
}

bool isSpace(char32_t c) {
  // Only the ASCII space separates words; sanitize has already turned tabs and breaks into spaces.
  return c == U' ';
}

}  // namespace

std::string TextInput::Value() const {
  return FromRunes(value_);
}

void TextInput::SetValue(std::string_view value) {
  // No charLimit check here, so a value longer than the limit is kept whole.
  value_ = sanitize(ToRunes(value));
  pos_ = static_cast<int>(value_.size());
}

void TextInput::SetCursor(int pos) {
  pos_ = std::clamp(pos, 0, static_cast<int>(value_.size()));
}

void TextInput::CursorEnd() {
  SetCursor(static_cast<int>(value_.size()));
}

void TextInput::Reset() {
  value_.clear();
  pos_ = 0;
}

bool TextInput::insert(std::u32string_view text) {
  const std::u32string clean = sanitize(text);
  // A cut paste would pass for the whole of it, so what does not fit goes in
  // not at all.
  if (charLimit > 0 && clean.size() + value_.size() > static_cast<size_t>(charLimit)) {
    return false;
  }
  value_.insert(static_cast<size_t>(pos_), clean);
  pos_ += static_cast<int>(clean.size());
  return true;
}

void TextInput::deleteBefore(int n) {
  // n is clamped to the characters before the cursor; zero or a negative count changes nothing.
  n = std::min(n, pos_);
  if (n <= 0) return;
  value_.erase(static_cast<size_t>(pos_ - n), static_cast<size_t>(n));
  pos_ -= n;
}

void TextInput::deleteAfter(int n) {
  // n is clamped to the characters after the cursor, and the cursor stays where it is.
  n = std::min(n, static_cast<int>(value_.size()) - pos_);
  if (n <= 0) return;
  value_.erase(static_cast<size_t>(pos_), static_cast<size_t>(n));
}

int TextInput::wordLeft() const {
  // The scan skips spaces left, then the word. Example: in "foo bar" with the cursor at 7 it
  // returns 4; with "foo " and the cursor at 4 it returns 0.
  int i = pos_;
  while (i > 0 && isSpace(value_[i - 1])) --i;
  while (i > 0 && !isSpace(value_[i - 1])) --i;
  return i;
}

int TextInput::wordRight() const {
  const int n = static_cast<int>(value_.size());
  // This mirrors wordLeft: spaces are skipped, then the word, so the result lands just past the
  // word's end.
  int i = pos_;
  while (i < n && isSpace(value_[i])) ++i;
  while (i < n && !isSpace(value_[i])) ++i;
  return i;
}

Cmd TextInput::Update(const Msg& msg) {
  const KeyMsg* k = AsKey(msg);
  // An unfocused input or a non-key message leaves refused_ as the last focused update set it.
  if (!focused_ || k == nullptr) return nullptr;
  refused_ = false;
  if (k->paste) {
    // Pasted text is inserted whole whatever key the message names, so it never triggers editing
    // keys.
    refused_ = !insert(ToRunes(k->runes));
    return nullptr;
  }
  const std::string& key = k->key;
  // len is read before any edit and is used only by end and ctrl+k.
  const int len = static_cast<int>(value_.size());
  if (key == "left" || key == "ctrl+b") {
    SetCursor(pos_ - 1);
  } else if (key == "right" || key == "ctrl+f") {
    SetCursor(pos_ + 1);
  } else if (key == "home" || key == "ctrl+a") {
    SetCursor(0);
  } else if (key == "end" || key == "ctrl+e") {
    SetCursor(len);
  } else if (key == "backspace" || key == "ctrl+h") {
    deleteBefore(1);
  } else if (key == "delete" || key == "ctrl+d") {
    deleteAfter(1);
  } else if (key == "ctrl+u") {
    deleteBefore(pos_);
  } else if (key == "ctrl+k") {
    deleteAfter(len - pos_);
  } else if (key == "ctrl+w" || key == "alt+backspace") {
    // This deletes the word before the cursor together with any spaces between that word and the
    // cursor.
    deleteBefore(pos_ - wordLeft());
  } else if (key == "alt+d" || key == "alt+delete") {
    deleteAfter(wordRight() - pos_);
  } else if (key == "alt+b" || key == "ctrl+left" || key == "alt+left") {
    SetCursor(wordLeft());
  } else if (key == "alt+f" || key == "ctrl+right" || key == "alt+right") {
    SetCursor(wordRight());
  } else if (!k->runes.empty() && !k->alt) {
    refused_ = !insert(ToRunes(k->runes));
  }
  return nullptr;
}

std::string TextInput::View() const {
  std::string out = prompt.empty() ? std::string() : promptStyle.Render(prompt);
  if (value_.empty() && !placeholder.empty()) {
    const std::u32string ph = ToRunes(placeholder);
    // Unfocused, the whole placeholder shows; focused, its first character is drawn in the cursor
    // style. ToRunes yields at least one rune for a non-empty placeholder.
    if (!focused_) return out + placeholderStyle.Render(placeholder);
    return out + cursorStyle.Render(FromRune(ph[0])) +
           placeholderStyle.Render(FromRunes(std::u32string_view(ph).substr(1)));
  }
  // Show the window of the text that keeps the cursor (one cell past the end
  // when it stands there) within the width.
  const std::u32string_view all(value_);
  size_t start = 0;
  size_t end = all.size();
  if (width > 0) {
    // The window starts as far left as the cursor allows, walked back from
    // the cursor so that a long text costs one pass.
    int used = pos_ < static_cast<int>(all.size()) ? RuneWidth(all[pos_]) : 1;
    start = static_cast<size_t>(pos_);
    while (start > 0 && used + RuneWidth(all[start - 1]) <= width) used += RuneWidth(all[--start]);
    used = 0;
    end = start;
    while (end < all.size() && used + RuneWidth(all[end]) <= width) used += RuneWidth(all[end++]);
  }
  const auto p = static_cast<size_t>(pos_);
  out += textStyle.Render(FromRunes(all.substr(start, p - start)));
  // With the cursor inside the window, the character under it is shown. With the cursor past the
  // end, a focused input draws a reversed space and an unfocused one draws nothing.
  if (p < end) {
    const std::string at = FromRune(all[p]);
    out += focused_ ? cursorStyle.Render(at) : textStyle.Render(at);
    out += textStyle.Render(FromRunes(all.substr(p + 1, end - p - 1)));
  } else if (focused_) {
    out += cursorStyle.Render(" ");
  }
  return out;
}

}  // namespace corvane::term
