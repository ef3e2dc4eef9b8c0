/*
 * Tests colour conversion and the parsing of terminal output. Colour strings become SGR
 * parameters, and RGB values map to the nearest xterm-256 or basic colour. A cell colour degrades
 * to what the terminal supports, and COLORFGBG decides dark mode. ParseCells and ApplySgr turn
 * escaped text into styled cells, carrying SGR state from one cell to the next.
 */
#include "term/color.h"
#include "term/cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::term {
namespace {

TEST(ColorSgr, HexIndexAndInvalid) {
  // Hex takes six digits or three, with each short digit doubled (#FFF gives 255;255;255). A bare
  // number from 0 to 255 is a palette index. Anything else, such as 256, a bad hex digit or a
  // colour name, gives an empty string.
  EXPECT_EQ(ColorSgr("#5fd7ff", false), "38;2;95;215;255");
  EXPECT_EQ(ColorSgr("#FFF", true), "48;2;255;255;255");
  EXPECT_EQ(ColorSgr("212", false), "38;5;212");
  EXPECT_EQ(ColorSgr("", false), "");
  EXPECT_EQ(ColorSgr("256", false), "");
  EXPECT_EQ(ColorSgr("#12345g", false), "");
  EXPECT_EQ(ColorSgr("red", false), "");
}

TEST(NearestXterm256, ExactPaletteColoursMapToThemselves) {
  struct Case {
    const char* hex;
    int want;
  };
  const std::vector<Case> cases = {
      {"#005f87", 24},  {"#5fd7ff", 81}, {"#6c6c6c", 242}, {"#8a8a8a", 245},
      {"#ffffff", 231}, {"#000000", 16}, {"#af0000", 124}, {"#ffaf00", 214},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    // Each palette colour must round-trip: its nearest index is itself, and XtermColor of that
    // index gives the same RGB back.
    EXPECT_EQ(NearestXterm256(*ParseHex(c.hex)), c.want);
    EXPECT_EQ(XtermColor(c.want), *ParseHex(c.hex));
  }
}

TEST(NearestXterm256, OffPaletteColoursPickTheClosest) {
  const Rgb c = *ParseHex("#3a3f5c");
  const int got = NearestXterm256(c);
  // Squared distance over the three channels. Ties are allowed, since the pick only has to be no
  // farther than any other index from 16 to 255.
  auto dist = [&](int i) {
    Rgb x = XtermColor(i);
    return (x.r - c.r) * (x.r - c.r) + (x.g - c.g) * (x.g - c.g) + (x.b - c.b) * (x.b - c.b);
  };
  for (int i = 16; i < 256; ++i) EXPECT_LE(dist(got), dist(i)) << i;
}

TEST(NearestBasic, ChoosesAmongTheFirstColours) {
  EXPECT_EQ(NearestBasic(*ParseHex("#af0000"), 8), 1);    // red
  EXPECT_EQ(NearestBasic(*ParseHex("#5fd75f"), 8), 2);    // green
  EXPECT_EQ(NearestBasic(*ParseHex("#ffffff"), 8), 7);    // white
  EXPECT_EQ(NearestBasic(*ParseHex("#ffffff"), 16), 15);  // bright white
}

TEST(TerminalColor, DegradesToWhatTheTerminalHas) {
  const CellColor rgb{CellColor::Kind::kRgb, 0, *ParseHex("#5fd7ff")};
  const CellColor idx{CellColor::Kind::kIndex, 196, {}};
  const CellColor none{};
  EXPECT_EQ(TerminalColor(none, 256), -1);
  EXPECT_EQ(TerminalColor(rgb, 256), 81);
  EXPECT_EQ(TerminalColor(idx, 256), 196);
  EXPECT_EQ(TerminalColor(rgb, 8), 6);  // cyan
  EXPECT_EQ(TerminalColor(idx, 8), 1);  // red
  // Index 9 comes back as 1, as it would with 8 colours.
  EXPECT_EQ(TerminalColor(CellColor{CellColor::Kind::kIndex, 9, {}}, 16), 1)
      << "16 colours count as 8";
  EXPECT_EQ(TerminalColor(CellColor{CellColor::Kind::kIndex, 3, {}}, 8), 3);
  // With 1 << 24 colours the RGB value comes back packed as 0xRRGGBB, here 0x5fd7ff.
  EXPECT_EQ(TerminalColor(rgb, 1 << 24), 0x5fd7ff);
  EXPECT_EQ(TerminalColor(rgb, 0), -1) << "no colour at all";
}

TEST(DarkFromColorFgBg, ReadsTheBackgroundField) {
  struct Case {
    const char* value;
    bool dark;
  };
  // The last semicolon-separated field is the background: 0 and 8 count as dark, 7 and 15 as
  // light. Empty or unreadable input falls back to dark.
  const std::vector<Case> cases = {
      {"", true},    {"15;0", true},         {"0;15", false},         {"0;7", false},
      {"7;8", true}, {"15;default;0", true}, {"0;default;15", false}, {"garbage", true},
      {"0;x", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(DarkFromColorFgBg(c.value), c.dark);
  }
}

TEST(ParseCells, TracksSgrStateAcrossCells) {
  // Trace: a is plain. 1;38;5;12 makes b bold with foreground index 12. 22;4 ends bold but adds
  // underline and keeps the colour for c, and 0 resets d. The newline starts a second line with
  // RGB background 1,2,3, where the wide character is one cell of width 2.
  auto lines = ParseCells("a\x1b[1;38;5;12mb\x1b[22;4mc\x1b[0md\n\x1b[48;2;1;2;3m中x\n");
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(lines[0].size(), 4u);
  EXPECT_FALSE(lines[0][0].style.bold);
  EXPECT_TRUE(lines[0][1].style.bold);
  EXPECT_EQ(lines[0][1].style.fg, (CellColor{CellColor::Kind::kIndex, 12, {}}));
  EXPECT_FALSE(lines[0][2].style.bold);
  EXPECT_TRUE(lines[0][2].style.underline);
  EXPECT_EQ(lines[0][2].style.fg.index, 12);
  EXPECT_EQ(lines[0][3].style, CellStyle{});
  ASSERT_EQ(lines[1].size(), 2u);
  EXPECT_EQ(lines[1][0].text, "中");
  EXPECT_EQ(lines[1][0].width, 2);
  EXPECT_EQ(lines[1][0].style.bg, (CellColor{CellColor::Kind::kRgb, 0, {1, 2, 3}}));
}

TEST(ParseCells, BasicAndBrightColoursAndDefaults) {
  CellStyle s;
  ApplySgr("31;42", s);
  EXPECT_EQ(s.fg.index, 1);
  EXPECT_EQ(s.bg.index, 2);
  ApplySgr("91;103", s);
  EXPECT_EQ(s.fg.index, 9);
  EXPECT_EQ(s.bg.index, 11);
  ApplySgr("39;49;7", s);
  EXPECT_EQ(s.fg.kind, CellColor::Kind::kDefault);
  EXPECT_EQ(s.bg.kind, CellColor::Kind::kDefault);
  EXPECT_TRUE(s.reverse);
  ApplySgr("", s);  // "\x1b[m" resets
  EXPECT_EQ(s, CellStyle{});
}

TEST(ParseCells, CombiningMarksJoinTheirCellAndControlsGo) {
  auto lines = ParseCells("e\u0301\tz");
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].size(), 2u);
  EXPECT_EQ(lines[0][0].text, "e\u0301");
  EXPECT_EQ(lines[0][1].text, "z");
}

}  // namespace
}  // namespace corvane::term
