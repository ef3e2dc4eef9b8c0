/*
 * Tests the authorization-callout edit for account A, built from three functions.
 * AuthCalloutSpecFrom reads a spec out of account claims, ValidateAuthCallout checks an enabled
 * spec, and EditAuthCallout turns a before/after pair of specs into a Plan. Specs start from
 * enabled() and are changed one field at a time, and expected argument lists come from cmd(), so
 * each case shows only what differs. The edit cases expect at most one command, whose description
 * and danger flag depend on whether the callout is switched on, switched off or only changed.
 */
#include "nsc/edits/callout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace corvane::nsc {
namespace {

using ::testing::ElementsAre;

// The tests below use kU1 and kU2 as auth users, kA1 as a named allowed account and kX as the
// curve value.
const std::string kU1 = "UBH47AAH4PJMPBJNIVOSMULF5FJBSQUZSXGVP3K22TCUJEJKOSBLFWJE";
const std::string kU2 = "UB4KV7HSOXB55M6T3N6PY23FE6RLKZ2VSGEAYDMULJFO2LOOB4XE6WEC";
const std::string kA1 = "AA2MHYZH5TZBLT3VSRAIJU5BD7IY56AJWQSWAEWBIK2F3LWCAAOHQMJ3";
const std::string kX = "XC3RMO2EH4V5H7M6J6HWQANCRZIMAZZVMOWAKGY46QHL5APDFWWSFXP2";

// The baseline every edit case starts from. Going by the cases, the fields are account, enabled,
// auth users, allowed accounts and curve.
AuthCalloutSpec enabled() {
  return {"A", true, {kU1}, {kA1}, kX};
}

// Prepends the prefix that every expected command shares, so cmd({"--disable"}) becomes edit
// authcallout -a A --disable.
ArgList cmd(std::initializer_list<std::string> more) {
  ArgList a = {"edit", "authcallout", "-a", "A"};
  a.insert(a.end(), more);
  return a;
}

TEST(AuthCalloutSpecFromTest, IsEnabledWhenAnAuthUserIsNamed) {
  // With no claims, the spec keeps the account name but is disabled and empty.
  EXPECT_EQ(AuthCalloutSpecFrom("A", nullptr), (AuthCalloutSpec{"A", false, {}, {}, ""}));
  jwt::AccountClaims claims;
  claims.Authorization.AllowedAccounts = {"*"};
  claims.Authorization.XKey = kX;
  // Allowed accounts and a curve alone leave it disabled. Only a non-empty auth-user list enables
  // it, as the next check shows.
  EXPECT_FALSE(AuthCalloutSpecFrom("A", &claims).Enabled);
  claims.Authorization.AuthUsers = {kU1};
  EXPECT_EQ(AuthCalloutSpecFrom("A", &claims), (AuthCalloutSpec{"A", true, {kU1}, {"*"}, kX}));
}

TEST(ValidateAuthCalloutTest, ChecksAnEnabledCallout) {
  struct Case {
    std::string name;
    AuthCalloutSpec spec;
    std::string error;
  };
  // An empty error means the spec is accepted. A disabled spec is not checked at all, and the
  // wildcard passes when it stands alone.
  const Case cases[] = {
      {"disabled with anything", {"A", false, {}, {"*", kA1}, ""}, ""},
      {"only the wildcard", {"A", true, {kU1}, {"*"}, ""}, ""},
      {"no auth user",
       {"A", true, {}, {kA1}, ""},
       "an authorization callout needs at least one auth user (the key the authorization service "
       "connects with)"},
      {"wildcard and names",
       {"A", true, {kU1}, {kA1, "*"}, ""},
       "allowed accounts: \"*\" cannot be combined with named accounts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto err = ValidateAuthCallout(c.spec);
    // Compares the message text rather than only its presence, so a change of wording fails too.
    EXPECT_EQ(err ? err->Message() : "", c.error);
  }
}

TEST(EditAuthCalloutTest, BuildsOneCommand) {
  AuthCalloutSpec off{"A", false, {}, {}, ""};
  AuthCalloutSpec changed = enabled();
  changed.AuthUsers = {kU2};
  changed.AllowedAccounts = {"*"};
  AuthCalloutSpec noCurve = enabled();
  noCurve.Curve = "";
  AuthCalloutSpec generate = enabled();
  generate.Curve = "generate";
  AuthCalloutSpec offWithLists = enabled();
  offWithLists.Enabled = false;
  offWithLists.AuthUsers = {kU1, kU2};

  struct Case {
    std::string name;
    AuthCalloutSpec before, after;
    std::vector<ArgList> args;
    std::string desc;
    bool danger;
  };
  // Within each list, adds come before removals, and auth users come before allowed accounts.
  // Disabling needs only --disable even though the after spec still holds lists. Only that case is
  // flagged dangerous.
  const Case cases[] = {
      {"unchanged", enabled(), enabled(), {}, "", false},
      {"lists",
       enabled(),
       changed,
       {cmd({"--auth-user", kU2, "--rm-auth-user", kU1, "--allowed-account", "*",
             "--rm-allowed-account", kA1})},
       "apply the changes",
       false},
      {"curve cleared", enabled(), noCurve, {cmd({"--rm-curve"})}, "apply the changes", false},
      {"curve generated",
       enabled(),
       generate,
       {cmd({"--curve", "generate"})},
       "apply the changes",
       false},
      {"enabled",
       off,
       enabled(),
       {cmd({"--auth-user", kU1, "--allowed-account", kA1, "--curve", kX})},
       "enable the authorization callout",
       false},
      {"disabled",
       enabled(),
       offWithLists,
       {cmd({"--disable"})},
       "remove the authorization callout (clients are authorized by the account again)",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plan plan = EditAuthCallout(c.before, c.after);
    // The title is the same for every case, even when the plan is empty.
    EXPECT_EQ(plan.Title, "Edit the authorization callout of account A");
    std::vector<ArgList> args;
    for (const Command& command : plan.Cmds) args.push_back(command.Args);
    EXPECT_EQ(args, c.args);
    // An unchanged spec gives an empty plan, which has no first command to inspect.
    if (!plan.Empty()) {
      EXPECT_EQ(plan.Cmds[0].Desc, c.desc);
      EXPECT_EQ(plan.Cmds[0].Danger, c.danger);
    }
  }
}

}  // namespace
}  // namespace corvane::nsc
