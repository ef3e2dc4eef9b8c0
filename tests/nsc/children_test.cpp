// Ending nsc runs: those of a group when the user leaves a read-only run,
// every one when corvane ends. A script that sleeps stands in for an nsc
// that hangs.
#include "nsc/children.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

#include "nsc/runner.h"
#include "support/processes.h"
#include "support/scratch_dir.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ChildrenTest : public ::testing::Test {
 protected:
  ChildrenTest() {
    // Each run leaves a mark, so a run that was refused is seen not to have started.
    dirs_.Binary =
        scratch_.Script("nsc", "echo started >> '" + Marks().string() + "'\nexec sleep 60");
  }

  fs::path Marks() const { return scratch_.Path() / "marks"; }
  size_t Started() const {
    std::ifstream in(Marks());
    size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  }

  // Starts a run in group on a thread of its own, once the script has marked it.
  std::future<Result> Start(std::shared_ptr<RunGroup> group) {
    const size_t before = Started();
    auto run = std::async(std::launch::async, [this, group] {
      RunGroup::Scope scope(group);
      return Exec(dirs_).Run({"list", "keys"});
    });
    for (int i = 0; i < 500 && Started() == before; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(Started(), before + 1);
    return run;
  }

  testing::ScratchDir scratch_{"corvane-children"};
  Dirs dirs_;
};

TEST_F(ChildrenTest, EndingAGroupEndsItsRunAndStartsNoMore) {
  auto group = std::make_shared<RunGroup>();
  auto other = std::make_shared<RunGroup>();
  std::future<Result> ended = Start(group);
  std::future<Result> running = Start(other);
  group->End();
  ASSERT_EQ(ended.wait_for(10s), std::future_status::ready);
  const Result r = ended.get();
  EXPECT_EQ(r.ExitCode, -1);
  EXPECT_EQ(r.Message(), "signal: killed");
  // The other group's run goes on.
  EXPECT_EQ(running.wait_for(200ms), std::future_status::timeout);
  other->End();

  RunGroup::Scope scope(group);
  const Result refused = Exec(dirs_).Run({"list", "keys"});
  EXPECT_EQ(refused.Message(), kNotStarted);
  EXPECT_EQ(Started(), 2u);
}

// A wrapper that does not exec nsc waits for it: ending the wrapper alone
// would leave nsc running, to finish its change after corvane.
TEST(ChildrenGroupTest, EndingARunEndsWhatItStarted) {
  testing::ScratchDir scratch("corvane-wrapper");
  const fs::path pidFile = scratch.Path() / "pid";
  Dirs dirs;
  dirs.Binary = scratch.Script("nsc", "sleep 60 & echo $! > '" + pidFile.string() + "'; wait");
  auto group = std::make_shared<RunGroup>();
  auto run = std::async(std::launch::async, [&] {
    RunGroup::Scope scope(group);
    return Exec(dirs).Run({"list", "keys"});
  });
  pid_t child = 0;
  for (int i = 0; i < 500 && child == 0; ++i) {
    std::this_thread::sleep_for(10ms);
    std::ifstream(pidFile) >> child;
  }
  ASSERT_GT(child, 0);
  group->End();
  ASSERT_EQ(run.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(run.get().Message(), "signal: killed");
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    gone = testing::Ended(child);
    if (!gone) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone) << "what the wrapper started outlived the run";
  if (!gone) kill(child, SIGKILL);
}

// EndAllRuns is for the end of corvane: it runs in a process of its own here.
TEST_F(ChildrenTest, EndingEveryRunLeavesNoneRunningAndStartsNoMore) {
  EXPECT_EXIT(
      {
        std::future<Result> first = Start(std::make_shared<RunGroup>());
        std::future<Result> second =
            std::async(std::launch::async, [this] { return Exec(dirs_).Run({"validate"}); });
        while (Started() < 2) std::this_thread::sleep_for(10ms);
        EndAllRuns();
        const bool ended = first.wait_for(10s) == std::future_status::ready &&
                           second.wait_for(10s) == std::future_status::ready &&
                           first.get().Message() == "signal: killed" &&
                           second.get().Message() == "signal: killed";
        const bool refused = Exec(dirs_).Run({"env"}).Message() == kNotStarted && Started() == 2;
        std::exit(ended && refused ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A signal that ends corvane while a thread is starting nsc, the child
// already running and its pid not yet kept, still ends that child: the
// handler waits for the start instead of raising its signal at once.
TEST(ChildrenStartTest, ASignalWhileNscIsStartingEndsItToo) {
  testing::ScratchDir scratch("corvane-start");
  const fs::path pidFile = scratch.Path() / "pid";
  EXPECT_EXIT(
      {
        EndRunsOnSignals();
        // A thread free to take the signal, as the event loop's is.
        std::thread([] {
          for (;;) pause();
        }).detach();
        Track([&](pid_t* pid) {
          char arg0[] = "sleep", arg1[] = "60";
          char* argv[] = {arg0, arg1, nullptr};
          // Holding none of this process's pipes, it cannot keep the test waiting.
          posix_spawn_file_actions_t actions;
          posix_spawn_file_actions_init(&actions);
          posix_spawn_file_actions_addclosefrom_np(&actions, 0);
          const int err = posix_spawnp(pid, "sleep", &actions, nullptr, argv, environ);
          posix_spawn_file_actions_destroy(&actions);
          std::ofstream(pidFile) << *pid;
          kill(getpid(), SIGTERM);
          std::this_thread::sleep_for(200ms);  // slow to keep the pid
          return err;
        });
        std::this_thread::sleep_for(10s);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  pid_t child = 0;
  std::ifstream(pidFile) >> child;
  ASSERT_GT(child, 0);
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    gone = testing::Ended(child);
    if (!gone) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone) << "the nsc being started outlived corvane";
  if (!gone) kill(child, SIGKILL);
}

}  // namespace
}  // namespace corvane::nsc
