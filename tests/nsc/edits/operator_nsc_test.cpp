// Operator, environment and account-server plans run through the real nsc.
#include <filesystem>

#include "nsc/claims.h"
#include "nsc/edits/live_store.h"
#include "nsc/edits/operator.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;

// Reuses the LiveStore fixture's store, Reload and Run; Spec turns the reloaded operator claims
// into an OperatorSpec.
class OperatorPlans : public LiveStore {
 protected:
  OperatorSpec Spec(const Store& s) {
    // A missing operator or missing claims fails the test but still returns a default spec, so the
    // callers can go on comparing.
    EXPECT_TRUE(s.Op && s.Op->Claims);
    if (!s.Op || !s.Op->Claims) return {};
    // Passes an empty system account, so the value stored in the claims is used.
    return OperatorSpecFrom(s.Op->Name, &*s.Op->Claims, "");
  }
};

TEST_F(OperatorPlans, EditSetsAndClearsTheOperatorsSettings) {
  store_.Nsc({"add", "operator", "-n", "OP"});
  store_.Nsc({"add", "account", "-n", "SYSX"});
  std::unique_ptr<Store> s = Reload();
  const std::string sysPub = AccountIn(*s, "SYSX").Claims->Claims.Subject;
  OperatorSpec loaded = Spec(*s);
  OperatorSpec wanted = loaded;
  // Every setting is changed at once, to check that a single edit plan applies them all.
  wanted.AccountServerURL = "http://127.0.0.1:9090/jwt/v1";
  wanted.ServiceURLs = {"nats://a:4222", "nats://b:4222"};
  // The account is given by name, but nsc stores its public key, which is why the check below
  // compares against sysPub.
  wanted.SystemAccount = "SYSX";
  // "generate" asks nsc for a new key; the stored key it comes back as starts with 'O'.
  wanted.SigningKeys = {"generate"};
  wanted.Tags = {"Blue", "green"};
  // Dates are not read back as strings; only nonzero Expires and NotBefore claims are checked.
  wanted.Expiry = "2037-01-01";
  wanted.Start = "2020-01-01";
  Run(EditOperator(loaded, wanted));

  s = Reload();
  OperatorSpec got = Spec(*s);
  EXPECT_EQ(got.AccountServerURL, wanted.AccountServerURL);
  EXPECT_EQ(got.ServiceURLs, wanted.ServiceURLs);
  EXPECT_EQ(got.SystemAccount, sysPub);
  ASSERT_EQ(got.SigningKeys.size(), 1u);
  EXPECT_EQ(got.SigningKeys[0][0], 'O');
  EXPECT_EQ(got.Tags, (StringList{"blue", "green"}));
  EXPECT_NE(s->Op->Claims->Claims.Expires, 0);
  EXPECT_NE(s->Op->Claims->Claims.NotBefore, 0);
  // Aligns wanted with what nsc stored and clears the dates, because nonempty dates are always
  // sent; an empty plan then proves the round trip leaves nothing to change.
  wanted.SystemAccount = sysPub;
  wanted.SigningKeys = got.SigningKeys;
  wanted.Expiry.clear();
  wanted.Start.clear();
  EXPECT_TRUE(EditOperator(got, wanted).Empty());

  OperatorSpec cleared = got;
  cleared.AccountServerURL.clear();
  cleared.ServiceURLs = {"nats://b:4222"};
  // Clearing the system account only adds a note; the reload below still shows sysPub.
  cleared.SystemAccount.clear();
  cleared.SigningKeys.clear();
  cleared.Tags = {"green"};
  Plan plan = EditOperator(got, cleared);
  EXPECT_EQ(plan.Notes, StringList{"nsc cannot clear the system account; it was left as is"});
  Run(plan);
  OperatorSpec after = Spec(*Reload());
  EXPECT_EQ(after.AccountServerURL, "");
  EXPECT_EQ(after.ServiceURLs, cleared.ServiceURLs);
  EXPECT_EQ(after.SystemAccount, sysPub);
  EXPECT_TRUE(after.SigningKeys.empty());
  EXPECT_EQ(after.Tags, StringList{"green"});
}

