// corvane in tmux: an import whose activation token is pasted as the JWT
// itself goes through a private temporary directory. When nsc refuses the
// import the plan stops before removing it; a SIGTERM then must not leave it
// behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "nsc/store.h"
#include "support/scratch_dir.h"
#include "support/temp_store.h"
#include "ui/e2e/tmux.h"

namespace corvane::e2e {
namespace {

// The entries of dir whose names begin with the token directories' prefix.
int tokenDirs(const fs::path& dir) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    n += e.path().filename().string().starts_with("corvane-token-");
  }
  return n;
}

TEST(TokenCleanupE2ETest, SigtermAfterAFailedImportLeavesNoTokenBehind) {
  ASSERT_FALSE(Binary().empty()) << "CORVANE_BINARY is not set";
  corvane::testing::TempStore store;
  store.Nsc({"add", "operator", "-n", "acme"});
  store.Nsc({"add", "account", "-n", "alpha"});
  store.Nsc({"add", "account", "-n", "beta"});
  store.Nsc({"add", "export", "-a", "alpha", "--subject", "priv.>", "--private"});
  const std::string beta = nlohmann::json::parse(
      nsc::jsonOf(store.Nsc({"describe", "account", "-n", "beta", "--json"})))["sub"];
  corvane::testing::ScratchDir tmp("corvane-e2e-tmp");
  const fs::path tokenFile = tmp.Path() / "token.jwt";
  store.Nsc({"generate", "activation", "-a", "alpha", "-s", "priv.>", "-t", beta, "-o",
             tokenFile.string()});
  std::ifstream in(tokenFile);
  std::string token;
  std::getline(in, token);  // the frame line
  std::getline(in, token);
  ASSERT_TRUE(token.starts_with("eyJ")) << token;

  Tmux tmux;
  ASSERT_TRUE(tmux.Start()) << tmux.Last();
  // exec: the pane's process is corvane itself, whose pid tmux knows.
  tmux.Line("exec env TMPDIR=" + tmp.Path().string() + " " + Binary() + " -H " +
            store.Dir().string());
  ASSERT_TRUE(tmux.WaitForText("   · alpha")) << tmux.Last();
  const pid_t pid = std::stoi(tmux.Display("#{pane_pid}"));
  tmux.Keys("j");
  ASSERT_TRUE(tmux.WaitForText(" Selected: account alpha")) << tmux.Last();
  tmux.Keys("i");
  ASSERT_TRUE(tmux.WaitForText("Imports of account alpha")) << tmux.Last();
  tmux.Keys("a");
  ASSERT_TRUE(tmux.WaitForText("Add import to alpha")) << tmux.Last();
  for (int i = 0; i < 6; ++i) tmux.Keys("Down");  // name to activation token
  tmux.Keys("Enter");
  tmux.Line(token);
  tmux.Keys("C-s");
  ASSERT_TRUE(tmux.WaitForText("( umask 077 && set -C && printf %s")) << tmux.Last();
  tmux.Keys("y");
  // The token is for beta: nsc refuses it for alpha, and the removal never runs.
  ASSERT_TRUE(tmux.WaitForText("✗ Command 3 of 4 failed")) << tmux.Last();
  ASSERT_EQ(tokenDirs(tmp.Path()), 1);

  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(::kill(pid, 0), 0) << "corvane is still running";
  EXPECT_EQ(tokenDirs(tmp.Path()), 0);
}

}  // namespace
}  // namespace corvane::e2e
