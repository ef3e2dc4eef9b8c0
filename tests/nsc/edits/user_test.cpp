/*
 * Tests how user records become plans of nsc command lines. UserSpecFrom builds a UserSpec from
 * optional JWT claims. EditUser turns a before/after pair into edit commands. AddUser splits a new
 * record into an add and a follow-up edit. DeleteUser and RenameUser build plans whose destructive
 * steps are flagged. Every plan is checked by title, notes and its ordered commands through
 * expectCommands. The rename tests share a fixed delete step, add description, stored user and
 * signer, so each case states only what differs.
 */
#include "nsc/edits/user.h"

#include <gtest/gtest.h>

namespace corvane::nsc {
namespace {

// With null claims every field keeps its unlimited default, so each test sets only the fields it
// examines.
UserSpec user(const std::string& account = "A", const std::string& name = "N") {
  return UserSpecFrom(account, name, nullptr);
}

// One expected command: its human description, the exact argument list, and whether the plan flags
// it as dangerous, which is false unless given.
struct Step {
  std::string desc;
  ArgList args;
  bool danger = false;
};

// The count is checked with ASSERT first so the loop never indexes past plan.Cmds; SCOPED_TRACE
// tags any mismatch with the command's position.
void expectCommands(const Plan& plan, const std::vector<Step>& steps) {
  ASSERT_EQ(plan.Cmds.size(), steps.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("command " + std::to_string(i));
    EXPECT_EQ(plan.Cmds[i].Desc, steps[i].desc);
    EXPECT_EQ(plan.Cmds[i].Args, steps[i].args);
    EXPECT_EQ(plan.Cmds[i].Danger, steps[i].danger);
  }
}

// Without claims, the size and subscription limits read -1 (unlimited) and RespMax 0 means no
// response permission; the PermLimits part must also equal NoLimits().
TEST(UserSpecFrom, WithoutClaimsHasNoLimits) {
  UserSpec s = user();
  EXPECT_EQ(s.Account, "A");
  EXPECT_EQ(s.Name, "N");
  EXPECT_EQ(s.Payload, -1);
  EXPECT_EQ(s.Data, -1);
  EXPECT_EQ(s.Subs, -1);
  EXPECT_EQ(s.RespMax, 0);
  EXPECT_FALSE(s.Bearer);
  EXPECT_TRUE(s.PubAllow.empty() && s.Src.empty() && s.Times.empty() && s.Tags.empty());
  EXPECT_TRUE(static_cast<const PermLimits&>(s) == NoLimits());
}

// A response permission whose maximum is 0 is read as RespMax 1, and a TTL of 5,000,000,000
// becomes the text "5s". Limits map 3, 4 and 5 to Subs, Data and Payload. Expiry stays empty even
// though the claims carry an expiry time.
TEST(UserSpecFrom, CopiesPermissionsLimitsAndTags) {
  jwt::UserClaims c;
  c.Claims.Tags = {"t"};
  c.Claims.Expires = 99;
  c.User.Perms.Pub.Allow = {"p"};
  c.User.Perms.Resp = jwt::ResponsePermission{0, 5'000'000'000};
  c.User.BearerToken = true;
  c.User.Limits = {{"1.2.3.4/32"}, {{"01:00:00", "02:00:00"}}, "UTC", 3, 4, 5};
  c.User.AllowedConnectionTypes = {"MQTT"};
  UserSpec s = UserSpecFrom("A", "N", &c);
  EXPECT_EQ(s.PubAllow, StringList{"p"});
  EXPECT_EQ(s.RespMax, 1);
  EXPECT_EQ(s.RespTTL, "5s");
  EXPECT_TRUE(s.Bearer);
  EXPECT_EQ(s.Subs, 3);
  EXPECT_EQ(s.Data, 4);
  EXPECT_EQ(s.Payload, 5);
  EXPECT_EQ(s.Src, StringList{"1.2.3.4/32"});
  ASSERT_EQ(s.Times.size(), 1u);
  EXPECT_EQ(s.Times[0].Start, "01:00:00");
  EXPECT_EQ(s.Locale, "UTC");
  EXPECT_EQ(s.ConnTypes, StringList{"MQTT"});
  EXPECT_EQ(s.Tags, StringList{"t"});
  EXPECT_EQ(s.Expiry, "");
}

TEST(EditUser, BuildsCommandsInOrder) {
  // Every EditUser case shares this edit prefix naming account and user; with appends the flags
  // that are specific to a case.
  const ArgList base{"edit", "user", "-a", "A", "-n", "N"};
  auto with = [&](ArgList extra) {
    ArgList out = base;
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
  };
  struct Case {
    const char* name;
    UserSpec before, after;
    std::vector<Step> steps;
    StringList notes = {};
  };
  std::vector<Case> cases;
  {
    UserSpec s = user();
    // Identical records must yield neither commands nor notes.
    cases.push_back({"equal records", s, s, {}});
  }
  {
    UserSpec a = user(), b = user();
    a.Tags = {"red", "blue"};
    b.Tags = {"blue", "green"};
    // Only the differences are sent: "green" is added and "red" removed, while "blue", present in
    // both, is not mentioned.
    cases.push_back(
        {"tags", a, b, {{"apply the changes", with({"--tag", "green", "--rm-tag", "red"})}}});
  }
  {
    UserSpec a = user(), b = user();
    a.Tags = {"prod"};
    b.Tags = {"Prod"};
    // Tags are compared without regard to case, so "prod" against "Prod" produces no command.
    cases.push_back({"tag differing only in case", a, b, {}});
  }
  {
    UserSpec a = user(), b = user();
    b.Expiry = "0";
    // An expiry that appears where there was none is passed through as typed, even "0".
    cases.push_back({"expiry typed", a, b, {{"apply the changes", with({"--expiry", "0"})}}});
  }
  {
    UserSpec a = user(), b = user();
    a.PubAllow = {"x", "y"};
    a.RespMax = 1;
    b.PubAllow = {"y"};
    b.Start = "2030-01-01";
    // Removals come in their own commands ahead of additions: pub "x" is removed first, then the
    // response permission is turned off in a separate command, and the start date goes in the
    // final apply. "y" is in both records and is not resent.
    cases.push_back({"removals first, response off on its own",
                     a,
                     b,
                     {{"remove permissions", with({"--rm", "x"})},
                      {"remove the response permission", with({"--rm-response-perms"})},
                      {"apply the changes", with({"--start", "2030-01-01"})}}});
  }
  {
    UserSpec a = user(), b = user();
    b.Locale = "Europe/Berlin";
    b.Subs = -1;
    // A changed locale with nothing else to send gets "--subs -1" appended, restating the
    // unchanged subscription limit, and the plan carries a note explaining why.
    cases.push_back({"locale alone rides with the unchanged subs limit",
                     a,
                     b,
                     {{"apply the changes", with({"--locale", "Europe/Berlin", "--subs", "-1"})}},
                     {"--subs -1 repeats the subscription limit as it is: nsc's edit user refuses "
                      "a time zone given alone (\"specify an edit option\")"}});
  }
  // Each case also checks the title, which is built from the user and account names.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plan plan = EditUser(c.before, c.after);
    EXPECT_EQ(plan.Title, "Edit user N in account A");
    EXPECT_EQ(plan.Notes, c.notes);
    expectCommands(plan, c.steps);
  }
}

// An emptied locale cannot be removed through nsc, so it is sent as UTC. That makes the edit a
// lone locale, so the subs note follows the UTC note.
TEST(EditUser, AClearedTimeZoneBecomesUTCWithANote) {
  const ArgList apply{"edit", "user", "-a", "A", "-n", "N", "--locale", "UTC", "--subs", "-1"};
  UserSpec a = user(), b = user();
  a.Locale = "Europe/Rome";
  Plan plan = EditUser(a, b);
  expectCommands(plan, {{"apply the changes", apply}});
  EXPECT_EQ(plan.Notes,
            (StringList{"nsc cannot remove a time zone: it is set to UTC, the same as none",
                        "--subs -1 repeats the subscription limit as it is: nsc's edit user "
                        "refuses a time zone given alone (\"specify an edit option\")"}));

  // Already UTC: nothing to send, but the note says why nothing changes.
  a.Locale = "UTC";
  // Going from UTC to empty sends nothing, but one note still explains the unchanged zone.
  plan = EditUser(a, b);
  EXPECT_TRUE(plan.Cmds.empty());
  EXPECT_EQ(plan.Notes,
            StringList{"nsc cannot remove a time zone: it stays UTC, the same as none"});
}

// An empty key string adds no -k, so a bare record gives only the six base arguments.
TEST(AddUser, BareRecordIsOneCommand) {
  Plan plan = AddUser(user(), "");
  EXPECT_EQ(plan.Title, "Add user N to account A");
  expectCommands(plan,
                 {{"create the user (its key and creds file are generated unless -k is given)",
                   {"add", "user", "-a", "A", "-n", "N"}}});
}

// Permissions, response, bearer, source network, tags and dates go on the add. Payload, times,
// locale and connection types go on a second edit. Lists are joined with commas, the response
// maximum is attached with "=", and each time window becomes its own "--time start-end". Payload 0
// is sent because only -1 means no limit.
TEST(AddUser, FullRecordSplitsIntoAddAndLimits) {
  UserSpec s = user();
  s.PubAllow = {"a", "b"};
  s.PubDeny = {"c"};
  s.SubAllow = {"d"};
  s.SubDeny = {"e"};
  s.RespMax = 2;
  s.RespTTL = "1m0s";
  s.Bearer = true;
  s.Src = {"10.0.0.0/8"};
  s.Tags = {"t1", "t2"};
  s.Expiry = "1y";
  s.Start = "0";
  s.Payload = 0;
  s.Times = {{"08:00:00", "12:00:00"}, {"13:00:00", "17:00:00"}};
  s.Locale = "UTC";
  s.ConnTypes = {"STANDARD", "MQTT"};
  expectCommands(
      AddUser(s, "UKEY"),
      {{"create the user (its key and creds file are generated unless -k is given)",
        {"add",
         "user",
         "-a",
         "A",
         "-n",
         "N",
         "-k",
         "UKEY",
         "--allow-pub",
         "a,b",
         "--deny-pub",
         "c",
         "--allow-sub",
         "d",
         "--deny-sub",
         "e",
         "--allow-pub-response=2",
         "--response-ttl",
         "1m0s",
         "--bearer",
         "--source-network",
         "10.0.0.0/8",
         "--tag",
         "t1,t2",
         "--expiry",
         "1y",
         "--start",
         "0"}},
       {"set limits, times and connection types",
        {"edit", "user", "-a", "A", "-n", "N", "--payload", "0", "--time", "08:00:00-12:00:00",
         "--time", "13:00:00-17:00:00", "--locale", "UTC", "--conn-type", "STANDARD,MQTT"}}});
}

// With RespMax 0 the TTL has nothing to qualify and is dropped; the add keeps just its six base
// arguments.
TEST(AddUser, TTLWithoutMaximumIsNotSent) {
  UserSpec s = user();
  s.RespTTL = "5s";
  EXPECT_EQ(AddUser(s, "").Cmds.size(), 1u);
  EXPECT_EQ(AddUser(s, "").Cmds[0].Args.size(), 6u);
}

// Delete is always marked dangerous. When the three flags are true they append --revoke,
// --rm-creds and --rm-nkey in that order. A name holding a comma is wrapped in double quotes.
TEST(DeleteUser, OptionsInOrderAndDangerous) {
  expectCommands(DeleteUser("A", "N", false, false, false),
                 {{"delete the user JWT", {"delete", "user", "-a", "A", "-n", "N"}, true}});
  // nsc reads -n as a list: a comma in a name must not make two names.
  EXPECT_EQ(DeleteUser("A", "a,b", false, false, false).Cmds[0].Args,
            (ArgList{"delete", "user", "-a", "A", "-n", "\"a,b\""}));
  Plan all = DeleteUser("A", "N", true, true, true);
  EXPECT_EQ(all.Title, "Delete user N from account A");
  EXPECT_EQ(all.Cmds[0].Args, (ArgList{"delete", "user", "-a", "A", "-n", "N", "--revoke",
                                       "--rm-creds", "--rm-nkey"}));
}

// The first two steps of every rename of user "old" to "new" with key UPUB,
// the add without its flags.
const Step kRenameDelete = {
    "delete the user JWT and its creds file, keeping its key in the keystore",
    {"delete", "user", "-a", "A", "-n", "old", "--rm-creds"},
    true};
// Shared description of the second rename step; each test supplies its own add arguments, which
// vary with the signer.
const std::string kRenameAdd =
    "add it again under the new name with the same key, which reissues the JWT";

// The claims of user "old" with key UPUB and nothing else.
// The user as stored whose claims oldUser gives.
const StoredUser kOld{.Name = "old", .Token = "eyJold"};
// Only the account's own key is in the keystore.
const UserSigner kAccountKey{{}, false, false, true};

// Subject "UPUB" is the user's public key, which the re-add passes with -k so the renamed user
// keeps its identity.
jwt::UserClaims oldUser() {
  jwt::UserClaims c;
  c.Claims.Name = "old";
  c.Claims.Subject = "UPUB";
  return c;
}

// The delete keeps the key, the add restores permissions and the expiry as date-time text, and a
// limits edit follows. Only payload 128 is sent, since the subs and data limits of -1 are
// unlimited.
TEST(RenameUser, DeletesAndAddsAgainWithTheSameKeyAndDates) {
  jwt::UserClaims c = oldUser();
  c.Claims.Expires = 1767225600;  // 2026-01-01 00:00:00 UTC
  c.User.Perms.Sub.Allow = {"s"};
  c.User.Limits = {{}, {}, "", -1, -1, 128};
  c.User.AllowedConnectionTypes = {"STANDARD"};
  // kAccountKey lets the account's own key sign, so no -K appears in any command.
  Expected<Plan> renamed = RenameUser("A", kOld, "new", c, kAccountKey);
  ASSERT_TRUE(renamed.has_value());
  const Plan& plan = *renamed;
  EXPECT_EQ(plan.Title, "Rename user old to new");
  expectCommands(
      plan,
      {kRenameDelete,
       {kRenameAdd,
        {"add", "user", "-a", "A", "-n", "new", "-k", "UPUB", "--allow-sub", "s", "--expiry",
         "2026-01-01 00:00:00 UTC"}},
       {"set limits, times and connection types",
        {"edit", "user", "-a", "A", "-n", "new", "--payload", "128", "--conn-type", "STANDARD"}}});
  // The last of the three notes promises that the stored user and its creds file are put back if a
  // later command fails.
  ASSERT_EQ(plan.Notes.size(), 3u);
  EXPECT_EQ(plan.Notes[2],
            "if a later command fails the user is put back as it was stored, its creds file too");
}

TEST(RenameUser, SignsAgainWithTheUsersSigningKey) {
  jwt::UserClaims c = oldUser();
  c.Claims.Tags = {"t"};
  c.User.Perms.Sub.Allow = {"s"};
  c.User.Limits = {{}, {}, "", -1, -1, 128};

  // A plain signing key signs both commands.
  Expected<Plan> plain = RenameUser("A", kOld, "new", c, {"ASK", false, true});
  ASSERT_TRUE(plain.has_value());
  expectCommands(*plain,
                 {kRenameDelete,
                  {kRenameAdd,
                   {"add", "user", "-a", "A", "-n", "new", "-k", "UPUB", "-K", "ASK", "--allow-sub",
                    "s", "--tag", "t"}},
                  {"set limits, times and connection types",
                   {"edit", "user", "-a", "A", "-n", "new", "-K", "ASK", "--payload", "128"}}});
  EXPECT_EQ(plain->Notes.back(), "it is signed again by the same signing key");

  // A plain signing key the keystore lacks leaves the account's own key to sign:
  // the user's rights are its own either way.
  Expected<Plan> unstored = RenameUser("A", kOld, "new", c, {"ASK", false, false, true});
  ASSERT_TRUE(unstored.has_value());
  ASSERT_EQ(unstored->Cmds.size(), 3u);
  EXPECT_EQ(unstored->Cmds[1].Args, (ArgList{"add", "user", "-a", "A", "-n", "new", "-k", "UPUB",
                                             "--allow-sub", "s", "--tag", "t"}));
  EXPECT_EQ(unstored->Notes.size(), 3u);

  // A scoped key: its template sets the rights, so only tags and dates are restated.
  c.Claims.Expires = 1767225600;  // 2026-01-01 00:00:00 UTC
  // With a scoped key only tags and expiry are put on the add, and no limits edit follows, so the
  // plan has two commands.
  Expected<Plan> scoped = RenameUser("A", kOld, "new", c, {"ASK", true, true});
  ASSERT_TRUE(scoped.has_value());
  ASSERT_EQ(scoped->Cmds.size(), 2u);
  EXPECT_EQ(scoped->Cmds[1].Args,
            (ArgList{"add", "user", "-a", "A", "-n", "new", "-k", "UPUB", "-K", "ASK", "--tag", "t",
                     "--expiry", "2026-01-01 00:00:00 UTC"}));
  EXPECT_EQ(scoped->Notes.back(),
            "it is signed again by its scoped signing key, so the permissions and limits of that "
            "scope keep applying");
}

TEST(RenameUser, RefusesAScopedUserWhoseSigningKeyIsNotInTheKeystore) {
  jwt::UserClaims c = oldUser();
  // A scoped key missing from the keystore makes RenameUser return an error instead of a plan, and
  // the error names both the user and the key.
  Expected<Plan> plan = RenameUser("A", kOld, "new", c, {"ASK", true, false});
  ASSERT_FALSE(plan.has_value());
  EXPECT_EQ(
      plan.error().Message(),
      "user old is signed by the scoped signing key ASK, which is not in the keystore: signed "
      "again by another key, it would lose the restrictions of that scope");
}

}  // namespace
}  // namespace corvane::nsc
