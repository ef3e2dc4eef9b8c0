// Read-only nsc runs: busy screen, then the text screen that returns where
// the key was pressed, or the error line with nsc's message.
#include <gtest/gtest.h>

#include "support/fake_runner.h"
#include "ui/driver.h"

namespace corvane::ui {
namespace {

using namespace testing;
using namespace corvane::testing;

// Each test starts from a Model on a FakeRunner, laid out 90 columns wide and loaded with
// SmallStore, so the expected screens are fixed.
class RunTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake answers by the first argument: "broken" fails, "validate" writes to stderr and
    // exits with status 1, and anything else prints a tab then its last argument, so "generate
    // creds -n alice" prints "out\tof alice".
    runner_ = std::make_shared<FakeRunner>([](const nsc::ArgList& args) {
      if (args[0] == "broken") return Failed("Error: no such thing");
      if (args[0] == "validate") {
        return Ran("", "| user \"old\": claim is expired |\nError: validation found errors",
                   "exit status 1");
      }
      return Printed("out\tof " + args.back());
    });
    m_ = New(runner_, nsc::Dirs{});
    m_->Update(Size(90, 30));
    m_->Update(Loaded(SmallStore()));
  }

  // Feeds the command's message back into the model; the test fails if the action returned no
  // command.
  void Finish(const term::Cmd& cmd) {
    ASSERT_TRUE(cmd);
    m_->Update(cmd());
  }

  std::shared_ptr<FakeRunner> runner_;
  std::unique_ptr<Model> m_;
};

TEST_F(RunTextTest, ShowsTheOutputAndReturnsWhereTheKeyWasPressed) {
  m_->scr = screenDetails;
  // runText only switches to the busy screen; nsc runs when Finish calls the returned command, so
  // Calls is checked after it.
  term::Cmd cmd = m_->runText("Credentials of alice", {"generate", "creds", "-n", "alice"});
  EXPECT_EQ(m_->scr, screenBusy);
  EXPECT_NE(Plain(*m_).find("Running nsc generate creds -n alice…"), std::string::npos);
  Finish(cmd);
  EXPECT_EQ(runner_->Calls(), (std::vector<nsc::ArgList>{{"generate", "creds", "-n", "alice"}}));
  ASSERT_EQ(m_->scr, screenText);
  const std::string screen = Plain(*m_);
  EXPECT_NE(screen.find("Credentials of alice"), std::string::npos);
  // The tab expands to the next stop at column 8: "out" is 3 wide, plus 5 spaces.
  EXPECT_NE(screen.find("out     of alice"), std::string::npos);  // tabs expanded
  m_->Update(Key("esc"));
  EXPECT_EQ(m_->scr, screenDetails);

  // A later run from the main screen goes back there, not to the older text's screen.
  m_->scr = screenMain;
  Finish(m_->runText("Other", {"describe", "x"}));
  m_->Update(Key("q"));
  EXPECT_EQ(m_->scr, screenMain);
}

TEST_F(RunTextTest, AFailedRunPutsNscAndItsMessageOnTheErrorLine) {
  m_->scr = screenDetails;
  m_->setStatus("old");
  // The error line shows the arguments space-joined, unquoted: "x y" reads as two words.
  Finish(m_->runText("T", {"broken", "-a", "x y"}));
  EXPECT_EQ(m_->scr, screenMain);
  EXPECT_EQ(m_->errMsg, "nsc broken -a x y: Error: no such thing");
  EXPECT_EQ(m_->status, "");
}

TEST_F(RunTextTest, ValidationThatFindsProblemsShowsItsReport) {
  Finish(m_->Update(Key("V")));
  ASSERT_EQ(m_->scr, screenText);
  const std::vector<std::string> lines = Lines(*m_);
  EXPECT_NE(lines[0].find("Validation (nsc validate -A) — failed"), std::string::npos);
  // rfind at position 0 returning 0 checks that the line starts with this text.
  EXPECT_EQ(lines[1].rfind("✗ nsc validate -A: Error: validation found errors", 0), 0u);
  EXPECT_NE(Plain(*m_).find("user \"old\": claim is expired"), std::string::npos);
  m_->Update(Key("esc"));
  EXPECT_EQ(m_->scr, screenMain);
}

}  // namespace
}  // namespace corvane::ui
