// A full-screen program that dies of a stack overflow still gives the shell
// its terminal back: the normal screen, and line editing with echo.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "ui/e2e/tmux.h"

namespace corvane::e2e {
namespace {

// Prints the two terminal modes a raw program turns off, between markers.
constexpr const char* kShowModes =
    "printf 'modes:'; stty -a | tr ' ;' '\\n\\n' | grep -E -x -e '-?(icanon|echo)' | tr '\\n' ' '; "
    "echo ':end'";

TEST(CrashE2ETest, StackOverflowStillRestoresTheTerminal) {
  const char* probe = getenv("CORVANE_CRASH_PROBE");
  ASSERT_NE(probe, nullptr) << "CORVANE_CRASH_PROBE is not set";
  Tmux tmux;
  ASSERT_TRUE(tmux.Start()) << tmux.Last();

  tmux.Line(probe);
  ASSERT_TRUE(tmux.WaitForText("crash probe: x overflows the stack")) << tmux.Last();
  EXPECT_EQ(tmux.Display("#{alternate_on}"), "1");

  tmux.Keys("x");
  ASSERT_TRUE(tmux.WaitFor([&](const std::string& s) {
    return LastLine(s) == "e2e-ready>" && tmux.Display("#{alternate_on}") == "0";
  })) << tmux.Last();
  EXPECT_EQ(tmux.Last().find("crash probe"), std::string::npos) << tmux.Last();

  tmux.Line(kShowModes);
  EXPECT_TRUE(tmux.WaitForText("modes:icanon echo :end")) << tmux.Last();
}

}  // namespace
}  // namespace corvane::e2e
