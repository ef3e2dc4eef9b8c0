// Fitting texts into cells and the shared frame pieces.
#include "ui/styles/fit.h"

#include <gtest/gtest.h>

#include "term/width.h"
#include "ui/styles/palette.h"

namespace corvane::ui {
namespace {

using term::StringWidth;
using term::StripEscapes;

// fit counts characters that are drawn as one, not bytes. A cut keeps n - 1 of them and adds an
// ellipsis: "abcdef" at 4 is "abc" + "…". An n of 0 or below gives an empty string. A joined emoji
// or a letter with its mark counts once, so "a" + family + "b" is 3 characters and fits 3 as is.
TEST(FitTest, PadsOrCutsToExactlyNCharacters) {
  struct Case {
    const char* name;
    std::string text;
    int n;
    std::string want;
  } cases[] = {
      {"short is padded", "abc", 5, "abc  "},
      {"long is cut with an ellipsis", "abcdef", 4, "abc…"},
      {"exact fits", "abcd", 4, "abcd"},
      {"one leaves the ellipsis", "abcdef", 1, "…"},
      {"zero is empty", "abcdef", 0, ""},
      {"negative is empty", "abc", -3, ""},
      {"counts characters, not bytes", "äöüß", 4, "äöüß"},
      {"cuts whole characters", "äöüßx", 3, "äö…"},
      {"a joined emoji is one character", "a👨\u200D👩\u200D👧b", 3, "a👨\u200D👩\u200D👧b"},
      {"never cut inside a joined emoji", "👨\u200D👩\u200D👧xyz", 2, "👨\u200D👩\u200D👧…"},
      {"a letter keeps its marks", "e\u0301e\u0301e\u0301", 2, "e\u0301…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fit(c.text, c.n), c.want);
  }
}

// fitLeft keeps the last n - 1 characters after an ellipsis: "/a/b/c" at 4 is "…" + "b/c". Short
// text is returned without padding, unlike fit.
TEST(FitTest, FitLeftKeepsTheEndOfALongPath) {
  struct Case {
    const char* name;
    std::string text;
    int n;
    std::string want;
  } cases[] = {
      {"long keeps its end", "/a/b/c", 4, "…b/c"},
      {"short is not padded", "abc", 5, "abc"},
      {"one is the ellipsis", "/a/b/c", 1, "…"},
      {"zero is empty", "/a/b/c", 0, ""},
      {"multibyte end kept whole", "/dir/éé", 3, "…éé"},
      {"joined emoji end kept whole", "/dir/x👨\u200D👩\u200D👧", 3, "…x👨\u200D👩\u200D👧"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fitLeft(c.text, c.n), c.want);
  }
}

// fitCells counts display cells. For "中文字" at 4, 中 (2 cells) plus "…" (1) makes 3, and adding 文
// would make 5. At 2, even 中 plus "…" is 3, so only "…" remains.
TEST(FitTest, FitCellsCountsWideCharactersAsTwoCells) {
  struct Case {
    const char* name;
    std::string text;
    int n;
    std::string want;
  } cases[] = {
      {"one wide character and the ellipsis", "中文字", 4, "中…"},
      {"fits unchanged", "中文", 4, "中文"},
      {"no character fits", "中文字", 2, "…"},
      {"ascii", "abcdef", 4, "abc…"},
      {"zero", "abc", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string got = fitCells(c.text, c.n);
    EXPECT_EQ(got, c.want);
    // Whatever the case, the result is never wider than n, and for a negative n it is never wider
    // than 0.
    EXPECT_LE(StringWidth(got), std::max(c.n, 0));
  }
}

// clamp cuts only lines wider than n, with no ellipsis, and keeps the escapes of styled text.
// "中文字" at 4 cells keeps "中文"; "ab" is untouched.
TEST(FitTest, ClampCutsLongLinesOnlyAndKeepsStyles) {
  const std::string styled = palette().errStyle.Render("abcdefgh");
  const std::string got = clamp(4, "ab\n" + styled + "\n中文字");
  EXPECT_EQ(StripEscapes(got), "ab\nabcd\n中文");
  EXPECT_NE(got.find('\x1b'), std::string::npos);
  EXPECT_EQ(clamp(10, "short"), "short");
}

// Below 4 cells the bar is empty. At 4 there is one blank on each side of a 2-cell fit, " c… ". At
// 30 it is " corvane" (8 cells) plus 22 blanks.
TEST(FitTest, TitleBarSpansTheWidth) {
  EXPECT_EQ(titleBar(3, "corvane"), "");
  EXPECT_EQ(StripEscapes(titleBar(4, "corvane")), " c… ");
  const std::string bar = titleBar(30, "corvane");
  EXPECT_EQ(StringWidth(bar), 30);
  EXPECT_EQ(StripEscapes(bar), " corvane" + std::string(22, ' '));
  EXPECT_EQ(StringWidth(titleBar(10, "中文中文中文中文")), 10);
}

// Items come as key and description pairs, and the key is drawn in helpKeyStyle. Pairs are joined
// by " · ", and a lone item at the end is dropped.
TEST(FitTest, HelpLineJoinsPairsWithDots) {
  const std::string line = helpLine({"esc/q", "back", "↑↓ ←→", "scroll"});
  EXPECT_EQ(StripEscapes(line), "esc/q back · ↑↓ ←→ scroll");
  EXPECT_NE(line.find(palette().helpKeyStyle.Render("esc/q")), std::string::npos);
  EXPECT_EQ(StripEscapes(helpLine({"a", "b", "odd"})), "a b");
  EXPECT_EQ(helpLine({}), "");
}

// A maxLines of 0 means no cap. "the quick" is 9 cells and fits 10, while adding " brown" would
// make 15. In the capped cases, a last line that is already full, "abcdefg", loses its last
// character to make room for the ellipsis.
TEST(FitTest, WrapBreaksAtSpacesAndCutsOnlyWithAnEllipsis) {
  struct Case {
    const char* name;
    std::string text;
    int n;
    int maxLines;
    std::vector<std::string> want;
  } cases[] = {
      {"fits", "abc def", 10, 0, {"abc def"}},
      {"breaks at the last space that fits",
       "the quick brown fox",
       10,
       0,
       {"the quick", "brown fox"}},
      {"a word wider than n is broken", "abcdefghijkl", 5, 0, {"abcde", "fghij", "kl"}},
      {"a newline starts a line", "a\nb c", 3, 0, {"a", "b c"}},
      {"wide characters count two cells", "中文 中文", 4, 0, {"中文", "中文"}},
      {"empty text is one empty line", "", 5, 0, {""}},
      {"n below 1 counts as 1", "ab", 0, 0, {"a", "b"}},
      {"the cap ends in an ellipsis", "one two three four", 7, 2, {"one two", "three…"}},
      {"a full last line is cut for it", "abcdefg hij", 7, 1, {"abcdef…"}},
      {"a text within the cap is whole", "one two", 7, 2, {"one two"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wrap(c.text, c.n, c.maxLines), c.want);
  }
}

// Footers end with a whole pair, never in the middle of one ("… R rev"),
// and the way out of the screen and the help are the last pairs to go.
TEST(FitTest, HelpLineFitKeepsWholePairsAndTheWayOutLast) {
  // Widths here: "a add" 5, "d delete" 8, "esc back" 8, " · " 3. So the full pairs line is 27
  // cells, and at 26 "d delete" goes, leaving 5 + 3 + 8 = 16. In withHelp, "? help" (6) and "esc/q
  // back" (10) are kept last. At 30, "a add · ? help · esc/q back" is 27 cells. At 18, "? help ·
  // esc/q back" would be 19, so only "? help" is left.
  const std::vector<std::string> pairs = {"a", "add", "d", "delete", "esc", "back"};
  const std::vector<std::string> withHelp = {"a",    "add", "d",     "delete", "?",
                                             "help", "x",   "extra", "esc/q",  "back"};
  struct Case {
    const std::vector<std::string>* pairs;
    int n;
    std::string want;
  } cases[] = {
      {&pairs, 100, "a add · d delete · esc back"},
      {&pairs, 27, "a add · d delete · esc back"},
      {&pairs, 26, "a add · esc back"},
      {&pairs, 16, "a add · esc back"},
      {&pairs, 15, "esc back"},
      {&pairs, 8, "esc back"},
      {&pairs, 7, ""},
      // In their order; an other pair that does not fit ends the others.
      {&withHelp, 50, "a add · d delete · ? help · x extra · esc/q back"},
      {&withHelp, 46, "a add · d delete · ? help · esc/q back"},
      {&withHelp, 30, "a add · ? help · esc/q back"},
      // Not even the ways out fit: the leading ones that do.
      {&withHelp, 19, "? help · esc/q back"},
      {&withHelp, 18, "? help"},
  };
  // The cases share two pair lists, so the width is what tells them apart in the trace.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(StripEscapes(helpLineFit(*c.pairs, c.n)), c.want);
  }
}

}  // namespace
}  // namespace corvane::ui
