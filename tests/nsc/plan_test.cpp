#include "nsc/plan.h"

#include "nsc/arg_limits.h"

#include <gtest/gtest.h>

#include "nsc/children.h"

namespace corvane::nsc {
namespace {

// Records the argument lists it is asked to run; fails the run whose first
// argument is "fail".
class RecordingRunner : public Runner {
 public:
  Result Run(const ArgList& args) const override {
    ran.push_back(args);
    Result r;
    r.Args = {"overwritten"};
    if (!args.empty() && args[0] == "fail") {
      r.ExitCode = 1;
      r.Stderr = "boom";
      r.Err = Error("exit status 1");
    }
    if (!args.empty() && args[0] == "quiet-failure") {
      r.Stdout = "/tmp/ctx.json\n";
      r.Stderr =
          "[ OK ] checked\n[ERR ] failed to write context file: `/tmp/ctx.json` already exists\n";
    }
    return r;
  }
  mutable std::vector<ArgList> ran;
};

TEST(Plan, ExecuteStopsAfterTheFirstFailure) {
  Plan plan;
  plan.Add("one", {"a"});
  plan.AddDanger("two", {"fail", "x"});
  plan.Add("three", {"c"});
  RecordingRunner runner;
  std::vector<Result> results = plan.Execute(runner);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].Args, ArgList{"a"});
  EXPECT_TRUE(results[0].OK());
  EXPECT_EQ(results[1].Args, (ArgList{"fail", "x"}));
  EXPECT_FALSE(results[1].OK());
  EXPECT_TRUE(Failed(results));
  EXPECT_EQ(runner.ran.size(), 2u);
}

TEST(Plan, AnOutputLineMarkedAsFailureFailsARunThatExitedZero) {
  Plan plan;
  plan.FailsOn = "[ERR ]";
  plan.Add("one", {"quiet-failure"});
  plan.Add("two", {"quiet-failure"});
  RecordingRunner runner;
  std::vector<Result> results = plan.Execute(runner);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].OK());
  EXPECT_EQ(results[0].Err,
            Error("[ERR ] failed to write context file: `/tmp/ctx.json` already exists"));
  EXPECT_TRUE(Failed(results));

  // Without the marker the same output is a success.
  plan.FailsOn.clear();
  EXPECT_TRUE(plan.Execute(runner)[0].OK());
}

TEST(Plan, ExecuteRunsNothingWhenACommandHoldsANulByte) {
  bool localRan = false;
  Plan plan;
  plan.AddLocal("local",
                [&]() -> std::optional<Error> {
                  localRan = true;
                  return std::nullopt;
                },
                {"rm", "x"});
  plan.AddDanger("delete", {"delete", "user", "-n", "a"});
  plan.Add("add", {"add", "user", "-n", std::string("b\0c", 3)});
  RecordingRunner runner;
  std::vector<Result> results = plan.Execute(runner);
  EXPECT_TRUE(runner.ran.empty());
  EXPECT_FALSE(localRan);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(Failed(results));
  EXPECT_EQ(results[0].Args, plan.Cmds[2].Args);
  EXPECT_EQ(results[0].Stderr,
            "command 3: argument \"b\\x00c\" holds a NUL byte, which nsc would receive cut short: "
            "nothing was run");
}

TEST(Plan, ExecuteOfNoCommandsGivesNoResults) {
  RecordingRunner runner;
  std::vector<Result> results = Plan{}.Execute(runner);
  EXPECT_TRUE(results.empty());
  EXPECT_FALSE(Failed(results));
}

