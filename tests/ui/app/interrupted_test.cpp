// What really happened when a run did not run to its end: a plan cut short
// as the interface ends is reported step by step, a read-only run the user
// leaves with esc ends its nsc, a run that never started or was killed says
// why, and a finished run leaves no stale status or error behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <thread>

#include "nsc/blocking.h"
#include "nsc/edits/account.h"
#include "nsc/edits/keys.h"
#include "nsc/edits/revocations.h"
#include "nsc/edits/user.h"
#include "support/fake_runner.h"
#include "support/scratch_dir.h"
#include "ui/app/end_while_slow.h"
#include "ui/live_test.h"

namespace corvane::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace testing;

// Runs plan through a Model over an nsc that sleeps on "slow" (once it has
// made the file "slow" beside it), fails on "fail" and prints "ok" otherwise;
// ends the interface while the slow step runs, and exits 0 when the report is
// what want gives for the nsc's path. EndAllRuns lasts for the process, so
// each test runs this in one of its own.
void endWhileSlow(const nsc::Plan& plan, const std::function<std::string(std::string)>& want) {
  corvane::testing::ScratchDir dir("corvane-interrupted");
  const EndedPlan ended = EndWhileSlow(dir, plan, "fail) exit 1 ;;");
  std::cerr << ended.report;
  const int code = ended.returned && ended.report == want(ended.nsc) ? 0 : 1;
  // std::exit runs no destructor of this frame: the directory goes first.
  std::error_code ignored;
  fs::remove_all(dir.Path(), ignored);
  std::exit(code);
}

// The interface ending while the second of three steps runs: the loop has
// already restored the terminal, then endRuns stops the plan, ends nsc and
// says which step ran, which was cut short and which never ran.
TEST(InterruptedPlanTest, EndingWhileAStepRunsReportsEveryStep) {
  nsc::Plan plan;
  plan.Title = "Rename user amy to bea";
  plan.Add("add the new user", {"add", "user", "-n", "bea"});
  plan.Add("take the old one out", {"slow", "user amy"});
  plan.AddDanger("delete the old user", {"delete", "user", "-n", "amy"});
  const auto want = [](const std::string& nsc) {
    return "corvane: warning: the plan \"Rename user amy to bea\" was interrupted; finish or "
           "undo it by hand:\n"
           "  ran:         " +
           nsc +
           " add user -n bea\n"
           "  interrupted: " +
           nsc +
           " slow 'user amy'\n"
           "  not run:     " +
           nsc + " delete user -n amy\n";
  };
  EXPECT_EXIT(endWhileSlow(plan, want), ::testing::ExitedWithCode(0), "");
}

// The interface ending while a failed plan puts back what ran before the
// failure: the report says which restore step was cut short and which never
// ran, since the store is then neither as it was nor as planned.
TEST(InterruptedPlanTest, EndingWhileARestoreStepRunsReportsTheRestore) {
  nsc::Plan plan;
  plan.Title = "Rename user amy to bea";
  plan.AddDanger("delete the old user", {"delete", "user", "-n", "amy"});
  plan.Cmds.back().Restore = {
      nsc::Command{{"slow", "import amy"}, "put the user back", false, {}, {}},
      nsc::Command{{"write", "creds"}, "write its creds again", false, {}, {}}};
  plan.Add("add the new user", {"fail", "bea"});
  const auto want = [](const std::string& nsc) {
    return "corvane: warning: the plan \"Rename user amy to bea\" was interrupted; finish or "
           "undo it by hand:\n"
           "  ran:         " +
           nsc +
           " delete user -n amy\n"
           "  failed:      " +
           nsc +
           " fail bea\n"
           "  then, to put back what the commands before it removed:\n"
           "  interrupted: " +
           nsc +
           " slow 'import amy'\n"
           "  not run:     " +
           nsc + " write creds\n";
  };
  EXPECT_EXIT(endWhileSlow(plan, want), ::testing::ExitedWithCode(0), "");
}

// A Model over an nsc that prints "ok", showing the preview of plan.
std::unique_ptr<Model> previewing(const nsc::Plan& plan) {
  auto runner = std::make_shared<corvane::testing::FakeRunner>(
      [](const nsc::ArgList&) { return corvane::testing::Printed("ok"); });
  auto m = New(runner, nsc::Dirs{});
  m->Update(Loaded(SmallStore()));
  m->runPlan(plan);
  return m;
}

