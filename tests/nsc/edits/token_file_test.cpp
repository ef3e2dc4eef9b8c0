#include "nsc/edits/token_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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

TEST(TokenFileTest, PicksAFreshDirectoryEachTime) {
  EXPECT_NE(TokenFile("a").Path(), TokenFile("a").Path());
}

}  // namespace
}  // namespace corvane::nsc
