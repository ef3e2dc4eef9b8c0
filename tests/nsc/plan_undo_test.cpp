// What a plan puts back after a failure beyond the Restore steps: the failed
// command's own Undo, and the copies of what it removes, written before the
// first command and kept while they may still be needed.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "nsc/plan.h"
#include "support/scratch_dir.h"

namespace corvane::nsc {
namespace {

// Records the argument lists it is asked to run; fails those whose first
// argument is "fail", and may stop the progress at the one named stopAt.
class RecordingRunner : public Runner {
 public:
  Result Run(const ArgList& args) const override {
    ran.push_back(args);
    if (progress != nullptr && args == stopAt) progress->Stop();
    Result r;
    if (!args.empty() && args[0] == "fail") {
      r.ExitCode = 1;
      r.Stderr = "boom";
      r.Err = Error("exit status 1");
    }
    return r;
  }
  mutable std::vector<ArgList> ran;
  PlanProgress* progress = nullptr;
  ArgList stopAt;
};

Command step(ArgList args) {
  return Command{std::move(args), "step", false, {}, {}};
}

std::string bytesOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// A failed command's Undo runs first when it left something behind (or has
// no way to tell), and the result says the store is back only when all of it
// ran well.
TEST(PlanUndo, TheFailedCommandsUndoRunsBeforeTheRestoresWhenItLeftSomething) {
  const struct {
    const char* name;
    std::optional<bool> leftBehind;  // none: no LeftBehind
    ArgList undo;
    std::vector<ArgList> want;
    Restored outcome;
    bool partial;
  } cases[] = {
      {"it left something",
       true,
       {"undo", "2"},
       {{"1"}, {"fail", "2"}, {"undo", "2"}, {"undo", "1"}},
       Restored::Done,
       true},
      {"it left nothing",
       false,
       {"undo", "2"},
       {{"1"}, {"fail", "2"}, {"undo", "1"}},
       Restored::Done,
       false},
      {"no way to tell",
       std::nullopt,
       {"undo", "2"},
       {{"1"}, {"fail", "2"}, {"undo", "2"}, {"undo", "1"}},
       Restored::Done,
       true},
      {"its undo fails",
       true,
       {"fail", "undo"},
       {{"1"}, {"fail", "2"}, {"fail", "undo"}},
       Restored::Failed,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Plan plan;
    plan.AddDanger("one", {"1"});
    plan.Cmds.back().Restore = {step({"undo", "1"})};
    plan.Add("two", {"fail", "2"});
    plan.Cmds.back().Undo = {step(c.undo)};
    if (c.leftBehind) plan.Cmds.back().LeftBehind = [left = *c.leftBehind] { return left; };
    plan.Add("three", {"3"});
    RecordingRunner runner;
    PlanProgress progress(plan.Cmds.size());
    const std::vector<Result> results = plan.Execute(runner, &progress);
    EXPECT_EQ(runner.ran, c.want);
    EXPECT_EQ(RestoreOutcome(results), c.outcome);
    EXPECT_EQ(Partial(results), c.partial);
    EXPECT_EQ(progress.Partial(), c.partial);
    EXPECT_TRUE(Failed(results));
    std::vector<const Command*> restores = plan.RestoresAfter(1, c.partial);
    ASSERT_EQ(restores.size(), c.partial ? 2u : 1u);
    EXPECT_EQ(restores.back(), &plan.Cmds[0].Restore[0]);
  }
}

// An Undo belongs to its command's failure: a later failure leaves it out.
TEST(PlanUndo, AnUndoIsNotRunWhenALaterCommandFails) {
  Plan plan;
  plan.Add("one", {"1"});
  plan.Cmds.back().Undo = {step({"undo", "1"})};
  plan.Cmds.back().Restore = {step({"restore", "1"})};
  plan.Add("two", {"fail", "2"});
  RecordingRunner runner;
  const std::vector<Result> results = plan.Execute(runner);
  EXPECT_EQ(runner.ran, (std::vector<ArgList>{{"1"}, {"fail", "2"}, {"restore", "1"}}));
  EXPECT_FALSE(Partial(results));
}

class PlanCopies : public ::testing::Test {
 protected:
  // A plan that deletes, then fails or not at its second command, with a
  // copy of "the JWT" in a fresh directory of the scratch directory.
  Plan Deleting(const ArgList& second, const ArgList& restore = {"import"}) {
    Plan plan;
    plan.AddDanger("delete", {"delete"});
    plan.Cmds.back().Restore = {step(restore)};
    plan.Add("add", second);
    plan.Copies.push_back(UndoCopy{(dir_.Path() / "copy" / "u.jwt").string(),
                                   "the JWT of u",
                                   {"import", "user", "--file", "u.jwt"},
                                   "eyJ.token.sig"});
    return plan;
  }
  std::filesystem::path Copy() const { return dir_.Path() / "copy" / "u.jwt"; }

  testing::ScratchDir dir_{"corvane-copies"};
};

// The copy is there, owner-only, before the first command runs, and goes
// once the plan ended well or put back what it removed; when putting back
// fails it stays, and KeptCopies names it.
TEST_F(PlanCopies, AreWrittenFirstAndKeptOnlyWhenARestoreFails) {
  const struct {
    const char* name;
    ArgList second, restore;
    bool kept;
  } cases[] = {
      {"the plan runs to its end", {"add"}, {"import"}, false},
      {"the restore puts it back", {"fail", "add"}, {"import"}, false},
      {"the restore fails", {"fail", "add"}, {"fail", "import"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_.Path() / "copy");
    Plan plan = Deleting(c.second, c.restore);
    struct SeesCopy : RecordingRunner {
      const std::filesystem::path* copy;
      mutable bool seen = false;
      Result Run(const ArgList& args) const override {
        if (args == ArgList{"delete"}) {
          struct stat st;
          seen = ::stat(copy->c_str(), &st) == 0 && (st.st_mode & 0777) == 0600 &&
                 bytesOf(*copy) == "eyJ.token.sig";
        }
        return RecordingRunner::Run(args);
      }
    } runner;
    const std::filesystem::path copy = Copy();
    runner.copy = &copy;
    plan.Execute(runner);
    EXPECT_TRUE(runner.seen);
    EXPECT_EQ(std::filesystem::exists(copy), c.kept);
    EXPECT_EQ(std::filesystem::exists(copy.parent_path()), c.kept);
    EXPECT_EQ(KeptCopies(plan), c.kept ? plan.Copies : std::vector<UndoCopy>{});
  }
}

// A copy that cannot be written (its directory's name is taken) stops the
// plan before its first command, and removes the copies already written.
TEST_F(PlanCopies, NothingRunsWhenACopyCannotBeWritten) {
  Plan plan = Deleting({"add"});
  UndoCopy first = plan.Copies.front();
  first.Path = (dir_.Path() / "first" / "a.jwt").string();
  plan.Copies.insert(plan.Copies.begin(), first);
  std::filesystem::create_directory(dir_.Path() / "copy");
  RecordingRunner runner;
  const std::vector<Result> results = plan.Execute(runner);
  EXPECT_TRUE(runner.ran.empty());
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].Refused);
  EXPECT_EQ(results[0].Err->Message(),
            "the copy of the JWT of u that would put it back could not be written (mkdir " +
                (dir_.Path() / "copy").string() + ": File exists): nothing was run");
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "first"));
}

// Cut short after the removal ran, the plan keeps the copy for the report;
// stopped before anything ran, it keeps nothing.
TEST_F(PlanCopies, AreKeptWhenThePlanIsCutShortAfterItsFirstCommand) {
  for (const bool afterDelete : {true, false}) {
    SCOPED_TRACE(afterDelete ? "after the delete" : "before anything ran");
    std::filesystem::remove_all(dir_.Path() / "copy");
    Plan plan = Deleting({"add"});
    PlanProgress progress(plan.Cmds.size());
    if (!afterDelete) progress.Stop();
    RecordingRunner runner;
    runner.progress = &progress;
    runner.stopAt = {"delete"};
    plan.Execute(runner, &progress);
    EXPECT_EQ(runner.ran.size(), afterDelete ? 1u : 0u);
    EXPECT_EQ(std::filesystem::exists(Copy()), afterDelete);
  }
}

}  // namespace
}  // namespace corvane::nsc
