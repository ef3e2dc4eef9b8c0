// Account plans run through the real nsc: each change must be accepted and land.
#include "nsc/edits/account.h"
#include "nsc/edits/live_store.h"

namespace corvane::nsc {
namespace {

// Each test starts from a store that nsc itself filled with operator OP, account A and user u
// under A. Results are read back through Reload, not taken from the plan.
class AccountPlans : public LiveStore {
 protected:
  void SetUp() override {
    store_.Nsc({"add", "operator", "-n", "OP", "--sys"});
    store_.Nsc({"add", "account", "-n", "A"});
    store_.Nsc({"add", "user", "-a", "A", "-n", "u"});
  }

  // Reloads first, so the spec reflects what nsc wrote. Missing claims fail the test but still
  // yield a default spec through the null pointer, so later comparisons report their own
  // differences.
  AccountSpec Spec(const std::string& name) {
    std::unique_ptr<Store> s = Reload();
    const Account& acct = AccountIn(*s, name);
    EXPECT_TRUE(acct.Claims.has_value()) << name;
    return AccountSpecFrom(name, acct.Claims ? &*acct.Claims : nullptr);
  }

  // Tags are checked with diffTags in both directions, which accepts the lower-cased tags nsc
  // stores. Name, Expiry, Start and SigningKeys are not compared here; the tests that set them
  // check them.
  static void ExpectSame(const AccountSpec& got, const AccountSpec& want) {
    EXPECT_TRUE(static_cast<const Perms&>(got) == static_cast<const Perms&>(want));
    EXPECT_EQ(got.Description, want.Description);
    EXPECT_EQ(got.InfoURL, want.InfoURL);
    EXPECT_TRUE(diffTags(got.Tags, want.Tags).Added.empty());
    EXPECT_TRUE(diffTags(got.Tags, want.Tags).Removed.empty());
    EXPECT_EQ(got.Conns, want.Conns);
    EXPECT_EQ(got.LeafConns, want.LeafConns);
    EXPECT_EQ(got.Data, want.Data);
    EXPECT_EQ(got.Payload, want.Payload);
    EXPECT_EQ(got.Subs, want.Subs);
    EXPECT_EQ(got.Imports, want.Imports);
    EXPECT_EQ(got.Exports, want.Exports);
    EXPECT_EQ(got.WildcardExports, want.WildcardExports);
    EXPECT_EQ(got.DisallowBearer, want.DisallowBearer);
    EXPECT_TRUE(got.JS == want.JS);
    EXPECT_EQ(got.TraceSubject, want.TraceSubject);
    EXPECT_EQ(got.TraceSampling, want.TraceSampling);
  }

