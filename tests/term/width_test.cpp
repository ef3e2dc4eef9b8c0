/*
 * Tests the cell-width helpers StringWidth, Cut, Skip, Truncate, CutLines, StripEscapes and
 * RuneWidth. Escape sequences take no cell and survive cuts, wide characters take two cells and
 * are never split by a cut, and combining marks and controls take none. kBold, kRed and kReset are
 * the SGR codes used to check how styles are carried and closed.
 */
#include "term/width.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::term {
namespace {

const std::string kBold = "\x1b[1m";
const std::string kRed = "\x1b[38;5;196m";
const std::string kReset = "\x1b[0m";

TEST(StringWidth, CountsCellsAndSkipsEscapes) {
  struct Case {
    const char* name;
    std::string in;
    int want;
  };
  // On several lines the widest one wins ("ab\nabcd\nc" gives 4, not 7). A ZWJ family is one
  // cluster of 2 cells, and the OSC 8 link counts only "link".
  const std::vector<Case> cases = {
      {"empty", "", 0},
      {"ascii", "hello", 5},
      {"wide CJK", "中文", 4},
      {"combining mark", "e\u0301", 1},
      {"letters before a combining mark", "abe\u0301", 3},
      {"controls take no cell", "a\tb\x7f", 2},
      {"precomposed", "é", 1},
      {"emoji", "🙂", 2},
      {"emoji with presentation selector", "❤\uFE0F", 2},
      {"zwj family is one cluster", "👩\u200D👩\u200D👧", 2},
      {"SGR sequences", kBold + "ab" + kReset, 2},
      {"true colour", "\x1b[38;2;95;215;255mab\x1b[0m", 2},
      {"OSC hyperlink", "\x1b]8;;http://x\x07link\x1b]8;;\x07", 4},
      {"widest line", "ab\nabcd\nc", 4},
      {"ellipsis", "…", 1},
      {"box drawing", "╭─╮", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StringWidth(c.in), c.want);
  }
}

TEST(Cut, KeepsEscapesAndWholeCharacters) {
  struct Case {
    const char* name;
    std::string in;
    int cells;
    std::string want;
  };
  // For "中文字" cut at 3 cells, 文 would need cells 3 and 4, so only 中 stays. A reset is added only
  // when the cut falls while a style is still in effect.
  const std::vector<Case> cases = {
      {"fits", "abc", 5, "abc"},
      {"exact", "abc", 3, "abc"},
      {"plain cut", "abcdef", 3, "abc"},
      {"zero", "abc", 0, ""},
      {"wide character not split", "中文字", 3, "中"},
      {"wide character exact", "中文字", 4, "中文"},
      {"combining mark stays with its letter", "ae\u0301b", 2, "ae\u0301"},
      {"letters cut before a letter with a mark", "abe\u0301c", 2, "ab"},
      {"a letter with a mark ends the room", "abe\u0301c", 3, "abe\u0301"},
      {"controls pass through", "a\tbc", 2, "a\tb"},
      {"styled text whole", kBold + "ab" + kReset, 2, kBold + "ab" + kReset},
      {"cut inside styled text closes with reset", kBold + "abcd" + kReset, 2,
       kBold + "ab" + kReset},
      {"cut after the style ended adds no reset", kBold + "ab" + kReset + "cd", 3,
       kBold + "ab" + kReset + "c"},
      {"styles before the cut are kept", "a" + kRed + "bc" + kReset, 2, "a" + kRed + "b" + kReset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Cut(c.in, c.cells), c.want);
  }
}

TEST(Skip, DropsLeadingCellsButKeepsTheStyle) {
  struct Case {
    const char* name;
    std::string in;
    int cells;
    std::string want;
  };
  // Skipping one cell of "中文" leaves a space for the lost half, so later columns stay aligned. An
  // escape met while skipping is kept.
  const std::vector<Case> cases = {
      {"nothing", "abc", 0, "abc"},
      {"plain", "abcdef", 2, "cdef"},
      {"past the end", "ab", 5, ""},
      {"style stays in effect", kRed + "abcd" + kReset, 2, kRed + "cd" + kReset},
      {"wide char skipped whole", "中文", 2, "文"},
      {"half a wide char becomes a space", "中文", 1, " 文"},
      {"escape after skipped text kept", "ab" + kBold + "cd", 2, kBold + "cd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Skip(c.in, c.cells), c.want);
  }
}

TEST(Truncate, EndsInTheTailOnlyWhenCut) {
  struct Case {
    const char* name;
    std::string in;
    int cells;
    std::string want;
  };
  // The ellipsis takes one cell, so 4 cells hold 3 characters and "…". For "中文字", 中 (2) plus "…"
  // (1) fits, but 文 would not.
  const std::vector<Case> cases = {
      {"fits unchanged", "abc", 3, "abc"},
      {"cut with ellipsis", "abcdef", 4, "abc…"},
      {"one cell leaves the tail", "abcdef", 1, "…"},
      {"zero is empty", "abcdef", 0, ""},
      {"wide characters keep one and the tail", "中文字", 4, "中…"},
      {"styled cut resets before the tail", kBold + "abcdef" + kReset, 3,
       kBold + "ab" + kReset + "…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Truncate(c.in, c.cells), c.want);
  }
}

TEST(CutLines, CutsEachLineAndPadsNone) {
  // Each line is cut on its own, the short "ab" is not padded, and a trailing newline is kept.
  EXPECT_EQ(CutLines("abcdef\nab\n" + kBold + "xyz12" + kReset, 3),
            "abc\nab\n" + kBold + "xyz" + kReset);
  EXPECT_EQ(CutLines("a\n\nb\n", 3), "a\n\nb\n");
}

TEST(StripEscapes, LeavesOnlyText) {
  // SGR and BEL-ended OSC sequences go, while text and newlines stay.
  EXPECT_EQ(StripEscapes(kBold + "a" + kReset + "\x1b]8;;u\x07" + "中\n" + kRed + "b"), "a中\nb");
}

TEST(RuneWidth, WideCombiningAndControl) {
  EXPECT_EQ(RuneWidth(U'a'), 1);
  EXPECT_EQ(RuneWidth(U'中'), 2);
  EXPECT_EQ(RuneWidth(0x0301), 0);
  // A tab takes no cell, like the other controls in StringWidth.
  EXPECT_EQ(RuneWidth(U'\t'), 0);
}

}  // namespace
}  // namespace corvane::term
