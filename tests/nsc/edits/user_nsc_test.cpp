// User plans run through the real nsc: each change must be accepted and land.
#include <algorithm>
#include <filesystem>

#include "nsc/claims.h"
#include "nsc/edits/live_store.h"
#include "nsc/edits/user.h"

namespace corvane::nsc {
namespace {

class UserPlans : public LiveStore {
 protected:
  void SetUp() override {
    store_.Nsc({"add", "operator", "-n", "OP"});
    store_.Nsc({"add", "account", "-n", "A"});
    store_.Nsc({"add", "user", "-a", "A", "-n", "u"});
  }

  UserSpec Spec(const std::string& name) {
    std::unique_ptr<Store> s = Reload();
    const User& user = UserIn(*s, "A", name);
    EXPECT_TRUE(user.Claims.has_value()) << name;
    return UserSpecFrom("A", name, user.Claims ? &*user.Claims : nullptr);
  }

  // The record as loaded equals what was asked, apart from the dates.
  static void ExpectSame(UserSpec got, UserSpec want) {
    want.Expiry.clear();
    want.Start.clear();
    EXPECT_EQ(got.PubAllow, want.PubAllow);
    EXPECT_EQ(got.PubDeny, want.PubDeny);
    EXPECT_EQ(got.SubAllow, want.SubAllow);
    EXPECT_EQ(got.SubDeny, want.SubDeny);
    EXPECT_EQ(got.RespMax, want.RespMax);
    EXPECT_EQ(got.RespTTL, want.RespTTL);
    EXPECT_EQ(got.Bearer, want.Bearer);
    EXPECT_EQ(got.Payload, want.Payload);
    EXPECT_EQ(got.Data, want.Data);
    EXPECT_EQ(got.Subs, want.Subs);
    EXPECT_EQ(got.Src, want.Src);
    EXPECT_EQ(got.Locale, want.Locale);
    EXPECT_EQ(got.ConnTypes, want.ConnTypes);
    EXPECT_TRUE(diffTags(got.Tags, want.Tags).Added.empty());
    EXPECT_TRUE(diffTags(got.Tags, want.Tags).Removed.empty());
    ASSERT_EQ(got.Times.size(), want.Times.size());
    for (size_t i = 0; i < got.Times.size(); ++i) {
      EXPECT_EQ(timeRangeText(got.Times[i]), timeRangeText(want.Times[i]));
    }
  }

  // The plan renaming the user as the store has it; fails the test when refused.
  Plan Rename(const std::string& name, const std::string& newName) {
    std::unique_ptr<Store> s = Reload();
    const User& user = UserIn(*s, "A", name);
    if (!user.Claims) {
      ADD_FAILURE() << name << " has no claims";
      return {};
    }
    Expected<Plan> plan =
        RenameUser("A", StoredUserOf(*s, user), newName, *user.Claims, SignerOf(*s, user));
    EXPECT_TRUE(plan.has_value()) << plan.error().Message();
    return plan ? *plan : Plan{};
  }

  // The names of the account's users, in order.
  StringList Users() {
    std::unique_ptr<Store> s = Reload();
    StringList names;
    for (const User& user : AccountIn(*s, "A").Users) names.push_back(user.Name);
    return names;
  }

  // A new signing key of account A, with a scope when role is given.
  std::string SigningKey(const std::string& role) {
    const StringList before = KeysOfA();
    store_.Nsc({"edit", "account", "-n", "A", "--sk", "generate"});
    for (const std::string& key : KeysOfA()) {
      if (std::find(before.begin(), before.end(), key) != before.end()) continue;
      if (!role.empty()) {
        store_.Nsc({"edit", "signing-key", "-a", "A", "--sk", key, "--role", role, "--allow-pub",
                    "ops.>", "--payload", "100"});
      }
      return key;
    }
    ADD_FAILURE() << "no new signing key";
    return {};
  }

  StringList KeysOfA() {
    std::unique_ptr<Store> s = Reload();
    StringList keys;
    const Account& acct = AccountIn(*s, "A");
    if (acct.Claims) {
      for (const auto& [key, scope] : acct.Claims->SigningKeys) keys.push_back(key);
    }
    return keys;
  }

