// corvane in tmux against a store made by the real nsc: it loads, "?" shows
// the help, "q" leaves it, "q" quits and the shell gets its terminal back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/sample_store.h"
#include "support/temp_store.h"
#include "ui/e2e/tmux.h"

namespace corvane::e2e {
namespace {

TEST(InterfaceE2ETest, LoadsShowsHelpQuitsAndRestoresTheTerminal) {
  ASSERT_FALSE(Binary().empty()) << "CORVANE_BINARY is not set";
  corvane::testing::TempStore store;
  corvane::testing::MakeSampleStore(store);
  Tmux tmux;
  ASSERT_TRUE(tmux.Start()) << tmux.Last();

  StartOn(tmux, store.Dir());
  ASSERT_TRUE(tmux.WaitForText("NATS security settings for operator acme")) << tmux.Last();
  EXPECT_TRUE(tmux.WaitForText("alpha")) << tmux.Last();

  tmux.Keys("?");
  ASSERT_TRUE(tmux.WaitForAll({"corvane — Help", "esc/q back"})) << tmux.Last();

  tmux.Keys("q");
  ASSERT_TRUE(tmux.WaitFor([](const std::string& s) {
    return s.find("corvane — Help") == std::string::npos &&
           s.find("NATS security settings") != std::string::npos;
  })) << tmux.Last();

  tmux.Keys("q");
  ASSERT_TRUE(WaitForPrompt(tmux)) << tmux.Last();
  const std::string pane = tmux.Last();
  EXPECT_EQ(pane.find("NATS security settings"), std::string::npos) << pane;
  EXPECT_EQ(pane.find('\x1b'), std::string::npos) << pane;
  EXPECT_EQ(pane.find("^["), std::string::npos) << pane;
  EXPECT_EQ(pane.find("[?"), std::string::npos) << pane;
}

}  // namespace
}  // namespace corvane::e2e
