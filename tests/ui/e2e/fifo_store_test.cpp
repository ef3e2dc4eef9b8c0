// corvane in tmux on a store with a FIFO among its users: it loads instead of
// waiting for good, the main screen says which file stops nsc, an action that
// would block is refused, and quitting leaves no nsc behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/processes.h"
#include "support/temp_store.h"
#include "ui/e2e/tmux.h"

namespace corvane::e2e {
namespace {

TEST(FifoStoreE2ETest, LoadsSaysWhichFileStopsNscAndLeavesNoNscBehind) {
  ASSERT_FALSE(Binary().empty()) << "CORVANE_BINARY is not set";
  corvane::testing::TempStore store;
  store.Nsc({"add", "operator", "-n", "acme"});
  store.Nsc({"add", "account", "-n", "A"});
  store.Nsc({"add", "user", "-a", "A", "-n", "u"});
  const fs::path fifo = store.Dir() / "acme" / "accounts" / "A" / "users" / "evil.jwt";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Tmux tmux;
  ASSERT_TRUE(tmux.Start()) << tmux.Last();

  StartOn(tmux, store.Dir());
  ASSERT_TRUE(tmux.WaitForAll(
      {"NATS security settings for operator acme", "list keys: not run: nsc would block reading"}))
      << tmux.Last();

  tmux.Keys("V");
  ASSERT_TRUE(tmux.WaitForText("nsc validate -A not run: nsc would block reading")) << tmux.Last();

  tmux.Keys("q");
  ASSERT_TRUE(WaitForPrompt(tmux)) << tmux.Last();
  // Neither corvane nor any nsc it started names the store any more.
  for (const corvane::testing::Process& p :
       corvane::testing::ProcessesNaming(store.Dir().string())) {
    ADD_FAILURE() << "still running: " << p.pid << " " << p.cmdline;
  }
}

}  // namespace
}  // namespace corvane::e2e