  // Moves almost every field away from a fresh account's defaults (limits -1, wildcard exports on,
  // bearer allowed), so one edit exercises most flags at once.
  static AccountSpec Everything(AccountSpec s) {
    s.PubAllow = {"a.>", "both"};
    s.SubAllow = {"both"};
    s.SubDeny = {"no.>"};
    s.RespMax = 2;
    s.RespTTL = "5s";
    s.Description = "the account";
    s.InfoURL = "https://example.com/a";
    s.Tags = {"Team", "prod"};
    s.Conns = 100;
    s.LeafConns = 0;
    s.Data = 1 << 20;
    s.Payload = 4096;
    s.Subs = 50;
    s.Imports = 3;
    s.Exports = 4;
    s.WildcardExports = false;
    s.DisallowBearer = true;
    s.TraceSubject = "trace.a";
    s.TraceSampling = 25;
    // The order is enabled, memory, disk, streams, consumers, max ack pending, max memory stream,
    // max disk stream, max bytes required, as the flag order in the unit tests shows. A has no
    // JetStream yet, so this edit creates the limits and max bytes required can still take effect.
    s.JS = {true, -1, 1 << 30, 0, 10, 0, 0, 1 << 20, true};
    return s;
  }
};

TEST_F(AccountPlans, EditSetsChangesAndClears) {
  AccountSpec loaded = Spec("A");
  AccountSpec wanted = Everything(loaded);
  wanted.Expiry = "2036-01-01";
  Run(EditAccount(loaded, wanted));
  AccountSpec got = Spec("A");
  ExpectSame(got, wanted);
  // Tags come back in lower case and must not count as a change.
  wanted.Expiry.clear();
  EXPECT_TRUE(EditAccount(got, wanted).Empty());

  AccountSpec changed = got;
  changed.PubAllow = {"a.>"};  // "both" stays allowed for subscribing
  changed.RespMax = 0;
  changed.RespTTL.clear();
  changed.Description.clear();
  changed.Tags = {"prod"};
  // Going back to -1 and turning wildcard exports on checks that default values are sent, not
  // skipped.
  changed.Conns = -1;
  changed.WildcardExports = true;
  changed.DisallowBearer = false;
  changed.TraceSampling = 0;
  changed.JS.DiskStorage = 2 << 30;
  changed.JS.Streams = 7;
  Run(EditAccount(got, changed));
  got = Spec("A");
  ExpectSame(got, changed);

  AccountSpec off = got;
  // An empty JS spec disables JetStream, which the plan sends as --js-disable, removing every
  // stored limit. The cleared trace subject goes out as an empty value.
  off.JS = {};
  off.TraceSubject.clear();
  Run(EditAccount(got, off));
  ExpectSame(Spec("A"), off);
}

// nsc lower-cases tags by Unicode's rules when it adds and when it removes
// them: a non-ASCII tag retyped in capitals is the same tag and must stay.
TEST_F(AccountPlans, NonAsciiTagRetypedInOtherCaseStays) {
  AccountSpec loaded = Spec("A");
  AccountSpec wanted = loaded;
  wanted.Tags = {"\xC3\x89LAN"};  // ÉLAN
  Run(EditAccount(loaded, wanted));
  AccountSpec got = Spec("A");
  ASSERT_EQ(got.Tags, StringList{"\xC3\xA9lan"});  // élan
  AccountSpec retyped = got;
  retyped.Tags = {"\xC3\x89LAN"};
  // ÉLAN lower-cases to the stored élan, so the plan holds nothing.
  EXPECT_TRUE(EditAccount(got, retyped).Empty());
  retyped.Tags = {"\xC3\x89LAN", "x"};
  Run(EditAccount(got, retyped));
  got = Spec("A");
  EXPECT_TRUE(diffTags(got.Tags, {"\xC3\xA9lan", "x"}).Added.empty());
  EXPECT_TRUE(diffTags(got.Tags, {"\xC3\xA9lan", "x"}).Removed.empty());
}

TEST_F(AccountPlans, JetStreamCreatedWithZeroLimitsKeepsThemZero) {
  AccountSpec loaded = Spec("A");
  AccountSpec wanted = loaded;
  // Memory 0, disk -1 and every other limit 0: the zeros must come back as zeros after the limits
  // are created.
  wanted.JS = {true, 0, -1, 0, 0, 0, 0, 0, false};
  Run(EditAccount(loaded, wanted));
  ExpectSame(Spec("A"), wanted);
}

TEST_F(AccountPlans, SigningKeysAreAddedAndRemoved) {
  AccountSpec loaded = Spec("A");
  AccountSpec wanted = loaded;
  // The plan passes the word through as the key. A stored key beginning with A shows nsc made an
  // account key instead of storing the word.
  wanted.SigningKeys = {"generate"};
  Run(EditAccount(loaded, wanted));
  AccountSpec got = Spec("A");
  ASSERT_EQ(got.SigningKeys.size(), 1u);
  EXPECT_EQ(got.SigningKeys[0][0], 'A');
  AccountSpec none = got;
  none.SigningKeys.clear();
  Run(EditAccount(got, none));
  EXPECT_TRUE(Spec("A").SigningKeys.empty());
}

TEST_F(AccountPlans, AddCreatesTheAccountAsRecorded) {
  AccountSpec wanted = Everything(AccountSpecFrom("B", nullptr));
  wanted.Expiry = "2036-01-01";
  // An empty key argument means no -k, so nsc generates the key.
  Run(AddAccount(wanted, ""));
  ExpectSame(Spec("B"), wanted);
  std::unique_ptr<Store> s = Reload();
  // ExpectSame skips Expiry, so this checks that the date reached the claims.
  EXPECT_NE(AccountIn(*s, "B").Claims->Claims.Expires, 0);

  Run(AddAccount(AccountSpecFrom("C", nullptr), ""));
  ExpectSame(Spec("C"), AccountSpecFrom("C", nullptr));
}

TEST_F(AccountPlans, DeleteRemovesTheAccount) {
  // No revocation, but credentials and nkeys are removed and the deletion forced, in the argument
  // order the unit tests show.
  Run(DeleteAccount("A", false, true, true, true));
  EXPECT_EQ(Reload()->FindAccount("A"), nullptr);
}

TEST_F(AccountPlans, RenameKeepsTheKeyAndUsersAndSelectsTheNewName) {
  std::unique_ptr<Store> before = Reload();
  const std::string pub = AccountIn(*before, "A").Claims->Claims.Subject;
  Run(RenameAccount("A", "B", true));
  std::unique_ptr<Store> after = Reload();
  EXPECT_EQ(after->FindAccount("A"), nullptr);
  EXPECT_EQ(AccountIn(*after, "B").Claims->Claims.Subject, pub);
  EXPECT_NE(AccountIn(*after, "B").FindUser("u"), nullptr);
  EXPECT_EQ(after->Env.Account, "B");
}

TEST_F(AccountPlans, RenameTakesAnAccountWhoseNameLooksLikeAFlag) {
  store_.Nsc({"add", "account", "-n", "-x"});  // made outside corvane, which refuses such names
  std::unique_ptr<Store> before = Reload();
  const std::string pub = AccountIn(*before, "-x").Claims->Claims.Subject;
  // The plan places the flag-like name behind --, so nsc reads it as a name.
  Run(RenameAccount("-x", "plain", true));
  std::unique_ptr<Store> after = Reload();
  EXPECT_EQ(after->FindAccount("-x"), nullptr);
  EXPECT_EQ(AccountIn(*after, "plain").Claims->Claims.Subject, pub);
  EXPECT_EQ(after->Env.Account, "plain");
}

}  // namespace
}  // namespace corvane::nsc
