// "~/" in typed paths: only that prefix is the home directory.
#include "ui/actions/expand_path.h"

#include <gtest/gtest.h>

#include "support/scoped_env.h"

namespace corvane::ui {
namespace {

using corvane::testing::ScopedEnv;

TEST(ExpandPathTest, ReplacesOnlyALeadingTildeSlash) {
  ScopedEnv home("HOME", "/home/ann");
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"file under home", "~/a.creds", "/home/ann/a.creds"},
      {"cleaned", "~/x/../y//z/", "/home/ann/y/z"},
      {"home itself", "~/", "/home/ann"},
      {"lone tilde", "~", "~"},
      {"other user", "~bob/a", "~bob/a"},
      {"absolute", "/tmp/a", "/tmp/a"},
      {"relative", "a/../b", "a/../b"},
      {"blanks kept", " ~/a", " ~/a"},
      {"trailing blank kept", "~/a ", "/home/ann/a "},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(expandPath(c.input), c.expected);
  }
}

TEST(ExpandPathTest, FallsBackToThePasswordEntryWithoutHome) {
  ScopedEnv home("HOME", nullptr);
  const std::string out = expandPath("~/a");
  // The account's home directory from the password database, or unchanged
  // when it has none; never a path relative to the working directory.
  EXPECT_TRUE(out == "~/a" || (out.starts_with("/") && out.ends_with("/a"))) << out;
}

}  // namespace
}  // namespace corvane::ui
