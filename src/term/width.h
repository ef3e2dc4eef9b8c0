#pragma once
// Display width and cutting of styled text. Widths count terminal cells (wide
// CJK characters 2, combining marks 0, a grapheme cluster as one character) and
// skip escape sequences, which cutting keeps so styles stay intact.

#include <string>
#include <string_view>
#include <vector>

namespace corvane::term {

/// Width in cells of the widest line of s; escape sequences count 0.
int StringWidth(std::string_view s);

/// The first `cells` cells of the single line s, escape sequences kept; a wide
/// character that would straddle the edge is left out. When the cut falls inside
/// styled text, a reset ("\x1b[0m") closes the result.
std::string Cut(std::string_view s, int cells);

/// s without its first `cells` cells, every escape sequence kept (so the styles
/// in effect still apply); the cut-off right half of a wide character becomes a
/// space. Used to scroll styled text sideways.
std::string Skip(std::string_view s, int cells);

/// s unchanged when it fits in `cells`; otherwise cut so that the tail ("…" by
/// default) fits after it, ending in the tail; the tail alone when nothing else fits.
std::string Truncate(std::string_view s, int cells, std::string_view tail = "…");

/// The single line s broken into lines of at most `cells` cells, at the last
/// space that fits (the space is dropped), inside a word only when it is wider
/// than that; escape sequences stay where they were. At least one line.
std::vector<std::string> Wrap(std::string_view s, int cells);

/// Every line of s cut to `cells` cells with Cut; shorter lines stay as they are.
std::string CutLines(std::string_view s, int cells);

/// s with every escape sequence removed.
std::string StripEscapes(std::string_view s);

/// Width in cells of one code point: 2 for wide, 0 for combining and controls, else 1.
int RuneWidth(char32_t r);

/// One grapheme cluster: what a reader takes for one character (a letter with
/// its marks, emoji joined by zero-width joiners), and its width in cells.
struct Grapheme {
  std::string_view text;
  int width = 0;
};

/// The grapheme clusters of s in order, escape sequences left out; every
/// measure and cut by characters goes through these, so none splits a cluster.
std::vector<Grapheme> Graphemes(std::string_view s);

}  // namespace corvane::term