// nsc stores service URLs in lower case and removes them by their lower-case
// form, so a URL retyped with other capitals must not be removed and re-added.
TEST_F(OperatorPlans, ServiceURLRetypedInOtherCaseStays) {
  store_.Nsc({"add", "operator", "-n", "OP"});
  OperatorSpec loaded = Spec(*Reload());
  OperatorSpec wanted = loaded;
  wanted.ServiceURLs = {"nats://Host:4222"};
  Run(EditOperator(loaded, wanted));
  OperatorSpec got = Spec(*Reload());
  ASSERT_EQ(got.ServiceURLs, StringList{"nats://host:4222"});

  OperatorSpec retyped = got;
  retyped.ServiceURLs = {"nats://HOST:4222", "nats://other:4222"};
  Run(EditOperator(got, retyped));
  EXPECT_EQ(Spec(*Reload()).ServiceURLs, (StringList{"nats://host:4222", "nats://other:4222"}));
}

TEST_F(OperatorPlans, RequireSigningKeysOnAndOff) {
  // The operator starts with a generated signing key before strict signing-key use is turned on
  // and off.
  store_.Nsc({"add", "operator", "-n", "OP", "--generate-signing-key"});
  OperatorSpec loaded = Spec(*Reload());
  OperatorSpec strict = loaded;
  strict.RequireSigningKeys = true;
  Run(EditOperator(loaded, strict));
  OperatorSpec got = Spec(*Reload());
  EXPECT_TRUE(got.RequireSigningKeys);
  OperatorSpec lax = got;
  lax.RequireSigningKeys = false;
  Run(EditOperator(got, lax));
  EXPECT_FALSE(Spec(*Reload()).RequireSigningKeys);
}

TEST_F(OperatorPlans, SelectOperatorAndAccount) {
  store_.Nsc({"add", "operator", "-n", "ONE"});
  store_.Nsc({"add", "account", "-n", "A1"});
  store_.Nsc({"add", "account", "-n", "A2"});
  // Adding TWO makes it the current operator, so the selects below must switch back to ONE and to
  // A1.
  store_.Nsc({"add", "operator", "-n", "TWO"});
  EXPECT_EQ(Reload()->Env.Operator, "TWO");
  Run(SelectOperator("ONE"));
  Run(SelectAccount("A1"));
  std::unique_ptr<Store> s = Reload();
  EXPECT_EQ(s->Env.Operator, "ONE");
  EXPECT_EQ(s->Env.Account, "A1");
  ASSERT_TRUE(s->Op);
  EXPECT_EQ(s->Op->Name, "ONE");
}

TEST_F(OperatorPlans, SelectTakesNamesThatLookLikeFlags) {
  // Names starting with '-' are put after "--" by the select plans, so nsc takes them as names and
  // not as flags.
  store_.Nsc({"add", "operator", "-n", "-op"});
  store_.Nsc({"add", "account", "-n", "-a1"});
  store_.Nsc({"add", "account", "-n", "a2"});
  store_.Nsc({"add", "operator", "-n", "other"});
  Run(SelectOperator("-op"));
  Run(SelectAccount("-a1"));
  std::unique_ptr<Store> s = Reload();
  EXPECT_EQ(s->Env.Operator, "-op");
  EXPECT_EQ(s->Env.Account, "-a1");
}

TEST_F(OperatorPlans, InitCreatesTheEnvironmentWithItsAccountServer) {
  // Init gets the store directory, and the account server URL is set by a second command; it also
  // creates the SYS account and an account and user named env.
  Run(Init("env", store_.Dir().string(), "http://127.0.0.1:9090/jwt/v1"));
  std::unique_ptr<Store> s = Reload();
  ASSERT_TRUE(s->Op);
  EXPECT_EQ(s->Op->Name, "env");
  EXPECT_EQ(Spec(*s).AccountServerURL, "http://127.0.0.1:9090/jwt/v1");
  EXPECT_NE(s->FindAccount("SYS"), nullptr);
  EXPECT_NE(AccountIn(*s, "env").FindUser("env"), nullptr);
}

TEST_F(OperatorPlans, AddOperatorCreatesOrImports) {
  // A new operator with a signing key, a system account and an expiry, which the checks below
  // confirm.
  Run(AddOperator("NEW", true, true, "", "2038-01-01"));
  std::unique_ptr<Store> s = Reload();
  ASSERT_TRUE(s->Op && s->Op->Claims);
  EXPECT_EQ(s->Op->Name, "NEW");
  EXPECT_EQ(s->Op->Claims->SigningKeys.size(), 1u);
  EXPECT_NE(s->FindAccount("SYS"), nullptr);
  EXPECT_NE(s->Op->Claims->Claims.Expires, 0);

  // Import the operator JWT of another store under a new name.
  testing::TempStore other;
  other.Nsc({"add", "operator", "-n", "REMOTE"});
  const fs::path jwtFile = other.Dir() / "REMOTE" / "REMOTE.jwt";
  ASSERT_TRUE(fs::exists(jwtFile));
  // Importing from a JWT file drops the signing key, system account and expiry options, with one
  // note saying so; the imported operator has no signing keys.
  Plan imported = AddOperator("IMPORTED", true, true, jwtFile.string(), "2038-01-01");
  EXPECT_EQ(imported.Notes.size(), 1u);
  Run(imported);
  s = Reload();
  EXPECT_EQ(s->Op->Name, "IMPORTED");
  EXPECT_TRUE(s->Op->Claims->SigningKeys.empty());
  EXPECT_EQ(s->Operators, (StringList{"IMPORTED", "NEW"}));
}

