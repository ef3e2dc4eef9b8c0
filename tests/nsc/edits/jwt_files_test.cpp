/*
 * Checks the plans that import an account or user from a JWT file and that export an operator,
 * account or user JWT. The tests cover which flag each boolean adds and when the plan counts as
 * dangerous.
 */
#include "nsc/edits/jwt_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "nsc/store.h"

namespace corvane::nsc {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(ImportAccountTest, OverwriteIsDangerous) {
  // The three booleans map in order to --overwrite, --force and --skip. Only overwrite changes the
  // description and makes the plan dangerous.
  Plan plain = ImportAccount("/a.jwt", false, false, false);
  EXPECT_EQ(plain.Title, "Import an account from /a.jwt");
  ASSERT_EQ(plain.Cmds.size(), 1u);
  EXPECT_EQ(plain.Cmds[0].Args, (ArgList{"import", "account", "--file", "/a.jwt"}));
  EXPECT_EQ(plain.Cmds[0].Desc, "read the JWT and add the account");
  EXPECT_FALSE(plain.Dangerous());
  EXPECT_THAT(plain.Notes, IsEmpty());

  Plan all = ImportAccount("/a.jwt", true, true, true);
  EXPECT_EQ(all.Cmds[0].Args,
            (ArgList{"import", "account", "--file", "/a.jwt", "--overwrite", "--force", "--skip"}));
  EXPECT_EQ(all.Cmds[0].Desc, "read the JWT and replace the account of the same name");
  EXPECT_TRUE(all.Dangerous());
}

TEST(ImportUserTest, AlwaysNotesTheIssuingAccount) {
  // ImportUser takes overwrite and then skip; the note about the issuing account appears whether
  // or not either one is set.
  Plan plain = ImportUser("/u.creds", false, true);
  EXPECT_EQ(plain.Title, "Import a user from /u.creds");
  EXPECT_EQ(plain.Cmds[0].Args, (ArgList{"import", "user", "--file", "/u.creds", "--skip"}));
  EXPECT_EQ(plain.Cmds[0].Desc,
            "read the JWT (or creds) and add the user to the account that issued it");
  EXPECT_FALSE(plain.Dangerous());
  EXPECT_THAT(plain.Notes, ElementsAre("the account that issued the user must already be in the "
                                       "store; a creds file brings the private key in as well"));
  Plan over = ImportUser("/u.creds", true, false);
  EXPECT_EQ(over.Cmds[0].Args, (ArgList{"import", "user", "--file", "/u.creds", "--overwrite"}));
  EXPECT_TRUE(over.Dangerous());
}

TEST(ExportJWTTest, DescribesTheEntity) {
  struct Case {
    int kind;
    std::string title;
    ArgList args;
  };
  const Case cases[] = {
      {KindOperator,
       "Export the operator JWT of O",
       {"describe", "operator", "-n", "O", "--raw", "--output-file", "/o.jwt"}},
      {KindAccount,
       "Export the account JWT of O",
       {"describe", "account", "-n", "O", "--raw", "--output-file", "/o.jwt"}},
      {KindUser,
       "Export the user JWT of O",
       {"describe", "user", "-a", "A", "-n", "O", "--raw", "--output-file", "/o.jwt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // The account name is passed for every kind, but only the user command uses it, as -a.
    Plan plan = ExportJWT(c.kind, "A", "O", "/o.jwt");
    EXPECT_EQ(plan.Title, c.title);
    ASSERT_EQ(plan.Cmds.size(), 1u);
    EXPECT_EQ(plan.Cmds[0].Args, c.args);
    EXPECT_FALSE(plan.Dangerous());
  }
  // Kind 3 gives an empty plan rather than a command.
  EXPECT_TRUE(ExportJWT(3, "A", "O", "/o.jwt").Empty());
}

}  // namespace
}  // namespace corvane::nsc
