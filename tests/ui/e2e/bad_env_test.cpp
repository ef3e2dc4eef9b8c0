// corvane in tmux with an nsc whose env fails: the interface ends with
// "corvane: nsc env: ..." on standard error and exit status 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "ui/e2e/tmux.h"

namespace corvane::e2e {
namespace {

TEST(InterfaceE2ETest, UnreadableEnvironmentEndsWithTheErrorAndStatusOne) {
  ASSERT_FALSE(Binary().empty()) << "CORVANE_BINARY is not set";
  Tmux tmux;
  const fs::path nsc = tmux.Dir() / "bad-nsc";
  std::ofstream(nsc) << "#!/bin/sh\necho 'Error: no environment here' >&2\nexit 1\n";
  fs::permissions(nsc, fs::perms::owner_all);
  const fs::path err = tmux.Dir() / "stderr.txt";
  ASSERT_TRUE(tmux.Start()) << tmux.Last();

  tmux.Line(Binary() + " -nsc " + nsc.string() + " 2>" + err.string() + "; echo \"exit-$?-\"");
  // The typed line holds "exit-$?-"; only the shell's echo starts a line with it.
  ASSERT_TRUE(tmux.WaitForText("\nexit-")) << tmux.Last();
  EXPECT_NE(tmux.Last().find("\nexit-1-\n"), std::string::npos) << tmux.Last();
  EXPECT_TRUE(WaitForPrompt(tmux)) << tmux.Last();

  std::ifstream in(err);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.rfind("corvane: nsc env: ", 0), 0u) << text;
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

}  // namespace
}  // namespace corvane::e2e
