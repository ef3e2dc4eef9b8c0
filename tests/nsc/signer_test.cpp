// A -K that names an account key (a role, a public key, a seed or a key file)
// is for the users that account signs: nsc would sign the account JWT itself
// with it too. Such plans run their operator-signed commands without -K.
#include "nsc/signer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/strings.h"
#include "nsc/edits/account.h"
#include "nsc/edits/callout.h"
#include "nsc/edits/exports.h"
#include "nsc/edits/mappings.h"
#include "nsc/edits/operator.h"
#include "nsc/edits/revocations.h"
#include "nsc/edits/signing_keys.h"
#include "nsc/edits/user.h"
#include "nsc/fileio.h"
#include "support/temp_store.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;

// Operator acme with a signing key; account alpha with the scoped signing key
// of role "ops" and user alice; account beta. nsc's current account is alpha.
class RoleSessionTest : public ::testing::Test {
 protected:
  // The run helper uses session_ with -K ops, while the setup commands run through temp_ without
  // any -K.
  void SetUp() override {
    temp_.Nsc({"add", "operator", "acme", "--generate-signing-key"});
    temp_.Nsc({"add", "account", "beta"});
    temp_.Nsc({"add", "account", "alpha"});
    temp_.Nsc({"edit", "signing-key", "-a", "alpha", "--sk", "generate", "--role", "ops"});
    temp_.Nsc({"add", "user", "-a", "alpha", "alice"});
    reload();
    session_ = temp_.Dirs();
    session_.Key = "ops";
  }

  // The ASSERT inside this void helper only leaves reload, so callers carry on after a failed
  // load.
  void reload() {
    loaded_ = Load(temp_.Runner());
    ASSERT_TRUE(loaded_.store && loaded_.store->Op) << (loaded_.err ? loaded_.err->Message() : "");
  }
  const Store& store() const { return *loaded_.store; }
  const Account& alpha() const { return *store().FindAccount("alpha"); }
  // Takes the first signing key; in this fixture alpha has only the ops key.
  std::string opsKey() const { return alpha().Claims->SigningKeys.begin()->first; }
  // at() throws if the public key has no entry in the keystore.
  std::string keyFile(const std::string& pub) const { return store().Keys.at(pub).KeyPath; }

  // Runs the plan in the -K session; every command has to succeed.
  void run(const Plan& plan) {
    for (const Result& r : plan.Execute(Exec(session_))) {
      EXPECT_TRUE(r.OK()) << base::Join(r.Args, " ") << "\n" << r.Output();
    }
    // Reloaded after each run so alpha() and store() reflect what nsc wrote.
    reload();
  }

  testing::TempStore temp_;
  Dirs session_;
  Loaded loaded_;
};

// Gives "verified" or the load error, so a failed EXPECT_EQ prints why the account did not verify.
std::string why(const Account& acct) {
  return acct.Verified ? "verified" : acct.Err ? acct.Err->Message() : "?";
}

TEST_F(RoleSessionTest, NamesAccountKeysWhateverFormTheyTake) {
  const std::string ops = opsKey();
  const std::string alphaKey = alpha().Claims->Claims.Subject;
  const std::string opKey = store().Op->Claims->Claims.Subject;
  // The seed comes from the keystore file. It is then copied, with a trailing newline, to a file
  // outside the keystore to test naming by path.
  auto seed = ReadFile(keyFile(ops));
  ASSERT_TRUE(seed);
  const std::string seedText(base::TrimSpace(*seed));
  const fs::path copied = temp_.Dir() / "ops.nk";
  std::ofstream(copied) << seedText << "\n";

  // Operator keys, an unknown role and an empty -K all expect "", meaning no account key is named.
  const struct {
    const char* name;
    std::string flag;
    std::string want;
  } cases[] = {
      {"role", "ops", "the signing key of account alpha with role ops"},
      {"account's own key", alphaKey, "the key of account alpha"},
      {"account signing key", ops, "a signing key of account alpha"},
      {"its file in the keystore", keyFile(ops), "a signing key of account alpha"},
      {"its seed", seedText, "an account seed"},
      {"a copy of the seed file", copied.string(), "the account seed in " + copied.string()},
      {"operator key", opKey, ""},
      {"operator key file", keyFile(opKey), ""},
      {"unknown role", "dev", ""},
      {"no -K", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeyFlag(store(), c.flag).AccountKey(), c.want);
  }
}

// EditAccount runs under -K ops without LeaveAccountKeyOff. nsc then signs alpha's own JWT with
// the ops key, and alpha no longer verifies.
TEST_F(RoleSessionTest, WithoutTheFixTheRoleSignsTheAccountItself) {
  AccountSpec loaded = AccountSpecFrom("alpha", &*alpha().Claims);
  AccountSpec edited = loaded;
  edited.Description = "signed by whom?";
  run(EditAccount(loaded, edited));
  EXPECT_EQ(alpha().Claims->Claims.Issuer, opsKey());
  EXPECT_FALSE(alpha().Verified);
}

