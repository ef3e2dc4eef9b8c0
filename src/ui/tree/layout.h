#pragma once
// The measures of the main screen: how header parts are packed into a line
// and how wide the tree table's columns are for a terminal width.

#include <string>
#include <string_view>
#include <vector>

namespace corvane::ui {

/// The parts joined in order while they fit in width cells (styling ignored);
/// the first part that does not fit ends the line.
std::string packLine(int width, const std::vector<std::string>& parts);

/// text as exactly n cells: padded with blanks, or cut to end in "…" (as fit
/// does, but a wide character counts two cells, so the columns stay aligned);
/// empty for n <= 0.
std::string fitWidth(std::string_view text, int n);

/// Column widths of the tree table, in characters; details may be 0 or less
/// (the cell is then empty).
struct Columns {
  int name = 0;
  int type = 9;
  int key = 0;
  int expires = 18;
  int details = 0;
};

/// The columns for a terminal width in cells.
Columns columnsFor(int width);

/// Lines of the main screen besides the tree's rows and the message's lines
/// past its first: title, header, heading, range, selection, help.
inline constexpr int kMainFixedLines = 13;
/// The tree rows the main screen keeps whatever the message takes.
inline constexpr int kMainMinRows = 3;

/// Lines of the screen without an operator above its message: title, store,
/// operators, their key help (two lines when narrow) and the blanks between.
inline constexpr int kNoOperatorLines = 8;

/// The three key help lines of the main screen for a terminal width.
std::vector<std::vector<std::string>> mainHelp(int width);

}  // namespace corvane::ui
