// corvane in tmux, started with no flags, on a store whose current operator's
// JWT is a FIFO: nsc env would wait on it for good, so corvane shows the
// operator refused as a FIFO account is, refuses every nsc run, and quits.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "nsc/env.h"
#include "support/scoped_env.h"
#include "support/scratch_dir.h"
#include "ui/e2e/tmux.h"

namespace corvane::e2e {
namespace {

using corvane::testing::ScopedEnv;

TEST(FifoOperatorE2ETest, StartedWithNoFlagsShowsTheOperatorRefused) {
  ASSERT_FALSE(Binary().empty()) << "CORVANE_BINARY is not set";
  corvane::testing::ScratchDir scratch;
  const fs::path home = scratch.Path() / "home";
  fs::create_directories(home);
  // nsc's defaults lie under HOME, here and in tmux alike.
  ScopedEnv homeEnv("HOME", home.c_str());
  ScopedEnv nscHome("NSC_HOME", nullptr);
  ScopedEnv keys("NKEYS_PATH", nullptr);
  ScopedEnv xdgConfig("XDG_CONFIG_HOME", nullptr);
  ScopedEnv xdgData("XDG_DATA_HOME", nullptr);
  ScopedEnv cwdOnly("NSC_CWD_ONLY", nullptr);
  const nsc::Exec nsc{nsc::Dirs{}};
  for (const nsc::ArgList& args :
       {nsc::ArgList{"add", "operator", "-n", "acme"}, nsc::ArgList{"add", "account", "-n", "A"}}) {
    const nsc::Result r = nsc.Run(args);
    ASSERT_TRUE(r.OK()) << r.Output();
  }
  const Expected<nsc::Env> env = nsc::LoadEnv(nsc);
  ASSERT_TRUE(env.has_value()) << env.error().Message();
  const fs::path fifo = fs::path(env->StoreDir) / "acme" / "acme.jwt";
  fs::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  Tmux tmux;
  ASSERT_TRUE(tmux.Start()) << tmux.Last();
  tmux.Line("cd " + scratch.Path().string() + " && " + Binary());
  ASSERT_TRUE(tmux.WaitForAll({"NATS security settings for operator acme", "▾ acme", "operator",
                               "⚠ open", "operator acme: open " + fifo.string()}))
      << tmux.Last();

  tmux.Keys("V");
  ASSERT_TRUE(tmux.WaitForText("nsc validate -A not run: nsc would block reading")) << tmux.Last();

  tmux.Keys("q");
  ASSERT_TRUE(WaitForPrompt(tmux)) << tmux.Last();
}

}  // namespace
}  // namespace corvane::e2e
