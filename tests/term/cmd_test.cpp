/*
 * Checks the command helpers. Batch drops empty commands and packs the rest, in order, into one
 * message that BatchCmds unpacks. The special commands return the loop's own messages, and AppAs
 * and IsKey match a message only when its kind is right.
 */
#include "term/cmd.h"

#include <gtest/gtest.h>

#include <memory>

namespace corvane::term {
namespace {

struct LoadedMsg : AppMsg {
  int n = 0;
  explicit LoadedMsg(int n) : n(n) {}
};

// Builds a command that yields a LoadedMsg carrying n, so a test can tell which command produced a
// message.
Cmd app(int n) {
  return [n]() -> Msg { return std::make_shared<LoadedMsg>(n); };
}

TEST(Batch, DropsEmptyCommands) {
  EXPECT_EQ(Batch(), nullptr);
  EXPECT_EQ(Batch(Cmd(), Cmd()), nullptr);
  // Empty commands are dropped before counting, so one command is left here and calling it must
  // yield LoadedMsg 1 directly, with no batch message around it.
  Cmd single = Batch(Cmd(), app(1));
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(AppAs<LoadedMsg>(single())->n, 1) << "a single command is returned as it is";
}

TEST(Batch, CarriesItsCommandsInOrder) {
  Cmd both = Batch(app(1), Quit(), app(2));
  const Msg msg = both();
  const std::vector<Cmd> cmds = BatchCmds(msg);
  ASSERT_EQ(cmds.size(), 3u);
  EXPECT_EQ(AppAs<LoadedMsg>(cmds[0]())->n, 1);
  EXPECT_TRUE(std::holds_alternative<QuitMsg>(cmds[1]()));
  EXPECT_EQ(AppAs<LoadedMsg>(cmds[2]())->n, 2);
  // A message that is not a batch unpacks to nothing.
  EXPECT_TRUE(BatchCmds(QuitMsg{}).empty());
}

TEST(SpecialCommands, ReturnTheirLoopMessages) {
  EXPECT_TRUE(std::holds_alternative<QuitMsg>(Quit()()));
  EXPECT_TRUE(std::holds_alternative<SuspendMsg>(Suspend()()));
  EXPECT_EQ(std::get<MouseModeMsg>(EnableMouseCellMotion()()).enabled, true);
  EXPECT_EQ(std::get<MouseModeMsg>(DisableMouse()()).enabled, false);
}

TEST(AppAs, RecoversOnlyTheRightType) {
  struct OtherMsg : AppMsg {};
  const Msg msg = std::make_shared<LoadedMsg>(7);
  EXPECT_EQ(AppAs<LoadedMsg>(msg)->n, 7);
  EXPECT_EQ(AppAs<OtherMsg>(msg), nullptr);
  EXPECT_EQ(AppAs<LoadedMsg>(Msg(KeyMsg{"q", "q"})), nullptr);
  EXPECT_TRUE(IsKey(KeyMsg{"q", "q"}, "q"));
  EXPECT_FALSE(IsKey(MouseMsg{}, "q"));
}

}  // namespace
}  // namespace corvane::term
