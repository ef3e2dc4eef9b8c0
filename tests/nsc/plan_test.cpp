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

// Stops the progress when it runs a command whose last argument is "stop",
// expecting the steps to stand as given at that moment; runs everything
// through the recording runner.
struct StoppingRunner : Runner {
  const RecordingRunner& inner;
  PlanProgress& progress;
  std::vector<PlanProgress::Step> atStop;
  StoppingRunner(const RecordingRunner& r, PlanProgress& p, std::vector<PlanProgress::Step> steps)
      : inner(r), progress(p), atStop(std::move(steps)) {}
  Result Run(const ArgList& args) const override {
    if (args.back() == "stop") {
      EXPECT_EQ(progress.Stop(), atStop);
    }
    return inner.Run(args);
  }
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
// fails, puts nothing back: nothing may start as corvane ends. Its progress
// tells a step that ran from one that failed and one that was never started.
TEST(Plan, ProgressStoppedMidRunStartsNoLaterStep) {
  Plan plan;
  plan.AddDanger("one", {"a"});
  plan.Cmds.back().Restore = {Command{{"undo", "a"}, "restore", false, {}, {}}};
  plan.Add("two", {"fail", "stop"});
  plan.Add("three", {"c"});
  PlanProgress progress(plan.Cmds.size());
  RecordingRunner recorder;
  StoppingRunner runner(
      recorder, progress,
      {PlanProgress::Step::kRan, PlanProgress::Step::kRunning, PlanProgress::Step::kNotRun});
  EXPECT_EQ(plan.Execute(runner, &progress).size(), 2u);
  EXPECT_EQ(recorder.ran, (std::vector<ArgList>{{"a"}, {"fail", "stop"}}));
  EXPECT_TRUE(progress.Done());
  EXPECT_EQ(progress.Settle(std::chrono::milliseconds(0)),
            (std::vector<PlanProgress::Step>{PlanProgress::Step::kRan, PlanProgress::Step::kFailed,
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

Command step(ArgList args) {
  return Command{std::move(args), "restore", false, {}, {}};
}

// corvane ending while a restore step runs: no later restore step starts,
// and the progress shows the restore steps after the plan's own, so that the
// report can say which put-back was cut short.
TEST(Plan, ProgressStoppedMidRestoreStartsNoLaterRestoreStep) {
  using Step = PlanProgress::Step;
  Plan plan;
  plan.AddDanger("one", {"a"});
  plan.Cmds.back().Restore = {step({"undo", "stop"}), step({"undo", "more"})};
  plan.AddDanger("two", {"b"});
  plan.Cmds.back().Restore = {step({"undo", "b"})};
  plan.Add("three", {"fail", "c"});
  PlanProgress progress(plan.Cmds.size());
  RecordingRunner recorder;
  StoppingRunner runner(recorder, progress,
                        {Step::kRan, Step::kRan, Step::kFailed, Step::kRan, Step::kRunning});
  EXPECT_EQ(plan.Execute(runner, &progress).size(), 5u);
  EXPECT_EQ(recorder.ran,
            (std::vector<ArgList>{{"a"}, {"b"}, {"fail", "c"}, {"undo", "b"}, {"undo", "stop"}}));
  EXPECT_EQ(progress.Settle(std::chrono::milliseconds(0)),
            (std::vector<Step>{Step::kRan, Step::kRan, Step::kFailed, Step::kRan, Step::kRan}));
  EXPECT_EQ(plan.RestoresAfter(2),
            (std::vector<const Command*>{&plan.Cmds[1].Restore[0], &plan.Cmds[0].Restore[0],
                                         &plan.Cmds[0].Restore[1]}));
  EXPECT_EQ(plan.RestoresAfter(0), std::vector<const Command*>{});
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

// The checks run after the Sources, in order, before the first command;
// the first that fails refuses the plan and no later check runs.
TEST(Plan, ExecuteRunsNothingWhenACheckFails) {
  RecordingRunner runner;
  std::vector<std::string> asked;
  Plan plan;
  plan.Add("one", {"one"});
  plan.Add("two", {"two"});
  const auto check = [&](std::string name, bool fails) -> PreRunCheck {
    return [&asked, name, fails](const Runner& r) -> std::optional<Error> {
      r.Run({"env"});
      asked.push_back(name);
      if (fails) return Error(name + " changed: nothing was run");
      return std::nullopt;
    };
  };
  plan.Checks = {check("first", false), check("second", true), check("third", true)};
  const std::vector<Result> results = plan.Execute(runner);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].Refused);
  EXPECT_FALSE(results[0].OK());
  EXPECT_EQ(results[0].Err->Message(), "second changed: nothing was run");
  EXPECT_EQ(results[0].Args, ArgList{"one"});
  EXPECT_EQ(asked, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(runner.ran, (std::vector<ArgList>{{"env"}, {"env"}}));

  plan.Checks = {check("first", false)};
  asked.clear();
  runner.ran.clear();
  EXPECT_EQ(plan.Execute(runner).size(), 2u);
  EXPECT_EQ(runner.ran, (std::vector<ArgList>{{"env"}, {"one"}, {"two"}}));
}

}  // namespace
}  // namespace corvane::nsc
