#include "nsc/edits/token_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "nsc/shell_line.h"
#include "support/fake_runner.h"
#include "support/scoped_env.h"
#include "support/scratch_dir.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(TokenFileTest, WritesAPrivateFileAndRemovesItsDirectory) {
  TokenFile file("the-token");
  Plan plan;
  file.AddWrite(plan);
  file.AddRemove(plan);
  ASSERT_EQ(plan.Cmds.size(), 3u);
  const std::string dir = fs::path(file.Path()).parent_path().string();
  EXPECT_FALSE(fs::exists(dir));

  ASSERT_FALSE(plan.Cmds[0].Local().has_value());
  ASSERT_FALSE(plan.Cmds[1].Local().has_value());
  EXPECT_EQ(readFile(file.Path()), "the-token");
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(file.Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  ASSERT_FALSE(plan.Cmds[2].Local().has_value());
  EXPECT_FALSE(fs::exists(dir));
}

// The write step's shown line holds a JWT as it is, but never the text of a
// creds file, whose seed would reach the preview and the result screen; the
// file itself gets the whole text all the same.
TEST(TokenFileTest, ShowsAJWTButNeverASeed) {
  const std::string jwt = "eyJhbGciOiJlZDI1NTE5LW5rZXkifQ.eyJzdWIiOiJVIn0.c2ln";
  const std::string creds = "-----BEGIN NATS USER JWT-----\n" + jwt +
                            "\n------END NATS USER JWT------\n\n"
                            "-----BEGIN USER NKEY SEED-----\nSUAEXAMPLESEED\n"
                            "------END USER NKEY SEED------\n";
  const struct {
    std::string token;
    bool shown;
  } cases[] = {{jwt, true}, {creds, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    TokenFile file(c.token, "a private copy of u.creds", "u.creds");
    Plan plan;
    file.AddWrite(plan);
    ASSERT_EQ(plan.Cmds.size(), 2u);
    std::string shown;
    for (const std::string& word : plan.Cmds[1].Args) shown += word + " ";
    EXPECT_EQ(shown.find(c.token) != std::string::npos, c.shown) << shown;
    EXPECT_EQ(shown.find("SUAEXAMPLESEED"), std::string::npos) << shown;
    if (!c.shown) {
      EXPECT_NE(shown.find("<a private copy of u.creds>"), std::string::npos);
    }
    ASSERT_FALSE(plan.Cmds[0].Local().has_value());
    ASSERT_FALSE(plan.Cmds[1].Local().has_value());
    EXPECT_EQ(readFile(file.Path()), c.token);
    file.AddRemove(plan);
    ASSERT_FALSE(plan.Cmds.back().Local().has_value());
  }
}

// A private copy of a file is shown as a copy of the file, owner-only and
// failing on a name already there: run by the shell or as the step, it
// leaves the same file, and a seed in it is never shown. A file that no
// longer holds the bytes read refuses the plan when it is confirmed, and
// the step itself.
TEST(TokenFileTest, ACopyOfAFileIsShownAsTheCopyItMakes) {
  corvane::testing::ScratchDir dir;
  corvane::testing::ScopedCwd cwd(dir.Path());
  const std::string creds =
      "-----BEGIN NATS USER JWT-----\neyJ.u.sig\n------END NATS USER JWT------\n\n"
      "-----BEGIN USER NKEY SEED-----\nSUAEXAMPLESEED\n------END USER NKEY SEED------\n";
  const std::string source = "-u.creds";  // read as a flag unless marked a path
  std::ofstream(source) << creds;
  const corvane::testing::FakeRunner runner(
      [](const ArgList&) { return corvane::testing::Printed(""); });
  for (const bool shell : {true, false}) {
    SCOPED_TRACE(shell ? "shell" : "step");
    const TokenFile copy = TokenFile::CopyOf(source, creds, "a private copy of u.creds", "u.creds");
    Plan plan;
    copy.AddWrite(plan);
    ASSERT_EQ(plan.Cmds.size(), 2u);
    const std::string line = ShellLine(plan.Cmds[1].Args);
    EXPECT_EQ(line, "( umask 077 && set -C && cat -- -u.creds > " + copy.Path() + " )");
    EXPECT_EQ(copy.SameSource()(runner), std::nullopt);
    ASSERT_FALSE(plan.Cmds[0].Local().has_value());
    const auto write = [&] {
      return shell ? std::system((line + " 2>/dev/null").c_str()) == 0
                   : !plan.Cmds[1].Local().has_value();
    };
    EXPECT_TRUE(write());
    EXPECT_EQ(readFile(copy.Path()), creds);
    struct stat st {};
    ASSERT_EQ(::stat(copy.Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(write());  // the name is taken
    copy.AddRemove(plan);
    EXPECT_FALSE(plan.Cmds.back().Local().has_value());
  }

  const TokenFile copy = TokenFile::CopyOf(source, creds, "a private copy of u.creds", "u.creds");
  Plan plan;
  copy.AddWrite(plan);
  copy.AddRemove(plan);
  ASSERT_FALSE(plan.Cmds[0].Local().has_value());
  for (const bool gone : {false, true}) {
    SCOPED_TRACE(gone ? "gone" : "changed");
    if (gone) {
      fs::remove(source);
    } else {
      std::ofstream(source) << "another user's JWT";
    }
    const std::string how = gone ? " is gone" : " changed";
    const std::optional<Error> refused = copy.SameSource()(runner);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->Message(), source + how +
                                      " since it was read for the preview: nothing was run, make "
                                      "the change again");
    const std::optional<Error> failed = plan.Cmds[1].Local();
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->Message(), source + how + " since it was read");
    EXPECT_FALSE(fs::exists(copy.Path()));
  }
  EXPECT_FALSE(plan.Cmds[2].Local().has_value());
  // A token that is no copy of a file is never refused so.
  EXPECT_EQ(TokenFile("t").SameSource()(runner), std::nullopt);
}

TEST(TokenFileTest, RefusesADirectoryItDidNotMake) {
  TokenFile file("t");
  Plan plan;
  file.AddWrite(plan);
  file.AddRemove(plan);
  const fs::path dir = fs::path(file.Path()).parent_path();
  fs::create_directory(dir);
  std::ofstream(dir / "other") << "keep";

  auto err = plan.Cmds[0].Local();
  ASSERT_TRUE(err.has_value());
  EXPECT_NE(err->Message().find("mkdir"), std::string::npos);
  EXPECT_TRUE(plan.Cmds[1].Local().has_value());
  EXPECT_FALSE(plan.Cmds[2].Local().has_value());  // nothing of its own to remove
  EXPECT_TRUE(fs::exists(dir / "other"));
  fs::remove_all(dir);
}

TEST(TokenFileTest, RemovesTheDirectoryWhenThePlanStoppedEarly) {
  std::string dir;
  {
    TokenFile file("t");
    Plan plan;
    file.AddWrite(plan);
    dir = fs::path(file.Path()).parent_path().string();
    ASSERT_FALSE(plan.Cmds[0].Local().has_value());
    ASSERT_FALSE(plan.Cmds[1].Local().has_value());
    EXPECT_TRUE(fs::exists(file.Path()));
  }
  EXPECT_FALSE(fs::exists(dir));
}

// For the ways out that run no destructor (exit, a fatal signal): what a plan
// made and still holds goes; the plan's own removal then finds nothing to do.
TEST(TokenFileTest, RemoveTokenFilesTakesWhatPlansStillHold) {
  TokenFile kept("kept"), done("done");
  Plan keptPlan, donePlan;
  kept.AddWrite(keptPlan);
  kept.AddRemove(keptPlan);
  done.AddWrite(donePlan);
  done.AddRemove(donePlan);
  for (const Command& c : donePlan.Cmds) ASSERT_FALSE(c.Local().has_value());
  ASSERT_FALSE(keptPlan.Cmds[0].Local().has_value());
  ASSERT_FALSE(keptPlan.Cmds[1].Local().has_value());
  // A directory of the same name made again by someone else is not ours.
  const fs::path doneDir = fs::path(done.Path()).parent_path();
  fs::create_directory(doneDir);

  RemoveTokenFiles();
  EXPECT_FALSE(fs::exists(fs::path(kept.Path()).parent_path()));
  EXPECT_TRUE(fs::exists(doneDir));
  EXPECT_FALSE(keptPlan.Cmds[2].Local().has_value());
  fs::remove(doneDir);
}

// The steps run on the plan's worker while the interface reads what they
// left for an interrupted plan's report, and the last copy of the plan may
// go on the worker: no data race between them (the sanitizers' builds).
TEST(TokenFileTest, StepsOnTheWorkerRaceNothingTheInterfaceReads) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    auto plan = std::make_shared<Plan>();
    TokenFile file("the-token");
    file.AddWrite(*plan);
    file.AddRemove(*plan);
    const std::string dir = fs::path(file.Path()).parent_path().string();
    std::vector<std::function<std::vector<std::string>()>> leftovers = plan->Leftovers;
    std::thread worker([plan = std::move(plan)]() mutable {
      for (const Command& c : plan->Cmds) (void)c.Local();
      plan.reset();
    });
    size_t seen = 0;
    for (int look = 0; look < 50; ++look) {
      for (const auto& leftover : leftovers) seen += leftover().size();
    }
    worker.join();
    leftovers.clear();
    EXPECT_LE(seen, 50u);
    EXPECT_FALSE(fs::exists(dir));
  }
}

TEST(TokenFileTest, PicksAFreshDirectoryEachTime) {
  EXPECT_NE(TokenFile("a").Path(), TokenFile("a").Path());
}

}  // namespace
}  // namespace corvane::nsc
