// Ending nsc runs: those of a group when the user leaves a read-only run,
// every one when corvane ends. A script that sleeps stands in for an nsc
// that hangs.
#include "nsc/children.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

#include "nsc/runner.h"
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

}  // namespace
}  // namespace corvane::nsc