TEST(Plan, LocalStepsRunInsteadOfNsc) {
  int calls = 0;
  Plan plan;
  plan.AddLocal("remove",
                [&]() -> std::optional<Error> {
                  ++calls;
                  return std::nullopt;
                },
                {"rm", "-r", "/x"});
  plan.AddLocal("fail", []() -> std::optional<Error> { return Error("denied"); }, {"rm", "/y"});
  plan.Add("never", {"b"});
  RecordingRunner runner;
  std::vector<Result> results = plan.Execute(runner);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(runner.ran.empty());
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].Stdout, "done");
  EXPECT_EQ(results[0].ExitCode, 0);
  EXPECT_EQ(results[0].Args, (ArgList{"rm", "-r", "/x"}));
  EXPECT_EQ(results[1].Stderr, "denied");
  EXPECT_EQ(results[1].ExitCode, 1);
  EXPECT_EQ(results[1].Err, Error("denied"));
  EXPECT_TRUE(Failed(results));
}

TEST(Plan, EmptyAndDangerous) {
  Plan plan;
  EXPECT_TRUE(plan.Empty());
  EXPECT_TRUE(Empty(nullptr));
  EXPECT_TRUE(Empty(&plan));
  plan.Add("one", {"a"});
  EXPECT_FALSE(plan.Dangerous());
  EXPECT_FALSE(Empty(&plan));
  plan.AddLocal("rm", [] { return std::optional<Error>(); }, {"rm"});
  EXPECT_TRUE(plan.Dangerous());
  EXPECT_TRUE(plan.Cmds.back().Danger);
}

