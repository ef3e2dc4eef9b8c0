// What the interface says about putting back after a failure: the failed
// command's own undo in the preview and the result, and the copy of what was
// removed, named with the nsc command that imports it, on the result screen
// and in the report of a plan cut short (the copy still there to read).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <thread>

#include "nsc/edits/token_file.h"
#include "support/fake_runner.h"
#include "support/scratch_dir.h"
#include "ui/app/end_while_slow.h"
#include "ui/driver.h"

namespace corvane::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace testing;

// A plan that deletes user amy, then adds bea; the restore of the delete
// imports amy from a copy in dir.
nsc::Plan renaming(const fs::path& dir, const std::string& add, const std::string& import) {
  nsc::Plan plan;
  plan.Title = "Rename user amy to bea";
  plan.Copies.push_back(
      nsc::UndoCopy{(dir / "copy" / "amy.jwt").string(),
                    "the user JWT of amy as it was stored",
                    {"import", "user", "--file", (dir / "copy/amy.jwt").string(), "--skip"},
                    "eyJ.amy.sig",
                    {{"generate", "creds", "-a", "A", "-n", "amy", "-o", "/tmp/amy.creds"}}});
  plan.AddDanger("delete the old user", {"delete", "user", "-n", "amy"});
  plan.Cmds.back().Restore = {nsc::Command{
      {import, "user", "--file", "amy.jwt"}, "put the user back from its JWT", false, {}, {}}};
  plan.Add("add the new user", {add, "user", "-n", "bea"});
  plan.Cmds.back().Undo = {
      nsc::Command{{"delete", "user", "-n", "bea"}, "delete what the add left", true, {}, {}}};
  return plan;
}

class PlanUndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runner_ = std::make_shared<corvane::testing::FakeRunner>([](const nsc::ArgList& args) {
      // Asked before a plan's first command: the store's operator is still current.
      if (args == nsc::ArgList{"env"}) {
        return corvane::testing::Printed(corvane::testing::EnvTable("/tmp/store", "acme"));
      }
      if (args[0] == "fail") return corvane::testing::Failed("Error: no such thing");
      return corvane::testing::Printed("[ OK ] done");
    });
    nsc::Dirs dirs;
    dirs.All = "/tmp/h";
    m_ = New(runner_, dirs);
    m_->Update(Size(160, 40));
    m_->Update(Loaded(SmallStore()));
  }

  // Previews and runs the plan as the loop would; the result screen's text.
  std::string Run(const nsc::Plan& plan) {
    m_->runPlan(plan);
    EXPECT_EQ(m_->scr, screenPreview);
    preview_ = Plain(*m_);
    const term::Cmd run = m_->Update(Key("y"));
    EXPECT_TRUE(run);
    if (run) m_->Update(run());
    EXPECT_EQ(m_->scr, screenResult);
    return Plain(*m_);
  }

  corvane::testing::ScratchDir dir_{"corvane-plan-undo"};
  std::shared_ptr<corvane::testing::FakeRunner> runner_;
  std::unique_ptr<Model> m_;
  std::string preview_;
};

// The add fails having left part of its work: the preview shows what takes
// it back, and the result says the store is as it was, with no copy left.
TEST_F(PlanUndoTest, TheFailedCommandsUndoShowsInThePreviewAndTheResult) {
  const std::string result = Run(renaming(dir_.Path(), "fail", "import"));
  EXPECT_NE(preview_.find("      ↺ if it fails: delete what the add left\n"
                          "        nsc -H /tmp/h delete user -n bea"),
            std::string::npos)
      << preview_;
  EXPECT_NE(preview_.find("Before the first command the user JWT of amy as it was stored is "
                          "copied, owner-only, to " +
                          (dir_.Path() / "copy" / "amy.jwt").string()),
            std::string::npos)
      << preview_;
  EXPECT_EQ(runner_->Calls(), (std::vector<nsc::ArgList>{{"env"},
                                                         {"delete", "user", "-n", "amy"},
                                                         {"fail", "user", "-n", "bea"},
                                                         {"delete", "user", "-n", "bea"},
                                                         {"import", "user", "--file", "amy.jwt"}}));
  EXPECT_NE(result.find("↺ What the failed command and those before it changed was put back: "
                        "the store is as it was."),
            std::string::npos)
      << result;
  EXPECT_NE(result.find("↺ ✓ nsc -H /tmp/h delete user -n bea"), std::string::npos) << result;
  EXPECT_NE(result.find("↺ ✓ nsc -H /tmp/h import user --file amy.jwt"), std::string::npos);
  EXPECT_EQ(result.find("is kept in"), std::string::npos) << result;
  EXPECT_FALSE(fs::exists(dir_.Path() / "copy"));
}

// The restore fails: the copy stays, and the result says where it is and
// the exact nsc command lines that import it and write its creds again.
TEST_F(PlanUndoTest, AFailedRestoreNamesTheKeptCopyAndItsImport) {
  const std::string result = Run(renaming(dir_.Path(), "fail", "fail"));
  const std::string copy = (dir_.Path() / "copy" / "amy.jwt").string();
  EXPECT_NE(result.find("✗ Restoring what the commands before it removed failed"),
            std::string::npos)
      << result;
  EXPECT_NE(result.find("the user JWT of amy as it was stored is kept in " + copy +
                        "; if it is missing from the store, put it back with:\n    nsc -H "
                        "/tmp/h import user --file " +
                        copy +
                        " --skip\n    nsc -H /tmp/h generate creds -a A -n amy -o "
                        "/tmp/amy.creds\n"),
            std::string::npos)
      << result;
  ASSERT_TRUE(fs::exists(copy));
  std::ifstream in(copy);
  std::string token;
  in >> token;
  EXPECT_EQ(token, "eyJ.amy.sig");
}

// Cut short as corvane ends, after the delete: the report names the copy,
// its import and the creds step, and neither the end of the plan nor the removal of the
// token files at exit takes the copy away. Ending nsc lasts for the
// process, so this runs in one of its own.
TEST(InterruptedCopyTest, TheReportNamesTheCopyWhichIsStillThere) {
  const auto check = [] {
    corvane::testing::ScratchDir dir("corvane-interrupted-copy");
    const EndedPlan ended = EndWhileSlow(dir, renaming(dir.Path(), "slow", "import"));
    nsc::RemoveTokenFiles();
    const std::string copy = (dir.Path() / "copy" / "amy.jwt").string();
    const std::string want = "  the user JWT of amy as it was stored is kept in " + copy +
                             "; if it is missing from the store, put it back with:\n      " +
                             ended.nsc + " import user --file " + copy + " --skip\n      " +
                             ended.nsc + " generate creds -a A -n amy -o /tmp/amy.creds\n";
    std::cerr << ended.report;
    const bool ok = ended.returned && ended.report.ends_with(want) && fs::exists(copy);
    std::error_code ignored;
    fs::remove_all(dir.Path(), ignored);
    std::exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(check(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace corvane::ui
