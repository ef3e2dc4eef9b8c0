#include "nsc/plan.h"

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

// A plan stopped while a step runs starts no later step, and its progress
// tells a step that ran from one that failed and one that was never started.
TEST(Plan, ProgressStoppedMidRunStartsNoLaterStep) {
  Plan plan;
  plan.Add("one", {"a"});
  plan.Add("two", {"stop"});
  plan.Add("three", {"c"});
  PlanProgress progress(plan.Cmds.size());
  RecordingRunner recorder;
  struct StoppingRunner : Runner {
    const RecordingRunner& inner;
    PlanProgress& progress;
    StoppingRunner(const RecordingRunner& r, PlanProgress& p) : inner(r), progress(p) {}
    Result Run(const ArgList& args) const override {
      if (args[0] == "stop") {
        EXPECT_EQ(progress.Stop(), (std::vector<PlanProgress::Step>{PlanProgress::Step::kRan,
                                                                    PlanProgress::Step::kRunning,
                                                                    PlanProgress::Step::kNotRun}));
      }
      return inner.Run(args);
    }
  } runner(recorder, progress);
  EXPECT_EQ(plan.Execute(runner, &progress).size(), 2u);
  EXPECT_EQ(recorder.ran, (std::vector<ArgList>{{"a"}, {"stop"}}));
  EXPECT_TRUE(progress.Done());
  EXPECT_EQ(progress.Settle(std::chrono::milliseconds(0)),
            (std::vector<PlanProgress::Step>{PlanProgress::Step::kRan, PlanProgress::Step::kRan,
                                             PlanProgress::Step::kNotRun}));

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

}  // namespace
}  // namespace corvane::nsc
