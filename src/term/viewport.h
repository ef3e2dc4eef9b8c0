#pragma once
// A scrolling text viewport as a plain value: content lines seen through a
// window of width x height cells, scrolled vertically and sideways by keys and
// the mouse wheel. Sideways scrolling counts cells and keeps escape sequences.

#include <string>
#include <string_view>
#include <vector>

#include "term/msg.h"

namespace corvane::term {

class Viewport {
 public:
  Viewport() = default;
  Viewport(int width, int height) : width(width), height(height) {}

  /// Size of the window in cells and lines.
  int width = 0;
  int height = 0;
  /// Columns moved by left/right; 0 turns sideways scrolling off.
  int horizontalStep = 1;
  /// Lines moved by one wheel notch.
  int wheelDelta = 3;
  /// Whether the wheel scrolls (mouse messages are ignored otherwise).
  bool mouseWheelEnabled = true;

  /// Sets width and height and pulls the offsets back within the content (setting
  /// the fields directly leaves that to the next scroll).
  void SetSize(int newWidth, int newHeight);

  /// Replaces the content (split at newlines); offsets are kept within range.
  void SetContent(std::string_view content);
  const std::vector<std::string>& Lines() const { return lines_; }
  int TotalLineCount() const { return static_cast<int>(lines_.size()); }

  int YOffset() const { return yOffset_; }
  int XOffset() const { return xOffset_; }
  /// Sets the offsets, clamped to the content (last line no higher than the
  /// bottom; widest line's end no further left than the right edge).
  void SetYOffset(int y);
  void SetXOffset(int x);
  void GotoTop() { SetYOffset(0); }
  void GotoBottom();
  bool AtTop() const { return yOffset_ <= 0; }
  bool AtBottom() const;
  void LineUp(int n) { SetYOffset(yOffset_ - n); }
  void LineDown(int n) { SetYOffset(yOffset_ + n); }
  void ScrollLeft(int n) { SetXOffset(xOffset_ - n); }
  void ScrollRight(int n) { SetXOffset(xOffset_ + n); }

  /// Keys: up/k, down/j, pgup/b, pgdown/f/space, ctrl+u/u and ctrl+d/d (half
  /// page), home/g, end/G, left/h and right/l (by horizontalStep); the wheel by
  /// wheelDelta. Returns no command (kept for symmetry).
  Cmd Update(const Msg& msg);

  /// Exactly height lines (empty lines below the content), each the visible part
  /// of its content line, at most width cells.
  std::string View() const;

 private:
  int maxYOffset() const;
  int maxXOffset() const;

  std::vector<std::string> lines_;
  int longest_ = 0;
  int yOffset_ = 0;
  int xOffset_ = 0;
};

}  // namespace corvane::term