TEST(InterruptedPlanTest, APlanThatRanToItsEndIsNotReported) {
  nsc::Plan plan;
  plan.Title = "Two steps";
  plan.Add("one", {"a"});
  plan.Add("two", {"b"});
  auto m = previewing(plan);
  const term::Cmd run = m->Update(Key("y"));
  run();  // the result has not reached the loop when the interface ends
  using Step = nsc::PlanProgress::Step;
  EXPECT_EQ(m->interruptedReport({Step::kRan, Step::kRunning}, {Step::kRan, Step::kRan}), "");
  EXPECT_EQ(m->interruptedReport({Step::kFailed, Step::kNotRun}, {Step::kFailed, Step::kNotRun}),
            "");
}

// A failed plan whose restore steps all ran, or stopped at a failure of their
// own, was not cut short by the end of the interface; one ended before its
// first restore step started was.
TEST(InterruptedPlanTest, ARestoreThatEndedByItselfIsNotReported) {
  nsc::Plan plan;
  plan.Title = "Two steps";
  plan.AddDanger("one", {"a"});
  plan.Cmds.back().Restore = {nsc::Command{{"undo", "a"}, "undo one", false, {}, {}},
                              nsc::Command{{"redo", "a"}, "then this", false, {}, {}}};
  plan.Add("two", {"b"});
  auto m = previewing(plan);
  using Step = nsc::PlanProgress::Step;
  const std::vector<Step> restored = {Step::kRan, Step::kFailed, Step::kRan, Step::kRan};
  EXPECT_EQ(m->interruptedReport(restored, restored), "");
  const std::vector<Step> restoreFailed = {Step::kRan, Step::kFailed, Step::kFailed};
  EXPECT_EQ(m->interruptedReport(restoreFailed, restoreFailed), "");
  const std::string notStarted =
      m->interruptedReport({Step::kRan, Step::kFailed}, {Step::kRan, Step::kFailed});
  EXPECT_NE(notStarted.find("  then, to put back what the commands before it removed:\n"
                            "  not run:     nsc undo a\n"
                            "  not run:     nsc redo a\n"),
            std::string::npos)
      << notStarted;
}

// A key file that is a FIFO makes nsc generate creds block where corvane
// cannot foresee it: esc leaves the busy screen and ends that nsc, and its
// late message changes nothing.
TEST_F(LiveModelTest, EscEndsAReadOnlyRunThatHangs) {
  const std::string pub = UserOf("A", "u").Claims->Claims.Subject;
  const fs::path key = m_->store->Keys.at(pub).KeyPath;
  fs::remove(key);
  ASSERT_EQ(mkfifo(key.c_str(), 0600), 0);
  Select(nsc::KindUser, "u");
  Press({"c"});
  ASSERT_EQ(m_->scr, screenPicker);
  m_->pk->cursor = 1;  // "show": nsc generate creds
  auto ran = std::async(std::launch::async, m_->Update(Key("enter")));
  ASSERT_EQ(m_->scr, screenBusy);
  EXPECT_NE(Screen().find("esc stop nsc and go back"), std::string::npos) << Screen();
  EXPECT_EQ(ran.wait_for(500ms), std::future_status::timeout);
  m_->setError("an older error");
  Press({"esc"});
  EXPECT_EQ(m_->scr, screenMain);
  EXPECT_EQ(m_->status, "Stopped: Running nsc generate creds -a A -n u…");
  ASSERT_EQ(ran.wait_for(10s), std::future_status::ready) << "nsc was not ended";
  m_->Update(ran.get());
  EXPECT_EQ(m_->scr, screenMain);
  EXPECT_EQ(m_->status, "Stopped: Running nsc generate creds -a A -n u…");
  EXPECT_EQ(m_->errMsg, "");
}

