// corvane in tmux, ended while a rename runs its second step: the hanging
// nsc is ended with it (also one a wrapper started without exec), once the
// terminal is back standard error says which step ran and which was
// interrupted, so the user can finish it, and where the copy of the deleted
// user is, which is still there; corvane's status is not 0.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/processes.h"
#include "support/scratch_dir.h"
#include "support/temp_store.h"
#include "ui/e2e/tmux.h"

namespace corvane::e2e {
namespace {

struct EndCase {
  const char* name;
  int signal;       // sent to corvane; 0: the user presses ctrl+c
  const char* add;  // what the wrapper does on add user; it writes the hanging pid first
  const char* status;
};

const EndCase kEnds[] = {
    {"sigterm", SIGTERM, "echo $$ > \"$HUNG\"; exec sleep 120", "exit-143-"},
    {"sigquit", SIGQUIT, "echo $$ > \"$HUNG\"; exec sleep 120", "exit-131-"},
    // The wrapper waits for its child: ending the wrapper alone leaves it
    // running, and it would finish the add after corvane.
    {"ctrl+c, wrapper without exec", 0, "sleep 120 & echo $! > \"$HUNG\"; wait", "exit-1-"},
};

TEST(InterruptedPlanE2ETest, EndingCorvaneEndsTheRunningNscAndReportsEachStep) {
  ASSERT_FALSE(Binary().empty()) << "CORVANE_BINARY is not set";
  for (const EndCase& c : kEnds) {
    SCOPED_TRACE(c.name);
    corvane::testing::TempStore store;
    store.Nsc({"add", "operator", "-n", "acme"});
    store.Nsc({"add", "account", "-n", "A"});
    store.Nsc({"add", "user", "-a", "A", "-n", "u"});
    // An nsc that hangs when the rename adds the user again.
    corvane::testing::ScratchDir scratch("corvane-slow-nsc");
    const fs::path hung = scratch.Path() / "hung.pid";
    const std::string wrapper = scratch.Script(
        "slow-nsc", "HUNG='" + hung.string() + "'\ncase \" $* \" in *\" add user \"*) " + c.add +
                        " ;; esac\nexec nsc \"$@\"");
    Tmux tmux;
    ASSERT_TRUE(tmux.Start()) << tmux.Last();

    // The copy of the user goes where the scratch directory is removed with the test.
    const fs::path tmp = scratch.Path() / "tmp";
    fs::create_directory(tmp);
    // The typed line holds "exit-$?-"; only the shell's echo starts a line with it.
    tmux.Line("TMPDIR=" + tmp.string() + " " + Binary() + " -nsc " + wrapper + " -H " +
              store.Dir().string() + "; echo \"exit-$?-\"");
    ASSERT_TRUE(tmux.WaitForText("NATS security settings for operator acme")) << tmux.Last();
    for (const char* key : {"*", "j", "j", "n"}) tmux.Keys(key);
    ASSERT_TRUE(tmux.WaitForText("Rename user u of account A")) << tmux.Last();
    // The editor starts on the name: edit it, replace it, leave it, save.
    for (const char* key : {"Enter", "C-u", "v", "Enter", "C-s"}) tmux.Keys(key);
    ASSERT_TRUE(tmux.WaitForText("Preview — Rename user u to v")) << tmux.Last();
    tmux.Keys("y");
    ASSERT_TRUE(tmux.WaitFor([&](const std::string&) {
      return fs::exists(hung) && fs::file_size(hung) > 0;
    })) << tmux.Last();
    pid_t sleeper = -1;
    {
      std::ifstream in(hung);
      in >> sleeper;
    }
    ASSERT_GT(sleeper, 0);

    if (c.signal == 0) {
      tmux.Keys("C-c");
    } else {
      pid_t corvanePid = -1;
      for (const corvane::testing::Process& p : corvane::testing::ProcessesNaming(wrapper)) {
        if (p.cmdline.starts_with(Binary() + " ")) corvanePid = p.pid;
      }
      ASSERT_GT(corvanePid, 0);
      ASSERT_EQ(kill(corvanePid, c.signal), 0);
    }
    ASSERT_TRUE(tmux.WaitForAll(
        {"corvane: warning: the plan \"Rename user u to v\" was",
         "interrupted; finish or undo it by hand:", "  ran:         ", "  interrupted: "}))
        << tmux.Last();
    ASSERT_TRUE(tmux.WaitForText("\n" + std::string(c.status))) << tmux.Last();
    const std::string pane = tmux.Last();
    EXPECT_LT(pane.find("  ran:         " + wrapper + " -H"),
              pane.find("  interrupted: " + wrapper))
        << pane;
    EXPECT_NE(pane.find(" delete user"), std::string::npos) << pane;
    EXPECT_NE(pane.find("the user JWT of u as it was stored is kept in " + tmp.string()),
              std::string::npos)
        << pane;
    std::vector<fs::path> copies;
    for (const fs::directory_entry& dir : fs::directory_iterator(tmp)) copies.push_back(dir.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(fs::exists(copies[0] / "u.jwt"));
    for (int i = 0; i < 250 && !corvane::testing::Ended(sleeper); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(!corvane::testing::Ended(sleeper)) << "the hanging nsc outlived corvane";
    if (!corvane::testing::Ended(sleeper)) kill(sleeper, SIGKILL);
  }
}

}  // namespace
}  // namespace corvane::e2e
