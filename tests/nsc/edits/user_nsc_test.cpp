// User plans run through the real nsc: each change must be accepted and land.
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

TEST_F(UserPlans, RenameKeepsTheKeyAndEverySetting) {
  UserSpec loaded = Spec("u");
  UserSpec wanted = Everything(loaded);
  wanted.Start = "2020-01-01";
  Run(EditUser(loaded, wanted));
  std::unique_ptr<Store> before = Reload();
  const jwt::UserClaims claims = *UserIn(*before, "A", "u").Claims;

  Run(RenameUser("A", "renamed", claims));
  std::unique_ptr<Store> after = Reload();
  EXPECT_EQ(after->FindAccount("A")->FindUser("u"), nullptr);
  const User& renamed = UserIn(*after, "A", "renamed");
  ASSERT_TRUE(renamed.Claims.has_value());
  EXPECT_EQ(renamed.Claims->Claims.Subject, claims.Claims.Subject);
  EXPECT_EQ(renamed.Claims->Claims.Expires, claims.Claims.Expires);
  EXPECT_EQ(renamed.Claims->Claims.NotBefore, claims.Claims.NotBefore);
  ExpectSame(UserSpecFrom("A", "renamed", &*renamed.Claims), wanted);
}

}  // namespace
}  // namespace corvane::nsc
