/*
 * Tests Style, a value type whose setters return changed copies and whose Render turns text into
 * terminal output. Render wraps each line in its own SGR codes, and adaptive colours take their
 * light or dark value from its flag. Padding, fixed width, wrapping, maximum width and a rounded
 * border are laid out in cells, with wide characters counting two.
 */
#include "term/style.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/width.h"

namespace corvane::term {
namespace {

// Light value first, dark second: Render with true uses #5fd7ff, and with false #005f87.
const AdaptiveColor kAccent{"#005f87", "#5fd7ff"};

TEST(Style, PlainStyleAddsNoEscapes) {
  EXPECT_EQ(Style().Render("abc", true), "abc");
  EXPECT_EQ(Style().Render("a\nbcd", true), "a\nbcd") << "lines keep their widths";
  EXPECT_EQ(Style().Render("", true), "");
}

TEST(Style, AttributesAndColoursAsSgr) {
  struct Case {
    const char* name;
    Style style;
    bool dark;
    std::string want;
  };
  // Attributes and the foreground share one SGR sequence, ordered bold, underline, then colour. A
  // plain number is a palette index used in both modes, and turning bold off leaves no escapes.
  const std::vector<Case> cases = {
      {"bold", Style().Bold(), true, "\x1b[1mab\x1b[0m"},
      {"underline", Style().Underline(), true, "\x1b[4mab\x1b[0m"},
      {"bold underline accent, dark", Style().Bold().Underline().Foreground(kAccent), true,
       "\x1b[1;4;38;2;95;215;255mab\x1b[0m"},
      {"accent on light", Style().Foreground(kAccent), false, "\x1b[38;2;0;95;135mab\x1b[0m"},
      {"single colour for both", Style().Foreground("212"), false, "\x1b[38;5;212mab\x1b[0m"},
      {"background", Style().Background("#3a3f5c"), true, "\x1b[48;2;58;63;92mab\x1b[0m"},
      {"bold off again", Style().Bold().Bold(false), true, "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.style.Render("ab", c.dark), c.want);
  }
}

TEST(Style, EachLineIsStyledOnItsOwn) {
  EXPECT_EQ(Style().Bold().Render("a\nb", true), "\x1b[1ma\x1b[0m\n\x1b[1mb\x1b[0m");
  EXPECT_EQ(Style().Bold().Render("a\n\nb\n", true), "\x1b[1ma\x1b[0m\n\n\x1b[1mb\x1b[0m\n")
      << "empty lines stay empty";
}

TEST(Style, InnerResetDoesNotEndTheOuterStyle) {
  const std::string inner = Style().Underline().Render("x", true);
  // The inner Render ends in a reset, so the outer style re-sends its codes after it to keep b
  // bold.
  EXPECT_EQ(Style().Bold().Render("a" + inner + "b", true),
            "\x1b[1ma\x1b[4mx\x1b[0m\x1b[1mb\x1b[0m");
}

TEST(Style, PaddingAddsCellsAroundEveryLine) {
  EXPECT_EQ(Style().Padding(0, 1).Render("ab", true), " ab ");
  EXPECT_EQ(Style().Padding(0, 2).Render("a\nbcd", true), "  a  \n  bcd  ");
  // Top and bottom padding add blank rows as wide as the padded block (2 + 2). The shorter line c
  // is filled to that width too.
  EXPECT_EQ(Style().Padding(1, 1).Render("ab\nc", true), "    \n ab \n c  \n    ");
  // With four values, the last pads the left only.
  EXPECT_EQ(Style().Padding(0, 0, 0, 3).Render("x", true), "   x");
}

TEST(Style, PaddingCarriesTheBackgroundButNotUnderline) {
  const std::string got = Style().Underline().Background("1").Padding(0, 1).Render("a", true);
  // Padding cells get only the background, while the text gets underline and background together.
  EXPECT_EQ(got, "\x1b[48;5;1m \x1b[0m\x1b[4;48;5;1ma\x1b[0m\x1b[48;5;1m \x1b[0m");
}

TEST(Style, FixedWidthFillsAndWraps) {
  struct Case {
    const char* name;
    Style style;
    std::string in;
    std::string want;
  };
  // Width counts the padding: 1 + 2 + 3 spaces make 6. Text wraps at a space when it can and hard
  // at the width otherwise. A wide character that would cross the edge moves to the next line and
  // leaves one blank column.
  const std::vector<Case> cases = {
      {"fills short line", Style().Width(6), "ab", "ab    "},
      {"width includes padding", Style().Width(6).Padding(0, 1), "ab", " ab   "},
      {"wraps at a space", Style().Width(7), "one two three", "one two\nthree  "},
      {"hard wraps a long word", Style().Width(4), "abcdefghij", "abcd\nefgh\nij  "},
      {"wide characters wrap whole", Style().Width(3), "中文字", "中 \n文 \n字 "},
      {"every line filled", Style().Width(4), "a\nbb", "a   \nbb  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.style.Render(c.in, true), c.want);
  }
}

TEST(Style, TitleBarSpansTheWidthInColour) {
  // A title bar: bold, coloured, padded one column each side, fixed width.
  const Style title = Style().Bold().Foreground("#ffffff").Background("#1f3f5f").Padding(0, 1);
  const std::string bar = title.Width(12).Render("corvane", true);
  // Escapes take no width, so the bar is one padding column, 7 letters and 4 filler columns.
  EXPECT_EQ(StringWidth(bar), 12);
  EXPECT_EQ(StripEscapes(bar), " corvane    ");
  EXPECT_NE(bar.find("\x1b[1;38;2;255;255;255;48;2;31;63;95mcorvane"), std::string::npos);
}

TEST(Style, MaxWidthCutsEveryLineWithoutPadding) {
  const Style clamp = Style().MaxWidth(3);
  // Only whole characters are kept: 中文 needs 4 columns, so just 中 fits in 3. Escapes in the input
  // survive the cut and are closed by a reset.
  EXPECT_EQ(clamp.Render("abcdef\nab\n中文字", true), "abc\nab\n中");
  const std::string styled = Style().Bold().Render("abcdef", true);
  EXPECT_EQ(clamp.Render(styled, true), "\x1b[1mabc\x1b[0m");
}

TEST(Style, RoundedBorderAroundTheBlock) {
  EXPECT_EQ(Style().Border().Render("ab\nc", true), "╭──╮\n│ab│\n│c │\n╰──╯");
  EXPECT_EQ(Style().Border().Padding(0, 1).Render("x", true), "╭───╮\n│ x │\n╰───╯");
  EXPECT_EQ(Style().Border().Width(4).Render("x", true), "╭────╮\n│x   │\n╰────╯");
}

TEST(Style, BorderColourFollowsTheBackground) {
  const std::string got = Style().Border().BorderForeground(kAccent).Render("x", false);
  EXPECT_EQ(StripEscapes(got), "╭─╮\n│x│\n╰─╯");
  // Each border line is coloured and reset on its own, in the light accent because Render got
  // false.
  EXPECT_NE(got.find("\x1b[38;2;0;95;135m╭─╮\x1b[0m"), std::string::npos);
}

TEST(Style, IsAValue) {
  const Style base = Style().Bold();
  const Style wider = base.Width(10);
  EXPECT_EQ(base.width(), 0) << "setters return a changed copy";
  EXPECT_EQ(wider.width(), 10);
  EXPECT_TRUE(wider.bold());
}

}  // namespace
}  // namespace corvane::term