TEST_F(RoleSessionTest, OperatorSignedCommandsRunWithoutTheRole) {
  const std::string alice = alpha().Users.at(0).Claims->Claims.Subject;
  AccountSpec loaded = AccountSpecFrom("alpha", &*alpha().Claims);
  AccountSpec described = loaded;
  described.Description = "edited in a role session";
  SigningKeySpec scope = SigningKeySpecFrom("alpha", opsKey(), std::nullopt);
  SigningKeySpec scoped = scope;
  scoped.Role = "ops";
  scoped.Description = "users of the ops team";
  AuthCalloutSpec callout = AuthCalloutSpecFrom("alpha", &*alpha().Claims);
  AuthCalloutSpec enabled = callout;
  enabled.Enabled = true;
  enabled.AuthUsers = {alice};
  ExportSpec stream;
  stream.Account = "alpha";
  stream.Subject = "orders.>";
  ExportSpec moved = stream;
  moved.Subject = "sales.>";
  OperatorSpec op = OperatorSpecFrom("acme", &*store().Op->Claims, "");
  OperatorSpec tagged = op;
  tagged.Tags = {"edited"};

  const struct {
    const char* name;
    Plan plan;
  } cases[] = {
      {"edit account", EditAccount(loaded, described)},
      {"edit signing-key", EditSigningKey(scope, scoped)},
      {"add export", AddExport(stream)},
      {"replace export", EditExport(stream, moved)},
      {"add mapping", AddMapping("alpha", "in.>", "out.>", 100, "")},
      {"revoke a user", RevokeKey("alpha", alice)},
      {"edit authcallout", EditAuthCallout(callout, enabled)},
      {"add account", AddAccount(AccountSpecFrom("gamma", nullptr), "")},
      {"edit operator", EditOperator(op, tagged)},
  };
  // Cases run in order against one store, so the "replace export" case relies on the export that
  // "add export" created before it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Plan plan = c.plan;
    ASSERT_FALSE(plan.Empty());
    // After this call, every command and every Restore step of each plan must be marked
    // WithoutKey.
    LeaveAccountKeyOff(plan, KeyFlag(store(), session_.Key));
    for (const Command& cmd : plan.Cmds) {
      EXPECT_TRUE(cmd.WithoutKey) << base::Join(cmd.Args, " ");
      for (const Command& step : cmd.Restore) {
        EXPECT_TRUE(step.WithoutKey) << base::Join(step.Args, " ");
      }
    }
    // The last note names the affected commands, numbered from 1.
    ASSERT_FALSE(plan.Notes.empty());
    EXPECT_TRUE(plan.Notes.back().starts_with(
        "-K names the signing key of account alpha with role ops, which nsc would sign the "
        "operator's JWTs with and no server accepts: command(s) 1"))
        << plan.Notes.back();
    // Each plan runs under -K ops, yet alpha and the operator must still verify afterwards.
    run(plan);
    EXPECT_EQ(why(alpha()), "verified");
    EXPECT_TRUE(store().Op->Verified);
  }
  EXPECT_EQ(alpha().Claims->Description, "edited in a role session");
  ASSERT_TRUE(store().FindAccount("gamma"));
  EXPECT_EQ(why(*store().FindAccount("gamma")), "verified");
  // Validates the whole store with nsc after all cases have run.
  EXPECT_TRUE(temp_.Runner().Run({"validate", "-A"}).OK());
}

TEST_F(RoleSessionTest, UsersAreStillSignedWithTheRole) {
  UserSpec bob;
  bob.Account = "alpha";
  bob.Name = "bob";
  // Sets the PermLimits part of the spec to NoLimits, so bob holds nothing of his own and may be
  // signed with the scoped key.
  static_cast<PermLimits&>(bob) = NoLimits();
  Plan plan = AddUser(bob, "");
  LeaveAccountKeyOff(plan, KeyFlag(store(), session_.Key));
  // User commands keep -K, and no note is added.
  for (const Command& cmd : plan.Cmds) EXPECT_FALSE(cmd.WithoutKey) << base::Join(cmd.Args, " ");
  EXPECT_TRUE(plan.Notes.empty());
  run(plan);
  const User* user = alpha().FindUser("bob");
  ASSERT_TRUE(user && user->Claims);
  // The user's issuer must be the ops key, showing -K still applied to user commands.
  EXPECT_EQ(user->Claims->Claims.Issuer, opsKey());
  EXPECT_TRUE(user->Verified);
}

TEST_F(RoleSessionTest, AnOperatorKeyStaysOnEveryCommand) {
  AccountSpec loaded = AccountSpecFrom("alpha", &*alpha().Claims);
  AccountSpec edited = loaded;
  edited.Description = "x";
  const Plan built = EditAccount(loaded, edited);
  for (const std::string& key :
       {store().Op->Claims->Claims.Subject, store().Op->Claims->SigningKeys.at(0)}) {
    Plan plan = built;
    LeaveAccountKeyOff(plan, KeyFlag(store(), key));
    EXPECT_FALSE(plan.Cmds.at(0).WithoutKey);
    EXPECT_TRUE(plan.Notes.empty());
  }
}

}  // namespace
}  // namespace corvane::nsc
