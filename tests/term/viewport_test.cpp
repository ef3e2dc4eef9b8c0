#include "term/viewport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/width.h"

namespace corvane::term {
namespace {

KeyMsg cmd(const std::string& name) {
  return KeyMsg{name, "", false, false};
}
MouseMsg wheel(MouseButton b) {
  // A press of the given button at 0,0 with every modifier flag false.
  return MouseMsg{0, 0, b, MouseAction::kPress, false, false, false};
}

std::string numbered(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i > 0) s += '\n';
    s += "line ";
    s += std::to_string(i);
  }
  return s;
}

TEST(Viewport, ScrollKeysStayWithinTheContent) {
  struct Case {
    const char* name;
    std::vector<Msg> msgs;
    int wantY;
  };
  // 20 lines in a window of 5: offsets 0..15.
  const std::vector<Case> cases = {
      {"down", {cmd("down"), cmd("j")}, 2},
      {"up at top", {cmd("up")}, 0},
      {"down then up", {cmd("down"), cmd("down"), cmd("k")}, 1},
      {"page down", {cmd("pgdown")}, 5},
      {"page down thrice clamps", {cmd("pgdown"), cmd("pgdown"), cmd("pgdown"), cmd("pgdown")}, 15},
      {"page up", {cmd("pgdown"), cmd("pgdown"), cmd("pgup")}, 5},
      {"end", {cmd("end")}, 15},
      {"end then home", {cmd("end"), cmd("home")}, 0},
      {"half page", {cmd("ctrl+d")}, 2},
      {"wheel down", {wheel(MouseButton::kWheelDown)}, 3},
      {"wheel up after down",
       {wheel(MouseButton::kWheelDown), wheel(MouseButton::kWheelDown),
        wheel(MouseButton::kWheelUp)},
       3},
      {"clicks do not scroll",
       {MouseMsg{0, 0, MouseButton::kLeft, MouseAction::kPress, false, false, false}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh viewport, so offsets do not carry over between cases.
    Viewport vp(20, 5);
    vp.SetContent(numbered(20));
    for (const Msg& m : c.msgs) EXPECT_EQ(vp.Update(m), nullptr);
    EXPECT_EQ(vp.YOffset(), c.wantY);
  }
}

TEST(Viewport, ViewIsExactlyHeightLines) {
  Viewport vp(10, 4);
  vp.SetContent("a\nb");
  // Two lines in a height of 4 are padded with two empty lines.
  EXPECT_EQ(vp.View(), "a\nb\n\n");
  vp.SetContent(numbered(10));
  vp.LineDown(2);
  EXPECT_EQ(vp.View(), "line 2\nline 3\nline 4\nline 5");
  EXPECT_FALSE(vp.AtTop());
  vp.GotoBottom();
  EXPECT_TRUE(vp.AtBottom());
  // 10 lines in a window of 4 put the bottom offset at 10-4=6.
  EXPECT_EQ(vp.YOffset(), 6);
}

TEST(Viewport, ShortContentDoesNotScroll) {
  Viewport vp(10, 5);
  vp.SetContent("a\nb");
  vp.Update(cmd("pgdown"));
  EXPECT_EQ(vp.YOffset(), 0);
  // Content shorter than the window counts as being at the bottom.
  EXPECT_TRUE(vp.AtBottom());
}

TEST(Viewport, NewContentKeepsOffsetsInRange) {
  Viewport vp(10, 2);
  vp.SetContent(numbered(10));
  vp.GotoBottom();
  vp.SetContent("x\ny\nz");
  // The offset was 8; with 3 lines in a height of 2 it clamps to 3-2=1.
  EXPECT_EQ(vp.YOffset(), 1);
}

TEST(Viewport, GrowingWindowPullsTheOffsetsBack) {
  Viewport vp(4, 2);
  vp.SetContent("abcdefgh\nbcdefghi\ncdefghij\ndefghijk");
  vp.GotoBottom();
  vp.SetXOffset(4);
  // At height 3 the largest y is 4-3=1; at width 6 the largest x is 8-6=2.
  vp.SetSize(6, 3);
  EXPECT_EQ(vp.YOffset(), 1);
  EXPECT_EQ(vp.XOffset(), 2);
  EXPECT_EQ(vp.View(), "defghi\nefghij\nfghijk");
}

TEST(Viewport, SidewaysScrollCountsCellsAndKeepsStyles) {
  Viewport vp(4, 2);
  vp.horizontalStep = 2;
  vp.SetContent("\x1b[1mabcdefgh\x1b[0m\n中文字符号");
  EXPECT_EQ(vp.View(), "\x1b[1mabcd\x1b[0m\n中文");
  vp.Update(cmd("right"));
  EXPECT_EQ(vp.XOffset(), 2);
  EXPECT_EQ(vp.View(), "\x1b[1mcdef\x1b[0m\n文字");
  vp.Update(cmd("right"));
  vp.Update(cmd("right"));
  vp.Update(cmd("right"));
  // The widest line is "中文字符号" at 10 cells, so the largest x is 10-4=6.
  EXPECT_EQ(vp.XOffset(), 6) << "stops where the widest line's end meets the right edge";
  EXPECT_EQ(StripEscapes(vp.View()), "gh\n符号");
  vp.Update(cmd("left"));
  EXPECT_EQ(vp.XOffset(), 4);
  vp.SetXOffset(0);
  EXPECT_EQ(vp.XOffset(), 0);
}

TEST(Viewport, OddOffsetSplitsAWideCharacterIntoASpace) {
  Viewport vp(3, 1);
  vp.SetContent("中文字");
  vp.SetXOffset(1);
  // Offset 1 cuts 中 in half; the left-over cell becomes a space, so the line stays 3 cells wide.
  EXPECT_EQ(vp.View(), " 文");
}

TEST(Viewport, ZeroStepTurnsSidewaysScrollingOff) {
  Viewport vp(2, 1);
  vp.horizontalStep = 0;
  vp.SetContent("abcdef");
  vp.Update(cmd("right"));
  // With a step of 0, "right" moves nothing.
  EXPECT_EQ(vp.XOffset(), 0);
}

}  // namespace
}  // namespace corvane::term
