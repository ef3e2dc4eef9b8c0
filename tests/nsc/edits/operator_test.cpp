/*
 * Unit tests of the operator plan builders without running nsc. OperatorSpecFrom copies operator
 * claims into a spec, and a given system account takes precedence. EditOperator compares a loaded
 * spec with a wanted one and issues either no command or a single "edit operator" command, plus
 * notes for changes nsc cannot make. The remaining tests check the argument lists, titles and
 * descriptions from Push, Pull, AddOperator, Init and the select plans, including the "--" placed
 * before names that start with '-'.
 */
#include "nsc/edits/operator.h"

#include <gtest/gtest.h>

namespace corvane::nsc {
namespace {

TEST(OperatorSpecFrom, CopiesClaimsAndPrefersTheGivenSystemAccount) {
  OperatorSpec bare;
  bare.Name = "O";
  // With no claims only the name is copied; the given "SYS" is ignored too.
  EXPECT_TRUE(OperatorSpecFrom("O", nullptr, "SYS") == bare);
  jwt::OperatorClaims c;
  c.AccountServerURL = "http://a";
  c.OperatorServiceURLs = {"nats://x"};
  c.SystemAccount = "APUB";
  c.StrictSigningKeyUsage = true;
  c.SigningKeys = {"OSK"};
  c.Claims.Tags = {"t"};
  OperatorSpec s = OperatorSpecFrom("O", &c, "");
  EXPECT_EQ(s.AccountServerURL, "http://a");
  EXPECT_EQ(s.ServiceURLs, StringList{"nats://x"});
  EXPECT_EQ(s.SystemAccount, "APUB");
  EXPECT_TRUE(s.RequireSigningKeys);
  EXPECT_EQ(s.SigningKeys, StringList{"OSK"});
  EXPECT_EQ(s.Tags, StringList{"t"});
  // A nonempty system account passed in replaces the one in the claims.
  EXPECT_EQ(OperatorSpecFrom("O", &c, "SYS").SystemAccount, "SYS");
}

TEST(EditOperator, TranslatesChanges) {
  // Expiry and start are empty here, so the "nothing" case gives no command.
  OperatorSpec loaded{"O", "http://old", {"nats://a"}, "SYS", true, {"OK1"}, {"t1"}, "", ""};
  struct Case {
    const char* name;
    OperatorSpec after;
    ArgList args;  // empty: no command
    StringList notes;
  };
  // Copies loaded and applies one change, so each case differs only in the fields it touches.
  auto edited = [&](auto change) {
    OperatorSpec s = loaded;
    change(s);
    return s;
  };
  const Case cases[] = {
      {"nothing", loaded, {}, {}},
      {"url cleared",
       edited([](OperatorSpec& s) { s.AccountServerURL = ""; }),
       {"--rm-account-jwt-server-url"},
       {}},
      {"url changed",
       edited([](OperatorSpec& s) { s.AccountServerURL = "http://new"; }),
       {"--account-jwt-server-url", "http://new"},
       {}},
      {"service urls",
       edited([](OperatorSpec& s) {
         // Additions go in one comma-joined --service-url, and removals follow in
         // --rm-service-url.
         s.ServiceURLs = {"nats://b", "nats://c"};
       }),
       {"--service-url", "nats://b,nats://c", "--rm-service-url", "nats://a"},
       {}},
      {"service url differing only in case",
       edited([](OperatorSpec& s) { s.ServiceURLs = {"NATS://A"}; }),
       {},
       {}},
      {"system account cleared",
       edited([](OperatorSpec& s) { s.SystemAccount = ""; }),
       {},
       {"nsc cannot clear the system account; it was left as is"}},
      {"system account changed",
       edited([](OperatorSpec& s) { s.SystemAccount = "OTHER"; }),
       {"--system-account", "OTHER"},
       {}},
      {"signing keys not required",
       edited([](OperatorSpec& s) { s.RequireSigningKeys = false; }),
       {"--require-signing-keys=false"},
       {}},
      {"keys and tags",
       edited([](OperatorSpec& s) {
         // "T1" matches the stored "t1" regardless of case, so only t2 is added; "generate" adds a
         // key and OK1 is removed.
         s.SigningKeys = {"generate"};
         s.Tags = {"T1", "t2"};
       }),
       {"--sk", "generate", "--rm-sk", "OK1", "--tag", "t2"},
       {}},
      {"dates always sent",
       edited([](OperatorSpec& s) {
         // Dates are sent whenever they are set, even "0", since they are not compared with the
         // loaded spec.
         s.Expiry = "0";
         s.Start = "2020-01-01";
       }),
       {"--expiry", "0", "--start", "2020-01-01"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plan plan = EditOperator(loaded, c.after);
    EXPECT_EQ(plan.Title, "Edit operator O");
    EXPECT_EQ(plan.Notes, c.notes);
    // An empty expected list means the plan must have no command at all.
    if (c.args.empty()) {
      EXPECT_TRUE(plan.Empty());
      continue;
    }
    ASSERT_EQ(plan.Cmds.size(), 1u);
    ArgList want{"edit", "operator"};
    want.insert(want.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(plan.Cmds[0].Args, want);
    EXPECT_EQ(plan.Cmds[0].Desc, "apply the changes");
    EXPECT_FALSE(plan.Cmds[0].Danger);
  }
}

TEST(PushPull, AllAccountsWinsOverTheName) {
  struct Case {
    Plan plan;
    ArgList args;
  };
  const Case cases[] = {
      {Push("A", true, false), {"push", "-A"}},
      {Push("A", false, false), {"push", "-a", "A"}},
      {Push("", false, true), {"push", "--force"}},
      {Pull("A", true, true), {"pull", "-A", "--overwrite-newer"}},
      {Pull("A", false, false), {"pull", "-a", "A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plan.Title);
    ASSERT_EQ(c.plan.Cmds.size(), 1u);
    EXPECT_EQ(c.plan.Cmds[0].Args, c.args);
    // Every push and pull step is dangerous.
    EXPECT_TRUE(c.plan.Cmds[0].Danger);
  }
  EXPECT_EQ(Push("", true, false).Title, "Push to the account server");
  EXPECT_EQ(Pull("", true, false).Cmds[0].Desc,
            "replace the local JWT(s) with the server's version");
}

TEST(AddOperator, CreatesOrImports) {
  Plan created = AddOperator("O", true, true, "", "1y");
  EXPECT_EQ(created.Title, "Add operator O");
  ASSERT_EQ(created.Cmds.size(), 1u);
  // Flags follow a fixed order: name, signing key, system account, expiry.
  EXPECT_EQ(created.Cmds[0].Args, (ArgList{"add", "operator", "-n", "O", "--generate-signing-key",
                                           "--sys", "--expiry", "1y"}));
  EXPECT_EQ(created.Cmds[0].Desc, "create the operator (and select it)");
  EXPECT_TRUE(created.Notes.empty());

  Plan imported = AddOperator("O", true, true, "/tmp/op.jwt", "1y");
  // An import sends only the name and -u with the source; the other options are dropped, with one
  // note.
  EXPECT_EQ(imported.Cmds[0].Args, (ArgList{"add", "operator", "-n", "O", "-u", "/tmp/op.jwt"}));
  EXPECT_EQ(imported.Notes,
            StringList{"an imported operator is taken as it is, so a generated signing key, a "
                       "system account and the expiry could not be applied"});
  Plan plain = AddOperator("", false, false, "http://x/jwt", "");
  // An empty name leaves out -n, and a URL source also goes through -u.
  EXPECT_EQ(plain.Cmds[0].Args, (ArgList{"add", "operator", "-u", "http://x/jwt"}));
  EXPECT_TRUE(plain.Notes.empty());
}

TEST(Init, SetsTheAccountServerURLAfterwards) {
  Plan bare = Init("env", "", "");
  EXPECT_EQ(bare.Title, "Initialize an environment named env");
  ASSERT_EQ(bare.Cmds.size(), 1u);
  EXPECT_EQ(bare.Cmds[0].Args, (ArgList{"init", "-n", "env"}));
  EXPECT_EQ(bare.Cmds[0].Desc, "create operator, system account, account and user named env");

  Plan full = Init("env", "/tmp/s", "http://as:9090/jwt/v1");
  ASSERT_EQ(full.Cmds.size(), 2u);
  // The directory goes to init with -d; the account server URL needs a second edit operator
  // command, and neither step is dangerous.
  EXPECT_EQ(full.Cmds[0].Args, (ArgList{"init", "-n", "env", "-d", "/tmp/s"}));
  EXPECT_EQ(full.Cmds[1].Args,
            (ArgList{"edit", "operator", "--account-jwt-server-url", "http://as:9090/jwt/v1"}));
  EXPECT_FALSE(full.Dangerous());
}

TEST(Select, OperatorAndAccount) {
  Plan op = SelectOperator("O");
  EXPECT_EQ(op.Title, "Select operator O");
  EXPECT_EQ(op.Cmds.at(0).Args, (ArgList{"select", "operator", "O"}));
  EXPECT_EQ(op.Cmds.at(0).Desc, "make it the current operator for nsc");
  Plan acct = SelectAccount("A");
  EXPECT_EQ(acct.Title, "Select account A");
  EXPECT_EQ(acct.Cmds.at(0).Args, (ArgList{"select", "account", "A"}));
  EXPECT_EQ(acct.Cmds.at(0).Desc, "make it the current account for nsc");
  // A name nsc would read as a flag goes behind "--".
  EXPECT_EQ(SelectOperator("-o").Cmds.at(0).Args, (ArgList{"select", "operator", "--", "-o"}));
  EXPECT_EQ(SelectAccount("-a").Cmds.at(0).Args, (ArgList{"select", "account", "--", "-a"}));
}

}  // namespace
}  // namespace corvane::nsc
