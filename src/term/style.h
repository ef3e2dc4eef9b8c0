#pragma once
// Text styles as values: build one with the chained setters (each returns a
// changed copy) and Render text with it into lines with SGR escape sequences.
// Rendering is pure: the background (light or dark) is an argument or the
// cached HasDarkBackground().

#include <string>
#include <string_view>

#include "term/color.h"

namespace corvane::term {

class Style {
 public:
  [[nodiscard]] Style Bold(bool on = true) const;
  [[nodiscard]] Style Underline(bool on = true) const;
  [[nodiscard]] Style Reverse(bool on = true) const;
  /// Foreground colour; a single colour serves both backgrounds.
  [[nodiscard]] Style Foreground(AdaptiveColor c) const;
  [[nodiscard]] Style Foreground(std::string_view c) const;
  [[nodiscard]] Style Background(AdaptiveColor c) const;
  [[nodiscard]] Style Background(std::string_view c) const;
  /// Padding in cells: rows above and below, columns left and right.
  [[nodiscard]] Style Padding(int vertical, int horizontal) const;
  [[nodiscard]] Style Padding(int top, int right, int bottom, int left) const;
  /// Fixed width in cells of the block, padding included, border excluded: shorter
  /// lines are filled with spaces, longer ones wrapped (at a space where possible).
  /// 0 means none.
  [[nodiscard]] Style Width(int cells) const;
  /// Maximum width in cells of every rendered line, border included: longer lines
  /// are cut (escape sequences kept). 0 means none.
  [[nodiscard]] Style MaxWidth(int cells) const;
  /// Rounded border ╭─╮│╰╯ around the block.
  [[nodiscard]] Style Border(bool on = true) const;
  [[nodiscard]] Style BorderForeground(AdaptiveColor c) const;

  /// text styled line by line (each line opens its SGR and ends with a reset);
  /// a style without attributes or colours adds no escape sequences. Without a
  /// fixed width or border, lines keep their own widths.
  std::string Render(std::string_view text) const;
  /// As Render, choosing colour pairs for the given background.
  std::string Render(std::string_view text, bool darkBackground) const;

  bool bold() const { return bold_; }
  bool underline() const { return underline_; }
  int width() const { return width_; }
  int maxWidth() const { return maxWidth_; }

 private:
  // Recomputes the escape sequences below after an attribute or colour changed.
  void refresh();

  bool bold_ = false;
  bool underline_ = false;
  bool reverse_ = false;
  AdaptiveColor fg_;
  AdaptiveColor bg_;
  int padTop_ = 0, padRight_ = 0, padBottom_ = 0, padLeft_ = 0;
  int width_ = 0;
  int maxWidth_ = 0;
  bool border_ = false;
  AdaptiveColor borderFg_;
  // The SGR sequences of text and of padding, for a light [0] and a dark [1]
  // background: made once per style, since a screen renders thousands of pieces.
  std::string textSgr_[2];
  std::string spaceSgr_[2];
};

}  // namespace corvane::term