// With a FIFO among the users the load says so and every action whose nsc
// would block on it is refused on the error line, naming the file.
TEST_F(LiveModelTest, ActionsThatWouldBlockOnAFifoAreRefused) {
  const fs::path fifo = temp_.Dir() / "acme" / "accounts" / "A" / "users" / "evil.jwt";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Reload();
  const std::string reason = nsc::BlockedReason(fifo.string());
  EXPECT_EQ(m_->errMsg, "list keys: not run: " + reason);
  EXPECT_NE(Screen().find("key unknown"), std::string::npos) << Screen();

  corvane::testing::ScratchDir out("corvane-keys-out");
  nsc::KeyExportSpec spec;
  spec.Dir = out.Path().string();
  spec.Users = true;
  const nsc::ArgList exportArgs = nsc::ExportKeys(spec).Cmds.at(0).Args;
  struct Case {
    std::string name;
    std::function<term::Cmd(Model&)> start;
    nsc::ArgList args;
  };
  const Case cases[] = {
      {"validate", [](Model& m) { return m.validate(); }, {"validate", "-A"}},
      {"expirations",
       [](Model& m) { return m.runExpirations("30d"); },
       {"expirations", "--json", "--within", "30d"}},
      {"export keys", [&](Model& m) { return m.runPlan(nsc::ExportKeys(spec)); }, exportArgs},
      // nsc reads every user of the account to delete it or to find a user
      // by name, and the FIFO user's own file for anything about that user.
      {"delete the account",
       [](Model& m) { return m.runPlan(nsc::DeleteAccount("A", true, false, false, false)); },
       {"delete", "account", "-n", "A", "--revoke"}},
      {"delete the user",
       [](Model& m) { return m.runPlan(nsc::DeleteUser("A", "evil", false, false, false)); },
       {"delete", "user", "-a", "A", "-n", "evil"}},
      {"revoke the user by name",
       [](Model& m) { return m.runPlan(nsc::RevokeUser("A", "evil", "")); },
       {"revocations", "add-user", "-a", "A", "-n", "evil"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_->scr = screenMain;
    EXPECT_EQ(c.start(*m_), nullptr);
    EXPECT_EQ(m_->scr, screenMain);
    EXPECT_EQ(m_->errMsg, "nsc " + base::Join(c.args, " ") + " not run: " + reason);
  }
}

// A command that never started, or that a signal ended, printed nothing: the
// result says why instead of "(no output)". (An argument over the system's
// limit, E2BIG, is refused before the preview and never gets this far.) The
// first such run is nsc env, asked which operator is current before the
// plan's first command.
TEST(RunResultTest, ARunWithoutOutputSaysWhyItFailed) {
  nsc::Dirs missing;
  missing.Binary = "/nonexistent/nsc";
  const struct {
    std::string name;
    std::shared_ptr<const nsc::Runner> runner;
    std::string why;
  } cases[] = {
      {"not started", std::make_shared<nsc::Exec>(missing),
       "    could not ask nsc which operator is current (nsc env: exec: \"/nonexistent/nsc\": "
       "stat /nonexistent/nsc: no such file or directory): nothing was run"},
      {"killed", std::make_shared<corvane::testing::FakeRunner>([](const nsc::ArgList&) {
         return corvane::testing::Ran("", "", "signal: killed", -1);
       }),
       "    could not ask nsc which operator is current (nsc env: signal: killed): nothing was "
       "run"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = New(c.runner, nsc::Dirs{});
    m->Update(Size(200, 30));
    m->Update(Loaded(SmallStore()));
    nsc::Plan plan;
    plan.Title = "Validate";
    plan.Add("validate", {"validate"});
    m->runPlan(plan);
    m->Update(m->Update(Key("y"))());
    ASSERT_EQ(m->scr, screenResult);
    EXPECT_EQ(Lines(*m)[4], c.why);
  }
}

// Whatever the lines held ("Cancelled", an old error) is replaced once a run
// or a load has finished.
TEST(StatusLinesTest, AFinishedRunOrLoadClearsOldLines) {
  corvane::testing::ScratchDir dir("corvane-lines");
  auto runner = std::make_shared<corvane::testing::FakeRunner>([&](const nsc::ArgList& args) {
    if (args == nsc::ArgList{"env"}) {
      return corvane::testing::Printed(corvane::testing::EnvTable(dir.Path().string()));
    }
    return corvane::testing::Printed("ok");
  });
  struct Case {
    std::string name;
    std::function<term::Cmd(Model&)> start;
  };
  const Case cases[] = {
      {"plan",
       [](Model& m) {
         nsc::Plan plan;
         plan.Title = "One";
         plan.Add("one", {"a"});
         m.runPlan(plan);
         return m.Update(Key("y"));
       }},
      {"read-only run", [](Model& m) { return m.runText("Text", {"validate"}); }},
      {"reload", [](Model& m) { return m.busyReload(); }},
  };
  for (const Case& c : cases) {
    for (const bool error : {false, true}) {
      SCOPED_TRACE(c.name + (error ? " after an error" : " after a status"));
      auto m = New(runner, nsc::Dirs{});
      m->Update(Loaded(SmallStore()));
      error ? m->setError("no account server URL") : m->setStatus("Cancelled");
      const term::Cmd cmd = c.start(*m);
      ASSERT_TRUE(cmd);
      m->Update(cmd());
      EXPECT_EQ(m->status, "");
      EXPECT_EQ(m->errMsg, "");
    }
  }
}

}  // namespace
}  // namespace corvane::ui