// A plan stopped while a step runs starts no later step and, when that step
// fails, puts nothing back: nothing may start as corvane ends. Stopped while
// it puts back what it removed, it starts no later restore step. Its
// progress tells a step that ran from one that failed and one that was
// never started, the restore steps after the plan's own.
TEST(Plan, ProgressStoppedMidRunStartsNoLaterStep) {
  using Step = PlanProgress::Step;
  const struct {
    const char* name;
    ArgList second;  // the plan's second command; the runner stops the plan at "stop"
    std::vector<Step> atStop;
    std::vector<Step> after;
    std::vector<ArgList> ran;
  } cases[] = {
      {"a step of the plan",
       {"fail", "stop"},
       {Step::kRan, Step::kRunning, Step::kNotRun},
       {Step::kRan, Step::kFailed, Step::kNotRun},
       {{"a"}, {"fail", "stop"}}},
      {"a restore step",
       {"fail"},
       {Step::kRan, Step::kFailed, Step::kNotRun, Step::kRunning, Step::kNotRun},
       {Step::kRan, Step::kFailed, Step::kNotRun, Step::kRan, Step::kNotRun},
       {{"a"}, {"fail"}, {"undo", "stop"}}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Plan plan;
    plan.AddDanger("one", {"a"});
    plan.Cmds.back().Restore = {Command{{"undo", "stop"}, "restore", false, {}, {}},
                                Command{{"undo", "b"}, "restore", false, {}, {}}};
    plan.Add("two", tc.second);
    plan.Add("three", {"c"});
    PlanProgress progress(plan.Cmds.size());
    RecordingRunner recorder;
    struct StoppingRunner : Runner {
      const RecordingRunner& inner;
      PlanProgress& progress;
      const std::vector<Step>& atStop;
      StoppingRunner(const RecordingRunner& r, PlanProgress& p, const std::vector<Step>& s)
          : inner(r), progress(p), atStop(s) {}
      Result Run(const ArgList& args) const override {
        if (args.back() == "stop") EXPECT_EQ(progress.Stop(), atStop);
        return inner.Run(args);
      }
    } runner(recorder, progress, tc.atStop);
    EXPECT_EQ(plan.Execute(runner, &progress).size(), tc.ran.size());
    EXPECT_EQ(recorder.ran, tc.ran);
    EXPECT_TRUE(progress.Done());
    EXPECT_EQ(progress.Settle(std::chrono::milliseconds(0)), tc.after);
  }

  PlanProgress marks(3);
  Result failed;
  failed.Err = Error("exit status 1");
  Result refused;
  refused.Err = Error(std::string(kNotStarted));
  ASSERT_TRUE(marks.Start(0) && marks.Start(1) && marks.Start(2));
  marks.Finish(0, Result{});
  marks.Finish(1, failed);
  marks.Finish(2, refused);
  EXPECT_EQ(marks.Settle(std::chrono::milliseconds(0)),
            (std::vector<PlanProgress::Step>{PlanProgress::Step::kRan, PlanProgress::Step::kFailed,
                                             PlanProgress::Step::kNotRun}));
}

Command step(ArgList args) {
  return Command{std::move(args), "restore", false, {}, {}};
}

// After a failure the restore steps of the commands that ran go latest
// first; the failed command's own, and those of commands never run, do not.
TEST(Plan, RestoreStepsOfTheCommandsThatRanFollowAFailureLatestFirst) {
  const struct {
    const char* name;
    ArgList third;              // the third command
    std::vector<ArgList> want;  // every argument list run, in order
    Restored outcome;
  } cases[] = {
      {"a failure",
       {"fail", "3"},
       {{"1"}, {"2"}, {"fail", "3"}, {"undo", "2"}, {"undo", "1a"}, {"undo", "1b"}},
       Restored::Done},
      {"no failure", {"3"}, {{"1"}, {"2"}, {"3"}, {"4"}}, Restored::None},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Plan plan;
    plan.AddDanger("one", {"1"});
    plan.Cmds.back().Restore = {step({"undo", "1a"}), step({"undo", "1b"})};
    plan.Add("two", {"2"});
    plan.Cmds.back().Restore = {step({"undo", "2"})};
    plan.Add("three", tc.third);
    plan.Cmds.back().Restore = {step({"undo", "3"})};
    plan.Add("four", {"4"});
    plan.Cmds.back().Restore = {step({"undo", "4"})};
    RecordingRunner runner;
    const std::vector<Result> results = plan.Execute(runner);
    EXPECT_EQ(runner.ran, tc.want);
    EXPECT_EQ(RestoreOutcome(results), tc.outcome);
    EXPECT_EQ(Failed(results), tc.outcome != Restored::None);
    for (size_t i = 0; i < results.size(); ++i)
      EXPECT_EQ(results[i].Restore, i > 2 && tc.outcome != Restored::None) << i;
  }
}

TEST(Plan, ARestoreStepThatFailsEndsTheRestore) {
  Plan plan;
  plan.AddDanger("one", {"1"});
  plan.Cmds.back().Restore = {step({"undo", "1"})};
  plan.Add("two", {"2"});
  plan.Cmds.back().Restore = {step({"fail", "undo"}), step({"undo", "2b"})};
  plan.Add("three", {"fail"});
  RecordingRunner runner;
  const std::vector<Result> results = plan.Execute(runner);
  EXPECT_EQ(runner.ran, (std::vector<ArgList>{{"1"}, {"2"}, {"fail"}, {"fail", "undo"}}));
  EXPECT_EQ(RestoreOutcome(results), Restored::Failed);
  EXPECT_TRUE(Failed(results));
}

TEST(Plan, ExecuteRunsNothingWhenAnArgumentIsOverTheSystemsLimit) {
  Plan plan;
  plan.AddDanger("delete", {"delete", "user", "-n", "a"});
  plan.Add("add", {"add", "user", "--allow-pub", std::string(kMaxArgBytes + 1, 'x')});
  RecordingRunner runner;
  const std::vector<Result> results = plan.Execute(runner);
  EXPECT_TRUE(runner.ran.empty());
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].Args, plan.Cmds[1].Args);
  EXPECT_EQ(results[0].Stderr,
            "command 2: the value of --allow-pub is 131072 bytes, over the "
            "131071 bytes the system passes in one argument: nothing was run");
  // One byte less passes.
  plan.Cmds[1].Args.back().pop_back();
  EXPECT_FALSE(plan.Refusal().has_value());
}

}  // namespace
}  // namespace corvane::nsc
