#pragma once
// Fitting texts into the cells they have, and the pieces every frame shares:
// title bar, help line, the cut to the screen width. Pure functions; widths in
// cells come from the terminal layer's one width function.

#include <string>
#include <string_view>
#include <vector>

#include "term/style.h"

namespace corvane::ui {

/// text as exactly n characters: padded with spaces, or cut to end in "…";
/// empty for n <= 0. Counts characters (grapheme clusters), not cells.
std::string fit(std::string_view text, int n);

/// text unchanged when it has at most n characters (grapheme clusters), else
/// "…" and its last n - 1 characters (a path keeps its end); empty for n <= 0.
std::string fitLeft(std::string_view text, int n);

/// text unchanged when it is at most n cells wide, else its longest leading
/// part that leaves room for "…", then "…"; empty for n <= 0.
std::string fitCells(std::string_view text, int n);

/// text broken into lines of at most n cells (n below 1 counts as 1): each
/// "\n" starts a line, a line breaks at its last space that fits, inside a
/// word only when the word is wider than n. At least one line; with maxLines
/// above 0 at most that many, the last cut to end in "…" when text goes on.
std::vector<std::string> wrap(std::string_view text, int n, int maxLines = 0);

/// text wrapped to n cells as wrap does, each line rendered in style, the
/// lines joined by "\n" (none after the last): words to be read whole.
std::string paragraph(const term::Style& style, std::string_view text, int n);

/// The error line, or else the status line, as lines of at most n cells: a
/// blank, then the text wrapped to n - 2 cells (at most maxLines, the last
/// ending in "…" when it goes on), in the error or the success style. No
/// lines when both are empty.
std::vector<std::string> messageLines(std::string_view err, std::string_view status, int n,
                                      int maxLines);

/// Every line of text cut to n cells; escape sequences kept, nothing padded.
std::string clamp(int n, std::string_view text);

/// A title bar n cells wide in the title style; empty when n < 4.
std::string titleBar(int n, std::string_view title);

/// Key, description, key, description ... as one styled help line; an odd last
/// element is ignored.
std::string helpLine(const std::vector<std::string>& pairs);

/// helpLine of the pairs that fit whole in n cells, in their order: the ways
/// out (an "esc" or "?" key, "quit", "OK") first, then the leading others; a
/// pair that does not fit is left out with the others after it, never cut.
std::string helpLineFit(const std::vector<std::string>& pairs, int n);

}  // namespace corvane::ui