  static UserSpec Everything(UserSpec s) {
    s.PubAllow = {"orders.>", "shared"};
    s.PubDeny = {"orders.secret"};
    s.SubAllow = {"_INBOX.>", "shared"};
    s.SubDeny = {"admin.>"};
    s.RespMax = 5;
    s.RespTTL = "1m0s";
    s.Bearer = true;
    s.Payload = 1024;
    s.Data = 0;
    s.Subs = 10;
    s.Src = {"10.0.0.0/8", "192.168.1.0/24"};
    s.Times = {{"08:00:00", "12:00:00"}, {"13:00:00", "17:00:00"}};
    s.Locale = "Europe/Berlin";
    s.ConnTypes = {"STANDARD", "WEBSOCKET"};
    s.Tags = {"Red", "blue"};
    s.Expiry = "2035-01-02";
    return s;
  }
};

TEST_F(UserPlans, EditSetsAndThenRemovesEverything) {
  UserSpec loaded = Spec("u");
  UserSpec wanted = Everything(loaded);
  Run(EditUser(loaded, wanted));
  UserSpec got = Spec("u");
  ExpectSame(got, wanted);
  std::unique_ptr<Store> s = Reload();
  EXPECT_EQ(TimeFlag(ExpiresAt(&UserIn(*s, "A", "u").Claims->Claims)), "2035-01-02 00:00:00 UTC");

  // Tags come back in lower case; an unchanged mixed-case tag is no change.
  wanted.Expiry.clear();
  EXPECT_TRUE(EditUser(got, wanted).Empty());

  UserSpec fewer = got;
  fewer.PubAllow = {"orders.>"};  // "shared" stays allowed for subscribing
  fewer.RespMax = 0;
  fewer.RespTTL.clear();
  fewer.Bearer = false;
  fewer.Payload = -1;
  fewer.Src = {"192.168.1.0/24"};
  fewer.Times = {{"13:00:00", "17:00:00"}};
  fewer.ConnTypes = {"WEBSOCKET"};
  fewer.Tags = {"blue"};
  Plan plan = EditUser(got, fewer);
  ASSERT_EQ(plan.Cmds.size(), 3u);  // --rm, --rm-response-perms, the rest
  Run(plan);
  ExpectSame(Spec("u"), fewer);
}

TEST_F(UserPlans, LocaleAloneLands) {
  UserSpec loaded = Spec("u");
  UserSpec wanted = loaded;
  wanted.Locale = "America/New_York";
  Run(EditUser(loaded, wanted));
  ExpectSame(Spec("u"), wanted);
}

// nsc refuses a time zone given alone; the subscription limit that goes with
// it is the one stored, and the plan says why it is there.
TEST_F(UserPlans, LocaleAloneCarriesTheStoredSubsLimitWithANote) {
  EXPECT_FALSE(store_.Runner()
                   .Run({"edit", "user", "-a", "A", "-n", "u", "--locale", "Europe/Berlin"})
                   .OK());
  store_.Nsc({"edit", "user", "-a", "A", "-n", "u", "--subs", "7"});
  UserSpec loaded = Spec("u");
  UserSpec wanted = loaded;
  wanted.Locale = "Europe/Berlin";
  Plan plan = EditUser(loaded, wanted);
  ASSERT_EQ(plan.Cmds.size(), 1u);
  EXPECT_EQ(plan.Cmds[0].Args, (ArgList{"edit", "user", "-a", "A", "-n", "u", "--locale",
                                        "Europe/Berlin", "--subs", "7"}));
  EXPECT_EQ(plan.Notes, StringList{"--subs 7 repeats the subscription limit as it is: nsc's edit "
                                   "user refuses a time zone given alone (\"specify an edit "
                                   "option\")"});
  Run(plan);
  ExpectSame(Spec("u"), wanted);
  EXPECT_EQ(Spec("u").Subs, 7);
}

TEST_F(UserPlans, AClearedTimeZoneLandsAsUTC) {
  UserSpec loaded = Spec("u");
  UserSpec zoned = loaded;
  zoned.Locale = "Europe/Rome";
  Run(EditUser(loaded, zoned));
  loaded = Spec("u");
  ASSERT_EQ(loaded.Locale, "Europe/Rome");
  UserSpec cleared = loaded;
  cleared.Locale.clear();
  Run(EditUser(loaded, cleared));
  EXPECT_EQ(Spec("u").Locale, "UTC");
}

TEST_F(UserPlans, ClearedResponseTTLLands) {
  UserSpec loaded = Spec("u");
  UserSpec timed = loaded;
  timed.RespMax = 5;
  timed.RespTTL = "1m0s";
  Run(EditUser(loaded, timed));
  UserSpec untimed = Spec("u");
  ASSERT_EQ(untimed.RespTTL, "1m0s");
  untimed.RespTTL.clear();
  Run(EditUser(Spec("u"), untimed));
  ExpectSame(Spec("u"), untimed);
}

// nsc stores source networks in lower case and removes them by that form, so
// a network retyped in other capitals must not be removed and re-added.
TEST_F(UserPlans, SourceNetworkRetypedInOtherCaseStays) {
  UserSpec loaded = Spec("u");
  UserSpec wanted = loaded;
  wanted.Src = {"FE80::/10"};
  Run(EditUser(loaded, wanted));
  UserSpec got = Spec("u");
  ASSERT_EQ(got.Src, StringList{"fe80::/10"});
  UserSpec retyped = got;
  retyped.Src = {"FE80::/10", "10.0.0.0/8"};
  Run(EditUser(got, retyped));
  EXPECT_EQ(Spec("u").Src, (StringList{"10.0.0.0/8", "fe80::/10"}));
}

TEST_F(UserPlans, AddCreatesTheUserAsRecorded) {
  UserSpec wanted = Everything(UserSpecFrom("A", "full", nullptr));
  Run(AddUser(wanted, ""));
  ExpectSame(Spec("full"), wanted);

  UserSpec localeOnly = UserSpecFrom("A", "zone", nullptr);
  localeOnly.Locale = "UTC";
  Run(AddUser(localeOnly, ""));
  ExpectSame(Spec("zone"), localeOnly);
}

TEST_F(UserPlans, DeleteRemovesTheUserAndItsCreds) {
  std::unique_ptr<Store> before = Reload();
  const std::string pub = UserIn(*before, "A", "u").Claims->Claims.Subject;
  ASSERT_TRUE(before->Creds.count(pub));
  const std::string creds = before->Creds.at(pub);
  Run(DeleteUser("A", "u", true, true, true));
  std::unique_ptr<Store> after = Reload();
  EXPECT_EQ(after->FindAccount("A")->FindUser("u"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(creds));
  ASSERT_TRUE(AccountIn(*after, "A").Claims.has_value());
  EXPECT_TRUE(AccountIn(*after, "A").Claims->Revocations.count(pub));
}

// Dates far from now, on either side of what a nanosecond clock holds, are
// passed back to nsc unchanged.
TEST_F(UserPlans, RenameKeepsDatesFarFromNow) {
  store_.Nsc({"add", "user", "-a", "A", "-n", "far", "--expiry", "1000y", "--start", "1650-03-04"});
  std::unique_ptr<Store> before = Reload();
  const jwt::UserClaims claims = *UserIn(*before, "A", "far").Claims;
  ASSERT_GT(claims.Claims.Expires, int64_t{33'000'000'000});
  ASSERT_EQ(claims.Claims.NotBefore, int64_t{-10'092'816'000});

  Run(Rename("far", "renamed"));
  std::unique_ptr<Store> after = Reload();
  const User& renamed = UserIn(*after, "A", "renamed");
  ASSERT_TRUE(renamed.Claims.has_value());
  EXPECT_EQ(renamed.Claims->Claims.Expires, claims.Claims.Expires);
  EXPECT_EQ(renamed.Claims->Claims.NotBefore, claims.Claims.NotBefore);
}

// nsc writes an expiry ten thousand years ahead but reads back only
// four-digit years: such a user is not renamed at all.
TEST_F(UserPlans, RenameRefusesADateNscCannotReadBack) {
  store_.Nsc({"add", "user", "-a", "A", "-n", "farther", "--expiry", "10000y"});
  std::unique_ptr<Store> s = Reload();
  const User& user = UserIn(*s, "A", "farther");
  ASSERT_TRUE(user.Claims.has_value());
  const Time exp{std::chrono::seconds(user.Claims->Claims.Expires)};
  ASSERT_EQ(TimeFlag(exp).find("-"), 5u) << TimeFlag(exp);  // a five-digit year
  Expected<Plan> plan =
      RenameUser("A", StoredUserOf(*s, user), "renamed", *user.Claims, SignerOf(*s, user));
  ASSERT_FALSE(plan.has_value());
  EXPECT_EQ(plan.error().Message(), "the expiry of user farther, " + TimeFlag(exp) +
                                        ", is a date nsc cannot be given back: added again, the "
                                        "user would lose it");
  // What the plan would have run after the delete, nsc refuses indeed.
  const Result again =
      store_.Runner().Run({"add", "user", "-a", "A", "-n", "again", "--expiry", TimeFlag(exp)});
  EXPECT_FALSE(again.OK());
}

TEST_F(UserPlans, RenameKeepsTheKeyAndEverySetting) {
  UserSpec loaded = Spec("u");
  UserSpec wanted = Everything(loaded);
  wanted.Start = "2020-01-01";
  Run(EditUser(loaded, wanted));
  std::unique_ptr<Store> before = Reload();
  const jwt::UserClaims claims = *UserIn(*before, "A", "u").Claims;

  Run(Rename("u", "renamed"));
  std::unique_ptr<Store> after = Reload();
  EXPECT_EQ(after->FindAccount("A")->FindUser("u"), nullptr);
  const User& renamed = UserIn(*after, "A", "renamed");
  ASSERT_TRUE(renamed.Claims.has_value());
  EXPECT_EQ(renamed.Claims->Claims.Subject, claims.Claims.Subject);
  EXPECT_EQ(renamed.Claims->Claims.Expires, claims.Claims.Expires);
  EXPECT_EQ(renamed.Claims->Claims.NotBefore, claims.Claims.NotBefore);
  ExpectSame(UserSpecFrom("A", "renamed", &*renamed.Claims), wanted);
}

// nsc reads delete user's -n as a CSV list: a name holding a comma or a quote
// must reach it as one name, or other users are deleted in its place.
TEST_F(UserPlans, NamesWithCommasAndQuotesMeanOneUser) {
  for (const char* name : {"a", "b", "a,b", "q\"x"})
    store_.Nsc({"add", "user", "-a", "A", "-n", name});
  Run(DeleteUser("A", "a,b", false, true, false));
  EXPECT_EQ(Users(), (StringList{"a", "b", "q\"x", "u"}));
  Run(DeleteUser("A", "q\"x", false, true, false));
  EXPECT_EQ(Users(), (StringList{"a", "b", "u"}));

  store_.Nsc({"add", "user", "-a", "A", "-n", "a,b"});
  Run(Rename("a,b", "c,\"d\""));
  EXPECT_EQ(Users(), (StringList{"a", "b", "c,\"d\"", "u"}));
}

// Every list flag is read as CSV: a tag or a subject holding a comma is one
// value when added and when removed.
TEST_F(UserPlans, ListValuesWithCommasStayWhole) {
  UserSpec loaded = Spec("u");
  UserSpec wanted = loaded;
  wanted.Tags = {"x,y", "z"};
  wanted.PubAllow = {"p,q", "r"};
  Run(EditUser(loaded, wanted));
  UserSpec got = Spec("u");
  EXPECT_EQ(got.Tags, (StringList{"x,y", "z"}));
  EXPECT_EQ(got.PubAllow, (StringList{"p,q", "r"}));
  UserSpec fewer = got;
  fewer.Tags = {"z"};
  fewer.PubAllow = {"r"};
  Run(EditUser(got, fewer));
  got = Spec("u");
  EXPECT_EQ(got.Tags, StringList{"z"});
  EXPECT_EQ(got.PubAllow, StringList{"r"});
}

// nsc upper-cases connection types and lower-cases tags by Unicode's rules,
// both when it adds them and when it removes them: a value retyped in other
// capitals is the same value and must stay.
TEST_F(UserPlans, ConnectionTypesAndTagsRetypedInOtherCaseStay) {
  UserSpec loaded = Spec("u");
  UserSpec wanted = loaded;
  wanted.ConnTypes = {"STANDARD"};
  wanted.Tags = {"\xC3\x89LAN"};  // ÉLAN
  Run(EditUser(loaded, wanted));
  UserSpec got = Spec("u");
  ASSERT_EQ(got.ConnTypes, StringList{"STANDARD"});
  ASSERT_EQ(got.Tags, StringList{"\xC3\xA9lan"});  // élan

  UserSpec retyped = got;
  retyped.ConnTypes = {"standard"};
  retyped.Tags = {"\xC3\x89LAN"};
  EXPECT_TRUE(EditUser(got, retyped).Empty());
  retyped.ConnTypes = {"standard", "websocket"};
  retyped.Tags = {"\xC3\x89LAN", "x"};
  Run(EditUser(got, retyped));
  UserSpec after = Spec("u");
  EXPECT_EQ(after.ConnTypes, (StringList{"STANDARD", "WEBSOCKET"}));
  EXPECT_TRUE(diffTags(after.Tags, {"\xC3\xA9lan", "x"}).Added.empty());
  EXPECT_TRUE(diffTags(after.Tags, {"\xC3\xA9lan", "x"}).Removed.empty());
}

TEST_F(UserPlans, RenameOfAScopedUserKeepsItsSigningKeyAndScope) {
  const std::string key = SigningKey("ops");
  store_.Nsc(
      {"add", "user", "-a", "A", "-n", "su", "-K", key, "--tag", "T", "--expiry", "2035-01-02"});
  std::unique_ptr<Store> before = Reload();
  const User& su = UserIn(*before, "A", "su");
  ASSERT_TRUE(su.Claims.has_value());
  const UserSigner signer = SignerOf(*before, su);
  EXPECT_EQ(signer.Key, key);
  EXPECT_TRUE(signer.Scoped);
  EXPECT_TRUE(signer.Stored);

  Run(Rename("su", "sv"));
  std::unique_ptr<Store> after = Reload();
  EXPECT_EQ(AccountIn(*after, "A").FindUser("su"), nullptr);
  const User& sv = UserIn(*after, "A", "sv");
  ASSERT_TRUE(sv.Claims.has_value());
  EXPECT_EQ(sv.Claims->Claims.Issuer, key);
  EXPECT_EQ(sv.Claims->Claims.Subject, su.Claims->Claims.Subject);
  EXPECT_EQ(sv.Claims->Claims.Expires, su.Claims->Claims.Expires);
  EXPECT_EQ(sv.Claims->Claims.Tags, StringList{"t"});
  // Its own permissions and limits are as before: the scope still decides.
  EXPECT_TRUE(permLimitsFrom(sv.Claims->User) == permLimitsFrom(su.Claims->User));
  EXPECT_TRUE(SignerOf(*after, sv).Scoped);

  // Without the key in the keystore the rename is refused: another key would
  // drop the scope.
  std::filesystem::remove(after->Keys.at(key).KeyPath);
  std::unique_ptr<Store> keyless = Reload();
  const User& again = UserIn(*keyless, "A", "sv");
  ASSERT_TRUE(again.Claims.has_value());
  const UserSigner lost = SignerOf(*keyless, again);
  EXPECT_TRUE(lost.Scoped);
  EXPECT_FALSE(lost.Stored);
  EXPECT_FALSE(
      RenameUser("A", StoredUserOf(*keyless, again), "sw", *again.Claims, lost).has_value());
}

// nsc writes a scoped user's JWT without limits. Once the account drops the
// key, a rename signs it with the account's key: its limits are unset, not
// 0, which a server reads as "nothing allowed".
TEST_F(UserPlans, RenameOfAUserWhoseScopedKeyWasRemovedStatesNoLimits) {
  const std::string key = SigningKey("ops");
  store_.Nsc({"add", "user", "-a", "A", "-n", "su", "-K", key, "--tag", "T"});
  store_.Nsc({"edit", "account", "-n", "A", "--rm-sk", key});
  std::unique_ptr<Store> before = Reload();
  const User& su = UserIn(*before, "A", "su");
  ASSERT_TRUE(su.Claims.has_value());
  EXPECT_TRUE(ScopedForm(*su.Claims));
  EXPECT_EQ(su.Claims->User.Limits.Subs, 0);  // absent in the JWT
  const UserSigner signer = SignerOf(*before, su);
  EXPECT_EQ(signer.Key, "");
  EXPECT_FALSE(signer.Scoped);

  const Plan plan = Rename("su", "sv");
  ASSERT_EQ(plan.Cmds.size(), 2u);
  for (const Command& cmd : plan.Cmds) {
    for (const char* flag : {"--payload", "--data", "--subs"}) {
      EXPECT_EQ(std::find(cmd.Args.begin(), cmd.Args.end(), flag), cmd.Args.end()) << flag;
    }
  }
  // Adding it again lets in a user no server accepts now, with every right
  // the account gives: that step is dangerous, and nothing says its old
  // creds keep working.
  EXPECT_TRUE(plan.Cmds[1].Danger);
  EXPECT_EQ(plan.Notes, (StringList{
                            "the key does not change, so the account's revocations and anything "
                            "that names the key still apply",
                            "if a later command fails the user is put back as it was stored, its "
                            "creds file too",
                            "user su was signed by the signing key " + ShortKey(key) +
                                ", which account A no longer has, so servers refuse it and its "
                                "creds files no longer work; its JWT holds no permissions or "
                                "limits of its own, as nsc writes a user of a scoped key. Signed "
                                "again by the account's own key (as nsc signs it unless -K names "
                                "another key), it is let in again without that scope: it may "
                                "publish and subscribe to every subject the "
                                "account's default permissions allow (any subject when the "
                                "account sets none), with no limit on subscriptions, data or "
                                "payload",
                        }));
  Run(plan);
  std::unique_ptr<Store> after = Reload();
  const User& sv = UserIn(*after, "A", "sv");
  ASSERT_TRUE(sv.Claims.has_value());
  EXPECT_EQ(sv.Claims->Claims.Issuer, AccountIn(*after, "A").Claims->Claims.Subject);
  EXPECT_EQ(sv.Claims->Claims.Tags, StringList{"t"});
  const PermLimits got = permLimitsFrom(sv.Claims->User);
  EXPECT_EQ(got.Subs, -1);
  EXPECT_EQ(got.Data, -1);
  EXPECT_EQ(got.Payload, -1);
  EXPECT_TRUE(got.PubAllow.empty() && got.SubAllow.empty());
  EXPECT_TRUE(sv.Verified);
}

// The same empty JWT signed by the account's own key is a user whose limits
// are 0: nsc wrote them so, and a rename keeps them.
TEST_F(UserPlans, RenameKeepsLimitsOfZeroOfAnAccountSignedUser) {
  store_.Nsc({"add", "user", "-a", "A", "-n", "z"});
  store_.Nsc(
      {"edit", "user", "-a", "A", "-n", "z", "--subs", "0", "--data", "0", "--payload", "0"});
  std::unique_ptr<Store> before = Reload();
  ASSERT_TRUE(UserIn(*before, "A", "z").Claims.has_value());
  EXPECT_FALSE(ScopedForm(*UserIn(*before, "A", "z").Claims));
  const Plan plan = Rename("z", "y");
  // Its creds stay valid, and adding it again gives it nothing new.
  ASSERT_EQ(plan.Cmds.size(), 3u);
  EXPECT_FALSE(plan.Cmds[1].Danger);
  EXPECT_NE(std::find(plan.Notes.begin(), plan.Notes.end(),
                      "the JWT is reissued: creds files already handed out carry the old one and "
                      "keep working until they are replaced"),
            plan.Notes.end());
  Run(plan);
  const PermLimits got = permLimitsFrom(UserIn(*Reload(), "A", "y").Claims->User);
  EXPECT_EQ(got.Subs, 0);
  EXPECT_EQ(got.Data, 0);
  EXPECT_EQ(got.Payload, 0);
}

TEST_F(UserPlans, RenameKeepsAPlainSigningKeyAndEverySetting) {
  const std::string key = SigningKey("");
  store_.Nsc({"add", "user", "-a", "A", "-n", "p", "-K", key});
  UserSpec loaded = Spec("p");
  UserSpec wanted = Everything(loaded);
  Run(EditUser(loaded, wanted));
  Run(Rename("p", "q"));
  std::unique_ptr<Store> after = Reload();
  const User& q = UserIn(*after, "A", "q");
  ASSERT_TRUE(q.Claims.has_value());
  EXPECT_EQ(q.Claims->Claims.Issuer, key);
  EXPECT_FALSE(SignerOf(*after, q).Scoped);
  ExpectSame(UserSpecFrom("A", "q", &*q.Claims), wanted);
}

}  // namespace
}  // namespace corvane::nsc
