/*
 * Checks the account plan builders without running nsc. AccountSpecFrom turns claims into a spec.
 * EditAccount turns a before/after pair into ordered nsc commands and notes. AddAccount,
 * DeleteAccount and RenameAccount build their own plans. Shared helpers give the claim-less spec
 * for account N and the edit-account prefix that edit commands start with, and compare a plan's
 * commands in order by description and arguments. The cases fix which fields become which flags,
 * the order of commands, which changes produce nothing, and which commands are dangerous or carry
 * undo steps.
 */
#include "nsc/edits/account.h"

#include <gtest/gtest.h>

namespace corvane::nsc {
namespace {

// Spec for account N built without claims, so every field holds the defaults checked by the first
// test below.
AccountSpec account() {
  return AccountSpecFrom("N", nullptr);
}

// Extras follow the account name. Where a case's spec disallows bearer or turns off wildcard
// exports, that flag comes first among them, as the expected lists show.
ArgList base(std::initializer_list<std::string> extra) {
  ArgList out{"edit", "account", "-n", "N"};
  out.insert(out.end(), extra);
  return out;
}

struct Step {
  std::string desc;
  ArgList args;
};

// The count is asserted first so the indexed loop stays inside both lists. Only Desc and Args are
// compared; Danger, Notes and undo steps are left to each test.
void expectCommands(const Plan& plan, const std::vector<Step>& steps) {
  ASSERT_EQ(plan.Cmds.size(), steps.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("command " + std::to_string(i));
    EXPECT_EQ(plan.Cmds[i].Desc, steps[i].desc);
    EXPECT_EQ(plan.Cmds[i].Args, steps[i].args);
  }
}

TEST(AccountSpecFrom, WithoutClaimsGivesTheDefaults) {
  AccountSpec s = account();
  EXPECT_EQ(s.Name, "N");
  // With no claims, all seven limits default to -1.
  for (int64_t limit : {s.Conns, s.LeafConns, s.Data, s.Payload, s.Subs, s.Imports, s.Exports}) {
    EXPECT_EQ(limit, -1);
  }
  EXPECT_TRUE(s.WildcardExports);
  EXPECT_FALSE(s.DisallowBearer);
  EXPECT_TRUE(s.JS == JSSpec{});
  EXPECT_TRUE(s.Tags.empty() && s.SigningKeys.empty() && s.Tiers.empty());
}

TEST(AccountSpecFrom, ReadsJetStreamOnlyWhenSomeLimitIsSet) {
  jwt::AccountClaims c;
  c.Limits.WildcardExports = false;
  c.Limits.Conn = 7;
  AccountSpec none = AccountSpecFrom("N", &c);
  EXPECT_FALSE(none.JS.Enabled);
  EXPECT_FALSE(none.WildcardExports);
  EXPECT_EQ(none.Conns, 7);
  EXPECT_EQ(none.Subs, 0);  // the claims' values replace the defaults

  // A nonzero memory storage limit turns Enabled on. Streams alone, below, leaves it off though
  // its value is still copied, and MaxBytesRequired alone is copied too.
  c.Limits.JetStream.MemoryStorage = -1;
  c.Limits.JetStream.Streams = 3;
  AccountSpec on = AccountSpecFrom("N", &c);
  EXPECT_TRUE(on.JS.Enabled);
  EXPECT_EQ(on.JS.MemStorage, -1);
  EXPECT_EQ(on.JS.Streams, 3);

  jwt::AccountClaims limitsOnly;
  limitsOnly.Limits.JetStream.Streams = 3;
  AccountSpec off = AccountSpecFrom("N", &limitsOnly);
  EXPECT_FALSE(off.JS.Enabled);
  EXPECT_EQ(off.JS.Streams, 3);

  jwt::AccountClaims requiredOnly;
  requiredOnly.Limits.JetStream.MaxBytesRequired = true;
  EXPECT_TRUE(AccountSpecFrom("N", &requiredOnly).JS.MaxBytesRequired);
}

TEST(AccountSpecFrom, CopiesTextsKeysAndTrace) {
  jwt::AccountClaims c;
  c.Description = "d";
  c.InfoURL = "https://x";
  c.Claims.Tags = {"a"};
  c.DefaultPermissions.Sub.Deny = {"z"};
  // One key without a scope and one with: both are listed, sorted AA before AB.
  c.SigningKeys["AB"] = std::nullopt;
  c.SigningKeys["AA"] = jwt::UserScope{};
  c.Trace = jwt::MsgTrace{"trace.x", 50};
  AccountSpec s = AccountSpecFrom("N", &c);
  EXPECT_EQ(s.Description, "d");
  EXPECT_EQ(s.InfoURL, "https://x");
  EXPECT_EQ(s.Tags, StringList{"a"});
  EXPECT_EQ(s.SubDeny, StringList{"z"});
  EXPECT_EQ(s.SigningKeys, (StringList{"AA", "AB"}));
  EXPECT_EQ(s.TraceSubject, "trace.x");
  EXPECT_EQ(s.TraceSampling, 50);
}

TEST(EditAccount, TranslatesChanges) {
  struct Case {
    const char* name;
    AccountSpec before, after;
    std::vector<Step> steps;
  };
  std::vector<Case> cases;
  // Each case copies its start spec (account() unless given), applies the change and keeps both
  // halves, so before and after differ only by that change.
  auto add = [&](const char* name, auto change, std::vector<Step> steps,
                 AccountSpec start = account()) {
    AccountSpec after = start;
    change(after);
    cases.push_back({name, start, after, std::move(steps)});
  };
  // No change yields no commands at all, not an empty edit.
  add("equal", [](AccountSpec&) {}, {});
  {
    AccountSpec noWild = account();
    noWild.WildcardExports = false;
    add(
        "equal without wildcards", [](AccountSpec&) {}, {}, noWild);
    // A true boolean goes out as the bare flag, a false one with =false, as wildcards off below
    // shows.
    add(
        "wildcards on", [](AccountSpec& s) { s.WildcardExports = true; },
        {{"apply the changes", base({"--wildcard-exports"})}}, noWild);
  }
  add("wildcards off", [](AccountSpec& s) { s.WildcardExports = false; },
      {{"apply the changes", base({"--wildcard-exports=false"})}});
  add("bearer disallowed", [](AccountSpec& s) { s.DisallowBearer = true; },
      {{"apply the changes", base({"--disallow-bearer"})}});
  {
    AccountSpec disallow = account();
    disallow.DisallowBearer = true;
    disallow.PubAllow = {"a", "b"};
    disallow.Description = "old";
    add(
        "bearer allowed again", [](AccountSpec& s) { s.DisallowBearer = false; },
        {{"apply the changes", base({"--disallow-bearer=false"})}}, disallow);
    // The unchanged --disallow-bearer rides along on both commands. Dropping publish permission a
    // is its own remove command, run before the apply command that sets the description.
    add(
        "base rides on every command",
        [](AccountSpec& s) {
          s.PubAllow = {"b"};
          s.Description = "new";
        },
        {{"remove default permissions", base({"--disallow-bearer", "--rm", "a"})},
         {"apply the changes", base({"--disallow-bearer", "--description", "new"})}},
        disallow);
    // A cleared text is sent as an empty value rather than left out.
    add(
        "cleared description and info url", [](AccountSpec& s) { s.Description = ""; },
        {{"apply the changes", base({"--disallow-bearer", "--description", ""})}}, disallow);
  }
  {
    AccountSpec resp = account();
    resp.RespMax = 1;
    // Setting RespMax to 0 becomes a separate remove command, not a flag on the edit.
    add(
        "response off", [](AccountSpec& s) { s.RespMax = 0; },
        {{"remove the default response permission", base({"--rm-response-perms"})}}, resp);
    // A TTL change repeats the current max, 1, as --allow-pub-response=1 beside the TTL.
    add(
        "response ttl", [](AccountSpec& s) { s.RespTTL = "1s"; },
        {{"apply the changes", base({"--allow-pub-response=1", "--response-ttl", "1s"})}}, resp);
  }
  // The expected list fixes the flag order of the apply command, from subscribe permissions
  // through limits and trace to signing key and dates.
  add("everything else in order",
      [](AccountSpec& s) {
        s.SubAllow = {"s"};
        s.InfoURL = "https://i";
        s.Tags = {"T"};
        s.Conns = 1;
        s.LeafConns = 2;
        s.Data = 3;
        s.Payload = 4;
        s.Subs = 5;
        s.Imports = 6;
        s.Exports = 7;
        s.TraceSubject = "tr";
        s.TraceSampling = 20;
        s.SigningKeys = {"AK"};
        s.Expiry = "1y";
        s.Start = "0";
      },
      {{"apply the changes", base({"--allow-sub",
                                   "s",
                                   "--info-url",
                                   "https://i",
                                   "--tag",
                                   "T",
                                   "--conns",
                                   "1",
                                   "--leaf-conns",
                                   "2",
                                   "--data",
                                   "3",
                                   "--payload",
                                   "4",
                                   "--subscriptions",
                                   "5",
                                   "--imports",
                                   "6",
                                   "--exports",
                                   "7",
                                   "--trace-context-subject",
                                   "tr",
                                   "--trace-context-sampling",
                                   "20",
                                   "--sk",
                                   "AK",
                                   "--expiry",
                                   "1y",
                                   "--start",
                                   "0"})}});
  {
    AccountSpec traced = account();
    traced.TraceSubject = "tr";
    traced.TraceSampling = 20;
    // Sampling is not sent alone: the unchanged subject tr is repeated before the new 40.
    add(
        "sampling only repeats the subject", [](AccountSpec& s) { s.TraceSampling = 40; },
        {{"apply the changes",
          base({"--trace-context-subject", "tr", "--trace-context-sampling", "40"})}},
        traced);
    // A sampling of 0 produces no sampling flag; only the subject goes out.
    add(
        "sampling 0 sends the subject alone", [](AccountSpec& s) { s.TraceSampling = 0; },
        {{"apply the changes", base({"--trace-context-subject", "tr"})}}, traced);
    add(
        "trace cleared", [](AccountSpec& s) { s.TraceSubject = ""; },
        {{"apply the changes", base({"--trace-context-subject", ""})}}, traced);
  }
  {
    AccountSpec tagged = account();
    tagged.Tags = {"prod"};
    // Tags compare without case, so PROD against stored prod yields no command.
    add(
        "tag differing only in case", [](AccountSpec& s) { s.Tags = {"PROD"}; }, {}, tagged);
  }
  // For these field edits the title names the account, and no case carries notes or dangerous
  // commands.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plan plan = EditAccount(c.before, c.after);
    EXPECT_EQ(plan.Title, "Edit account N");
    EXPECT_TRUE(plan.Notes.empty());
    expectCommands(plan, c.steps);
    for (const Command& cmd : plan.Cmds) EXPECT_FALSE(cmd.Danger);
  }
}

TEST(EditAccount, JetStream) {
  AccountSpec on = account();
  on.JS = {true, -1, 1024, 0, 0, 0, 0, 0, false};

  AccountSpec off = on;
  off.JS.Enabled = false;
  off.Description = "x";
  // Disabling comes last, as its own command after the apply command.
  expectCommands(EditAccount(on, off),
                 {{"apply the changes", base({"--description", "x"})},
                  {"disable JetStream (removes every JetStream limit)", base({"--js-disable"})}});

  AccountSpec bigger = on;
  bigger.JS.DiskStorage = 2048;
  bigger.JS.MaxBytesRequired = true;
  // On existing limits only the changed disk limit is sent. The MaxBytesRequired change is dropped
  // and explained in the single note.
  Plan changed = EditAccount(on, bigger);
  expectCommands(changed, {{"set the JetStream limits", base({"--js-disk-storage", "2048"})}});
  ASSERT_EQ(changed.Notes.size(), 1u);
  EXPECT_EQ(changed.Notes[0],
            "nsc ignores --js-max-bytes-required unless the limits of the tier are being created "
            "(cmd/editaccount restores the stored value because it tests the flag name "
            "\"js-max-ack-required\", which does not exist), so that change was left out: it can "
            "only be set when the tier is added");

  AccountSpec tiered = on;
  tiered.Tiers = {1, 3};
  AccountSpec tieredOff = tiered;
  tieredOff.JS = {};
  // With tiers present, turning JetStream off gives an empty plan, and a MaxBytesRequired change
  // gives no note.
  EXPECT_TRUE(EditAccount(tiered, tieredOff).Empty());
  EXPECT_TRUE(EditAccount(tiered, bigger).Notes.empty());

  // New limits go first: any other edit makes nsc store limits, after which
  // max-bytes-required would be ignored.
  AccountSpec created = account();
  created.JS = {true, -1, -1, 0, 0, 0, 0, 0, true};
  created.Description = "d";
  // Creating limits sends all seven numeric flags plus --js-max-bytes-required, ahead of the
  // description edit.
  expectCommands(EditAccount(account(), created),
                 {{"set the JetStream limits",
                   base({"--js-mem-storage", "-1", "--js-disk-storage", "-1", "--js-streams", "0",
                         "--js-consumer", "0", "--js-max-ack-pending", "0", "--js-max-mem-stream",
                         "0", "--js-max-disk-stream", "0", "--js-max-bytes-required"})},
                  {"apply the changes", base({"--description", "d"})}});

  // Limits nsc stored without enabling JetStream (-1 after any edit) are what
  // unsent flags keep, so they are what the new limits are compared with.
  AccountSpec stored = account();
  stored.JS = {false, 0, 0, -1, -1, -1, -1, -1, false};
  AccountSpec enabled = stored;
  // Against stored: memory -1 vs 0 and disk 1024 vs 0 are sent, and max ack pending 0 vs -1 is
  // sent. The matching -1 limits are not sent. MaxBytesRequired true cannot be sent because limits
  // already exist, hence the one note.
  enabled.JS = {true, -1, 1024, -1, -1, 0, -1, -1, true};
  Plan enabling = EditAccount(stored, enabled);
  expectCommands(enabling,
                 {{"set the JetStream limits", base({"--js-mem-storage", "-1", "--js-disk-storage",
                                                     "1024", "--js-max-ack-pending", "0"})}});
  EXPECT_EQ(enabling.Notes.size(), 1u);
}

TEST(AddAccount, BareRecordIsOneCommand) {
  Plan plan = AddAccount(account(), "");
  EXPECT_EQ(plan.Title, "Add account N");
  expectCommands(plan, {{"create the account (its key is generated unless -k is given)",
                         {"add", "account", "-n", "N"}}});
}

TEST(AddAccount, CarriesPermissionsAndDatesThenEditsTheRest) {
  AccountSpec s = account();
  s.PubAllow = {"p"};
  s.RespMax = 3;
  s.Expiry = "30d";
  s.Description = "desc";
  s.Conns = 10;
  s.WildcardExports = false;
  s.JS = {true, 1024, -1, 5, 0, 0, 0, 0, false};
  // Permissions, response max and expiry go on the add command with -k AKEY. JetStream, with all
  // seven limits, and the other fields follow as edits, each carrying --wildcard-exports=false.
  Plan plan = AddAccount(s, "AKEY");
  const ArgList edit{"edit", "account", "-n", "N", "--wildcard-exports=false"};
  auto with = [&](ArgList extra) {
    ArgList out = edit;
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
  };
  expectCommands(plan, {{"create the account (its key is generated unless -k is given)",
                         {"add", "account", "-n", "N", "-k", "AKEY", "--allow-pub", "p",
                          "--allow-pub-response=3", "--expiry", "30d"}},
                        {"set the JetStream limits",
                         with({"--js-mem-storage", "1024", "--js-disk-storage", "-1",
                               "--js-streams", "5", "--js-consumer", "0", "--js-max-ack-pending",
                               "0", "--js-max-mem-stream", "0", "--js-max-disk-stream", "0"})},
                        {"apply the changes", with({"--description", "desc", "--conns", "10"})}});
  // MaxBytesRequired is false here, so there is no note.
  EXPECT_TRUE(plan.Notes.empty());
}

TEST(DeleteAccount, AlwaysStatesRevoke) {
  // Even without revoking, --revoke=false is written out. The booleans after the name map in order
  // to --revoke, --rm-creds, --rm-nkey and --force.
  Plan plan = DeleteAccount("N", false, false, false, false);
  EXPECT_EQ(plan.Title, "Delete account N");
  ASSERT_EQ(plan.Cmds.size(), 1u);
  EXPECT_TRUE(plan.Cmds[0].Danger);
  EXPECT_EQ(plan.Cmds[0].Desc, "delete the account and all its users");
  EXPECT_EQ(plan.Cmds[0].Args, (ArgList{"delete", "account", "-n", "N", "--revoke=false"}));
  EXPECT_EQ(
      DeleteAccount("N", true, true, true, true).Cmds[0].Args,
      (ArgList{"delete", "account", "-n", "N", "--revoke", "--rm-creds", "--rm-nkey", "--force"}));
}

// nsc revokes the users only inside the JWT it deletes: with an account
// server the revocations are pushed first; without one the plan says so.
TEST(DeleteAccount, PushesTheRevocationsFirstWhenThereIsAnAccountServer) {
  const ArgList del = {"delete", "account", "-n", "N", "--revoke"};
  struct Case {
    std::string name;
    bool revoke;
    bool server;
    std::vector<ArgList> cmds;
    std::string note;
  };
  // The sixth argument says whether the operator has an account server. With one and revoking, all
  // users are revoked and the account pushed, and only then deleted.
  const Case cases[] = {
      {"revoke with a server",
       true,
       true,
       {{"revocations", "add-user", "-a", "N", "-u", "*"}, {"push", "-a", "N"}, del},
       "the revocations reach the account server before the account is deleted here; the server "
       "keeps the account JWT, its users revoked, and a pull brings it back"},
      {"revoke without a server",
       true,
       false,
       {del},
       "the operator has no account server: nsc revokes the users only in the account JWT that it "
       "deletes, so the revocations never leave this machine"},
      {"no revoke with a server",
       false,
       true,
       {{"delete", "account", "-n", "N", "--revoke=false"}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Plan plan = DeleteAccount("N", c.revoke, false, false, false, c.server);
    std::vector<ArgList> cmds;
    for (const Command& cmd : plan.Cmds) {
      cmds.push_back(cmd.Args);
      // Every command of a delete, push included, is marked dangerous.
      EXPECT_TRUE(cmd.Danger) << cmd.Desc;
    }
    EXPECT_EQ(cmds, c.cmds);
    EXPECT_EQ(plan.Notes,
              c.note.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.note});
  }
}

// The server refuses an expired account JWT: the revoke-and-push steps
// are left out with a note. A push that fails takes the new revocation out
// again, and puts back the one of every user the account had.
TEST(DeleteAccount, LeavesTheRevocationOutOfAnExpiredAccountAndTakesItBackOnAFailedPush) {
  const ArgList del = {"delete", "account", "-n", "N", "--revoke"};
  // The seventh argument marks the account expired: even with a server only the delete runs, with
  // a note.
  const Plan expired = DeleteAccount("N", true, false, false, false, true, true);
  ASSERT_EQ(expired.Cmds.size(), 1u);
  EXPECT_EQ(expired.Cmds[0].Args, del);
  EXPECT_EQ(expired.Notes,
            std::vector<std::string>{
                "the account has expired, and nsc pushes no expired account JWT (\"claim is "
                "expired\"): its users are not revoked on the account server first; nsc revokes "
                "them only in the account JWT that it deletes"});

  const ArgList remove = {"revocations", "delete-user", "-a", "N", "-u", "*"};
  const struct {
    const char* name;
    int64_t allRevokedAt;
    std::vector<ArgList> undo;
  } cases[] = {
      {"no revocation of every user before", 0, {remove}},
      {"one of every user before",
       1700000000,
       {remove, {"revocations", "add-user", "-a", "N", "-u", "*", "--at", "1700000000"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The eighth argument is the time of an earlier revocation of every user, 0 for none. The
    // push's undo deletes the new * revocation and, for 1700000000, adds it back with --at
    // 1700000000.
    const Plan plan = DeleteAccount("N", true, false, false, false, true, false, c.allRevokedAt);
    ASSERT_EQ(plan.Cmds.size(), 3u);
    // Only the push carries undo steps; the first revocation and the delete carry none.
    EXPECT_TRUE(plan.Cmds[0].Restore.empty());
    EXPECT_TRUE(plan.Cmds[0].Undo.empty());
    EXPECT_EQ(plan.Cmds[1].Args, (ArgList{"push", "-a", "N"}));
    std::vector<ArgList> undo;
    for (const Command& step : plan.Cmds[1].Undo) undo.push_back(step.Args);
    EXPECT_EQ(undo, c.undo);
    EXPECT_FALSE(plan.Cmds[1].LeftBehind);
    EXPECT_TRUE(plan.Cmds[2].Undo.empty());
  }
}

TEST(RenameAccount, SelectsTheNewNameOnlyWhenAsked) {
  Plan plan = RenameAccount("A", "B", false);
  EXPECT_EQ(plan.Title, "Rename account A to B");
  ASSERT_EQ(plan.Cmds.size(), 1u);
  EXPECT_TRUE(plan.Cmds[0].Danger);
  // --OK goes after the names, and this unselected rename carries three notes.
  EXPECT_EQ(plan.Cmds[0].Args, (ArgList{"rename", "account", "A", "B", "--OK"}));
  EXPECT_EQ(plan.Notes.size(), 3u);
  Plan selected = RenameAccount("A", "B", true);
  ASSERT_EQ(selected.Cmds.size(), 2u);
  // The select step that follows is not dangerous.
  EXPECT_FALSE(selected.Cmds[1].Danger);
  EXPECT_EQ(selected.Cmds[1].Args, (ArgList{"select", "account", "B"}));
  EXPECT_EQ(selected.Cmds[1].Desc, "point nsc's current account at the new name");

  // A name nsc would read as a flag goes behind "--".
  Plan dashed = RenameAccount("-x", "B", true);
  // With a flag-like name, --OK moves ahead of the -- separator.
  EXPECT_EQ(dashed.Cmds[0].Args, (ArgList{"rename", "account", "--OK", "--", "-x", "B"}));
  EXPECT_EQ(dashed.Cmds[1].Args, (ArgList{"select", "account", "B"}));
}

}  // namespace
}  // namespace corvane::nsc
