/*
 * Keeps content split into lines along with the widest line's cell width (longest_), and shows
 * them through a width by height window. Every scroll, resize and content change goes through
 * SetYOffset and SetXOffset, which clamp against maxYOffset and maxXOffset. View cuts each visible
 * line with Skip and Cut, so escape sequences survive sideways scrolling.
 */
#include "term/viewport.h"

#include <algorithm>

#include "term/width.h"

namespace corvane::term {

void Viewport::SetContent(std::string_view content) {
  lines_.clear();
  longest_ = 0;
  size_t start = 0;
  while (true) {
    // Each newline ends a line, so "a\nb\n" gives three lines, the last empty, and empty content
    // gives one empty line.
    const size_t nl = content.find('\n', start);
    std::string line(content.substr(start, nl == std::string_view::npos ? nl : nl - start));
    longest_ = std::max(longest_, StringWidth(line));
    lines_.push_back(std::move(line));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  // The new content may be shorter or narrower, so the old offsets are clamped again.
  SetYOffset(yOffset_);
  SetXOffset(xOffset_);
}

void Viewport::SetSize(int newWidth, int newHeight) {
  width = newWidth;
  height = newHeight;
  SetYOffset(yOffset_);
  SetXOffset(xOffset_);
}

int Viewport::maxYOffset() const {
  // Example: 10 lines and a height of 4 give at most 6, putting the last line on the bottom row. A
  // negative height counts as 0.
  return std::max(0, TotalLineCount() - std::max(height, 0));
}

int Viewport::maxXOffset() const {
  return std::max(0, longest_ - std::max(width, 0));
}

void Viewport::SetYOffset(int y) {
  yOffset_ = std::clamp(y, 0, maxYOffset());
}

void Viewport::SetXOffset(int x) {
  xOffset_ = std::clamp(x, 0, maxXOffset());
}

void Viewport::GotoBottom() {
  SetYOffset(maxYOffset());
}

bool Viewport::AtBottom() const {
  return yOffset_ >= maxYOffset();
}

Cmd Viewport::Update(const Msg& msg) {
  if (const MouseMsg* m = AsMouse(msg)) {
    // Only presses scroll; releases and motion are ignored.
    if (!mouseWheelEnabled || m->action != MouseAction::kPress) return nullptr;
    if (m->button == MouseButton::kWheelUp) LineUp(wheelDelta);
    if (m->button == MouseButton::kWheelDown) LineDown(wheelDelta);
    if (m->button == MouseButton::kWheelLeft) ScrollLeft(horizontalStep);
    if (m->button == MouseButton::kWheelRight) ScrollRight(horizontalStep);
    return nullptr;
  }
  const KeyMsg* k = AsKey(msg);
  if (k == nullptr) return nullptr;
  const std::string& key = k->key;
  // Both steps are at least 1, so paging still moves with a height of 0 or 1.
  const int page = std::max(1, height);
  const int half = std::max(1, height / 2);
  if (key == "up" || key == "k") {
    LineUp(1);
  } else if (key == "down" || key == "j") {
    LineDown(1);
  } else if (key == "pgup" || key == "b") {
    LineUp(page);
  } else if (key == "pgdown" || key == "f" || key == " ") {
    LineDown(page);
  } else if (key == "ctrl+u" || key == "u") {
    LineUp(half);
  } else if (key == "ctrl+d" || key == "d") {
    LineDown(half);
  } else if (key == "home" || key == "g") {
    GotoTop();
  } else if (key == "end" || key == "G") {
    GotoBottom();
  } else if (key == "left" || key == "h") {
    ScrollLeft(horizontalStep);
  } else if (key == "right" || key == "l") {
    ScrollRight(horizontalStep);
  }
  return nullptr;
}

std::string Viewport::View() const {
  std::string out;
  // The output has height rows joined by newlines, with no trailing newline; a height of 0 or less
  // gives an empty string.
  for (int row = 0; row < height; ++row) {
    if (row > 0) out += '\n';
    const int i = yOffset_ + row;
    if (i >= TotalLineCount()) continue;
    const std::string& line = lines_[static_cast<size_t>(i)];
    const std::string shifted = xOffset_ > 0 ? Skip(line, xOffset_) : line;
    // Cut runs only on lines wider than the window, so a line that fits keeps all its trailing
    // escapes.
    out += StringWidth(shifted) > width ? Cut(shifted, width) : shifted;
  }
  return out;
}

}  // namespace corvane::term
