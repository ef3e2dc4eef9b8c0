// Emoji joined by zero-width joiners and other multi-code-point characters:
// measured, cut and drawn as one character, never split at a joiner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/cells.h"
#include "term/width.h"

namespace corvane::term {
namespace {

const std::string kFamily = "👨\u200D👩\u200D👧\u200D👦";  // seven code points
const std::string kRainbow = "🏳\uFE0F\u200D🌈";   // flag, selector, joiner, rainbow
const std::string kCoder = "👩🏽\u200D💻";       // skin tone and joiner

// Joiners, variation selectors, skin tones and combining marks stay with the code point before
// them, and escape sequences give no cluster at all.
TEST(Graphemes, ClustersJoinedEmojiAndMarks) {
  struct Case {
    const char* name;
    std::string in;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"family", "a" + kFamily + "b", {"a", kFamily, "b"}},
      {"rainbow flag", kRainbow + kRainbow, {kRainbow, kRainbow}},
      {"skin tone", kCoder + "!", {kCoder, "!"}},
      {"combining mark", "e\u0301x", {"e\u0301", "x"}},
      {"escapes left out", "\x1b[1m" + kFamily + "\x1b[0m", {kFamily}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> got;
    for (const Grapheme& g : Graphemes(c.in)) got.push_back(std::string(g.text));
    EXPECT_EQ(got, c.want);
  }
  const std::vector<Grapheme> family = Graphemes(kFamily);
  ASSERT_EQ(family.size(), 1u);
  EXPECT_EQ(family[0].width, 2);
}

TEST(Graphemes, CutsAndTruncatesWholeClusters) {
  // Cut never splits a cluster. At 2 columns, the 2-wide family after a does not fit, so only a is
  // kept; at 3 columns it fits whole.
  EXPECT_EQ(Cut("a" + kFamily + "b", 2), "a");
  EXPECT_EQ(Cut("a" + kFamily + "b", 3), "a" + kFamily);
  // The ellipsis takes one column, so two families (4 columns) fit in 5.
  EXPECT_EQ(Truncate(kFamily + kFamily + kFamily, 5), kFamily + kFamily + "…");
  // Skipping 2 columns removes exactly the family.
  EXPECT_EQ(Skip(kFamily + "x", 2), "x");
}

TEST(CellRunes, NeverLeavesAJoinerAtTheEndOfACell) {
  struct Case {
    const char* name;
    std::string cluster;
    std::u32string want;
  };
  const std::vector<Case> cases = {
      {"plain letter", "a", U"a"},
      {"letter and marks", "e\u0301\u0302", U"e\u0301\u0302"},
      {"family drawn as its first emoji", kFamily, U"👨"},
      {"flag keeps its selector", kRainbow, U"🏳\uFE0F"},
      {"skin tone is a spacing character", kCoder, U"👩"},
      {"at most max code points", "a\u0301\u0302\u0303\u0304\u0305\u0306",
       U"a\u0301\u0302\u0303\u0304"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // At most 5 code points per cell. A joined sequence is cut before its first joiner, and
    // combining marks are kept up to the limit.
    EXPECT_EQ(CellRunes(c.cluster, 5), c.want);
  }
}

TEST(CellRunes, ParsedViewKeepsAJoinedEmojiInOneCell) {
  const auto lines = ParseCells("a" + kFamily + "b");
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].size(), 3u);
  // ParseCells keeps the whole family string in one cell, and that cell still counts 2 columns.
  EXPECT_EQ(lines[0][1].text, kFamily);
  EXPECT_EQ(lines[0][1].width, 2);
  EXPECT_EQ(lines[0][2].text, "b");
}

}  // namespace
}  // namespace corvane::term