TEST_F(OperatorPlans, DeleteOperatorRemovesItsFilesAndKeysOnly) {
  // Two operators with system accounts; GONE, added last, is current and is the one deleted.
  store_.Nsc({"add", "operator", "-n", "KEEP", "--sys"});
  store_.Nsc({"add", "operator", "-n", "GONE", "--sys"});
  store_.Nsc({"add", "account", "-n", "A"});
  store_.Nsc({"add", "user", "-a", "A", "-n", "u"});
  std::unique_ptr<Store> s = Reload();
  ASSERT_EQ(s->Op->Name, "GONE");
  const std::string credsDir = s->CredsDir();
  const std::vector<std::string> keys = s->StoredKeyPaths();
  ASSERT_FALSE(credsDir.empty());
  ASSERT_FALSE(keys.empty());

  // Three commands are expected; afterwards the operator directory, the creds directory and every
  // key path taken before the run must be gone.
  Plan plan = DeleteOperator(*s, true, true);
  ASSERT_EQ(plan.Cmds.size(), 3u);
  Run(plan);
  // s still holds the paths read before the deletion, so they can be checked against the disk.
  EXPECT_FALSE(fs::exists(s->Op->Dir));
  EXPECT_FALSE(fs::exists(credsDir));
  for (const std::string& key : keys) EXPECT_FALSE(fs::exists(key)) << key;

  Run(SelectOperator("KEEP"));
  std::unique_ptr<Store> left = Reload();
  EXPECT_EQ(left->Operators, StringList{"KEEP"});
  ASSERT_TRUE(left->Op && left->Op->Claims);
  // The remaining operator must still load and verify after the deletion.
  EXPECT_TRUE(left->Op->Verified);
  EXPECT_FALSE(left->StoredKeyPaths().empty());  // KEEP's keys stay
  EXPECT_TRUE(fs::exists(left->CredsDir()));
}

