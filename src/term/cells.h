#pragma once
// A view parsed into screen cells: each grapheme cluster with the SGR state in
// effect where it stands. The renderer draws these through ncurses; parsing is
// pure so it is tested without a terminal.

#include <string>
#include <string_view>
#include <vector>

#include "term/color.h"

namespace corvane::term {

/// A colour as SGR selected it.
struct CellColor {
  enum class Kind { kDefault, kIndex, kRgb };
  Kind kind = Kind::kDefault;
  int index = 0;
  Rgb rgb;

  bool operator==(const CellColor&) const = default;
};

struct CellStyle {
  bool bold = false;
  bool dim = false;
  bool italic = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
  CellColor fg;
  CellColor bg;

  bool operator==(const CellStyle&) const = default;
};

/// One grapheme cluster and its width in cells (1 or 2; a zero-width cluster
/// at the start of a line is kept with width 0 only if nothing precedes it).
struct Cell {
  std::string text;
  int width = 1;
  CellStyle style;
};

/// The code points of a cell's cluster that one ncurses cell can hold: the
/// first and the zero-width ones after it (marks, variation selectors,
/// joiners), at most max, up to the next spacing character, without a joiner
/// at the end. ncurses keeps nothing past a spacing character, so emoji joined
/// by zero-width joiners are drawn as the first of them, not with a joiner
/// left to join whatever the next cell holds.
std::u32string CellRunes(std::string_view cluster, size_t max);

/// Applies the parameters of one SGR sequence ("1;38;5;12") to style.
void ApplySgr(std::string_view params, CellStyle& style);

/// The lines of view (split at "\n"; a final newline adds no line) as cells;
/// escape sequences other than SGR are dropped, SGR state runs across lines.
std::vector<std::vector<Cell>> ParseCells(std::string_view view);

/// The terminal colour number to draw c with on a terminal of `colors` colours:
/// -1 for the default; RGB taken as is (packed 0xRRGGBB) when colors >= 2^24,
/// otherwise the nearest of the 256 colours, or of the 8 basic ones when the
/// terminal has fewer than 256 (palette indices beyond them reduced the same
/// way); -1 as well when the terminal has no colours.
int TerminalColor(const CellColor& c, int colors);

}  // namespace corvane::term
