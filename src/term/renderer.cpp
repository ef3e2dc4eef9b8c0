// Drawing a view: parsed into cells and written through ncurses, which
// compares with the screen and sends only the changes.
#include <curses.h>

#include "term/cells.h"
#include "term/draw.h"
#include "term/terminal.h"

namespace corvane::term {

namespace {

// Maps only the on/off flags of a cell's style to curses attributes. Colour reaches the cell
// separately, through the pair number passed to setcchar.
attr_t attributesOf(const CellStyle& s) {
  attr_t a = A_NORMAL;
  if (s.bold) a |= A_BOLD;
  if (s.dim) a |= A_DIM;
  if (s.italic) a |= A_ITALIC;
  if (s.underline) a |= A_UNDERLINE;
  if (s.blink) a |= A_BLINK;
  if (s.reverse) a |= A_REVERSE;
  return a;
}

}  // namespace

// With colour off, the count passed on is 0, so DrawView gives every cell pair 0.
void Terminal::Draw(const std::string& view) {
  DrawView(view, color_ ? colors_ : 0);
}

void DrawView(const std::string& view, int colors) {
  const bool color = colors > 0;
  const std::vector<std::vector<Cell>> lines = ParseCells(view);
  const int rows = LINES;
  const int cols = COLS;
  CellStyle lastStyle;
  int lastPair = 0;
  bool havePair = false;
  for (int y = 0; y < rows; ++y) {
    int x = 0;
    if (y < static_cast<int>(lines.size())) {
      for (const Cell& cell : lines[static_cast<size_t>(y)]) {
        // A cell that would cross the right edge ends the row there. A wide cell is never split,
        // and the cells after it are dropped.
        if (x + cell.width > cols) break;
        int pair = 0;
        if (color) {
          // A new pair is looked up only when fg or bg differs from the previous cell's. The
          // previous cell may be on an earlier row, so runs of one colour reuse it.
          if (!havePair || !(cell.style.fg == lastStyle.fg && cell.style.bg == lastStyle.bg)) {
            const int fg = TerminalColor(cell.style.fg, colors);
            const int bg = TerminalColor(cell.style.bg, colors);
            // When both colours resolve below 0, pair 0 is used and no pair is allocated.
            lastPair = (fg < 0 && bg < 0) ? 0 : alloc_pair(fg, bg);
            if (lastPair < 0) lastPair = 0;  // out of pairs: draw in the default colours
            lastStyle = cell.style;
            havePair = true;
          }
          pair = lastPair;
        }
        std::wstring text;
        for (char32_t r : CellRunes(cell.text, CCHARW_MAX)) text += static_cast<wchar_t>(r);
        cchar_t cc;
        setcchar(&cc, text.c_str(), attributesOf(cell.style), 0, &pair);
        mvadd_wch(y, x, &cc);
        x += cell.width;
      }
    }
    // ncurses keeps the last frame's contents, so the rest of each short or missing row is
    // cleared.
    if (x < cols) {
      attrset(A_NORMAL);
      move(y, x);
      clrtoeol();
    }
  }
  // doupdate compares with the screen and sends only the changed cells.
  wnoutrefresh(stdscr);
  doupdate();
}

}  // namespace corvane::term