TEST_F(OperatorPlans, DeleteOperatorKeepsTheKeysOtherOperatorsStillUse) {
  store_.Nsc({"add", "operator", "-n", "GONE"});
  store_.Nsc({"add", "account", "-n", "A"});
  store_.Nsc({"add", "user", "-a", "A", "-n", "alice"});
  store_.Nsc({"edit", "account", "-n", "A", "--sk", "generate"});
  std::unique_ptr<Store> gone = Reload();
  const std::string alice = UserIn(*gone, "A", "alice").Claims->Claims.Subject;
  const std::string account = AccountIn(*gone, "A").Claims->Claims.Subject;
  // The signing key generated for A by the edit above.
  const std::string signer = AccountIn(*gone, "A").Claims->SigningKeys.begin()->first;
  // Another operator's user and account made with -k from GONE's keys, and
  // an account of it that signs with GONE's signing key too.
  store_.Nsc({"add", "operator", "-n", "KEEP"});
  store_.Nsc({"add", "account", "-n", "B"});
  // B signs with A's signing key, carol reuses alice's key through -k, and C reuses A's account
  // key, so three of GONE's keys are also used by KEEP.
  store_.Nsc({"edit", "account", "-n", "B", "--sk", signer});
  store_.Nsc({"add", "user", "-a", "B", "-n", "carol", "-k", alice});
  store_.Nsc({"add", "account", "-n", "C", "-k", account});
  Run(SelectOperator("GONE"));
  gone = Reload();
  const std::string opKey = gone->Op->Claims->Claims.Subject;

  // What the dialog counts is what the plan removes and keeps.
  const OperatorKeys keys = OperatorKeysOf(*gone);
  EXPECT_EQ(keys.Paths, StringList{gone->Keys.at(opKey).KeyPath});
  EXPECT_EQ(keys.Kept.size(), 3u);
  EXPECT_FALSE(keys.Disagree);

  Plan plan = DeleteOperator(*gone, true, true);
  ASSERT_EQ(plan.Cmds.size(), 3u);
  // The third command removes exactly the one unshared key path.
  EXPECT_EQ(plan.Cmds[2].Args, (ArgList{"rm", gone->Keys.at(opKey).KeyPath}));
  EXPECT_EQ(plan.Cmds[2].Desc,
            "remove the 1 private key(s) of the operator, its accounts and its users");
  const std::vector<std::string> kept{
      ShortKey(account) + " of A (used by account C of operator KEEP)",
      ShortKey(signer) + " of A (signing key) (used by account B of operator KEEP)",
      ShortKey(alice) + " of alice (used by user carol of account B of operator KEEP)"};
  const std::string note = plan.Notes.at(0);
  EXPECT_TRUE(
      note.starts_with("3 private key(s) stay in the keystore because other operators use them: "))
      << note;
  // The note must name each kept key together with its owner and the entity of KEEP that uses it.
  for (const std::string& key : kept) EXPECT_NE(note.find(key), std::string::npos) << note;
  Run(plan);
  EXPECT_FALSE(fs::exists(gone->Keys.at(opKey).KeyPath));
  EXPECT_TRUE(fs::exists(gone->Keys.at(alice).KeyPath));
  EXPECT_TRUE(fs::exists(gone->Keys.at(account).KeyPath));
  EXPECT_TRUE(fs::exists(gone->Keys.at(signer).KeyPath));

  Run(SelectOperator("KEEP"));
  // Creds for carol can still be generated, which shows that alice's private key was left in the
  // keystore.
  const Result creds = store_.Runner().Run({"generate", "creds", "-a", "B", "-n", "carol"});
  EXPECT_TRUE(creds.OK()) << creds.Output();
  EXPECT_NE(creds.Output().find("BEGIN USER NKEY SEED"), std::string::npos) << creds.Output();
}

TEST_F(OperatorPlans, DeleteOperatorLeavesALinkedOperatorDirectoryAlone) {
  store_.Nsc({"add", "operator", "-n", "OP", "--sys"});
  // The operator's directory is moved out of the store and linked back in.
  testing::TempStore elsewhere;
  const fs::path moved = elsewhere.Dir() / "OP";
  fs::rename(store_.Dir() / "OP", moved);
  // The operator directory becomes a symbolic link into another temporary store.
  fs::create_directory_symlink(moved, store_.Dir() / "OP");
  std::unique_ptr<Store> s = Reload();
  ASSERT_TRUE(s->Op);

  // The first command fails on the link and Execute stops, so one result comes back and no JWT or
  // key file is removed.
  std::vector<Result> results = DeleteOperator(*s, true, true).Execute(store_.Runner());
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(Failed(results));
  EXPECT_NE(results[0].Stderr.find("is a symbolic link"), std::string::npos) << results[0].Stderr;
  EXPECT_TRUE(fs::exists(moved / "OP.jwt"));
  EXPECT_FALSE(s->StoredKeyPaths().empty());
  for (const std::string& key : s->StoredKeyPaths()) EXPECT_TRUE(fs::exists(key)) << key;
}

TEST_F(OperatorPlans, PushAndPullAreAcceptedUpToTheServer) {
  // No account server listens here: nsc must get as far as connecting.
  store_.Nsc({"add", "operator", "-n", "OP"});
  store_.Nsc({"add", "account", "-n", "A"});
  store_.Nsc({"edit", "operator", "--account-jwt-server-url", "http://127.0.0.1:1/jwt/v1"});
  // Covers both flags: a named account and all accounts, with force for push and overwrite-newer
  // for pull.
  const Plan plans[] = {Push("A", false, true), Push("", true, false), Pull("A", false, true),
                        Pull("", true, false)};
  for (const Plan& plan : plans) {
    std::vector<Result> results = plan.Execute(store_.Runner());
    ASSERT_EQ(results.size(), 1u);
    const std::string out = results[0].Stdout + results[0].Stderr;
    SCOPED_TRACE(out);
    // The target address in the output shows nsc got as far as connecting; the absence of "unknown
    // flag" and "Usage:" shows every flag was accepted.
    EXPECT_NE(out.find("127.0.0.1:1"), std::string::npos);
    EXPECT_EQ(out.find("unknown flag"), std::string::npos);
    EXPECT_EQ(out.find("Usage:"), std::string::npos);
  }
}

}  // namespace
}  // namespace corvane::nsc
