/*
 * These tests cover the short summary drawn on each tree row, the longer selection line shown for
 * the selected row, and the permission texts both use. They run over a hand-built store "acme"
 * with account "alpha". summary joins parts with ", " and selectionLine joins them with " · ".
 * Both take their parts from the entity's claims, the store's key listing and credentials, and
 * link fields. A scoped signing key's template, when it has one, is used in place of the user's
 * own claims.
 */
#include "ui/tree/summary.h"

#include <gtest/gtest.h>

#include "ui/memory_store.h"

namespace corvane::ui {
namespace {

using testing::AddAccount;
using testing::AddUser;
using testing::Link;
using testing::NewStore;

class SummaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = NewStore("acme");
    AddAccount(*store_, "alpha");
    Link(*store_);
  }
  nsc::Account& alpha() { return store_->Op->Accounts[0]; }
  // Relinks the store after each added user, so a test can keep adding users and summarize any of
  // them.
  nsc::User& addUser(const std::string& name) {
    nsc::User& u = AddUser(*store_, alpha(), name);
    Link(*store_);
    return u;
  }
  std::string summaryOf(const nsc::User& u) { return summary(*store_, Node::Of(u)); }

  std::unique_ptr<nsc::Store> store_;
};

// "pub 2 deny 2" counts the two publish allows, then one publish deny plus one subscribe deny. The
// response permission's 90,000,000,000 ns shows as 1m30s after its message count. Empty
// permissions give empty texts.
TEST(PermTexts, ShortAndFull) {
  jwt::Permissions p;
  p.Pub.Allow = {"in.1", "in.2"};
  p.Pub.Deny = {"in.3"};
  p.Sub.Deny = {"out.1"};
  EXPECT_EQ(permSummary(p), "pub 2 deny 2");
  EXPECT_EQ(permText(p), "pub in.1,in.2  pub-deny in.3  sub-deny out.1");

  jwt::Permissions r;
  r.Sub.Allow = {"a"};
  r.Resp = jwt::ResponsePermission{1, 90'000'000'000};
  EXPECT_EQ(permSummary(r), "sub 1 resp");
  EXPECT_EQ(permText(r), "sub a  resp 1/1m30s");

  EXPECT_EQ(permSummary(jwt::Permissions{}), "");
  EXPECT_EQ(permText(jwt::Permissions{}), "");
}

// Both signing keys and the strict flag come from the operator's claims. Once the claims are
// removed, those parts disappear, and because Verified is false the unverified warning takes their
// place.
TEST_F(SummaryTest, OperatorCountsAndFlags) {
  addUser("u1");
  store_->Op->Claims->SigningKeys = {"OSK1", "OSK2"};
  store_->Op->Claims->StrictSigningKeyUsage = true;
  EXPECT_EQ(summary(*store_, Node::Of(*store_->Op)),
            "1 accounts, 1 users, 2 signing keys, signing keys required, no account server");
  store_->Op->Claims.reset();
  store_->Op->Verified = false;
  EXPECT_EQ(summary(*store_, Node::Of(*store_->Op)), "1 accounts, 1 users, ⚠ unverified");
}

// Each field set here adds one part, in the fixed order shown. The two JetStream tiers are listed
// sorted as R1/R3, a signing key with no scope still counts as one, and an auth-users list shows
// as auth callout.
TEST_F(SummaryTest, AccountParts) {
  jwt::AccountClaims& c = *alpha().Claims;
  store_->Op->Claims->SystemAccount = c.Claims.Subject;
  c.Exports.resize(2);
  c.Imports.resize(1);
  c.Mappings["a"] = {};
  c.Limits.JetStreamTiered["R3"].DiskStorage = 1;
  c.Limits.JetStreamTiered["R1"].MemoryStorage = 1;
  c.SigningKeys["ASK"] = std::nullopt;
  c.Revocations["U1"] = 5;
  c.Authorization.AuthUsers = {"U2"};
  c.DefaultPermissions.Sub.Deny = {"x"};
  c.Claims.Tags = {"t1", "t2"};
  EXPECT_EQ(summary(*store_, Node::Of(alpha())),
            "0 users, system account, 2 exports, 1 imports, 1 mappings, JetStream R1/R3, 1 sk, "
            "1 revoked, auth callout, default perms, t1 t2");
}

TEST_F(SummaryTest, AccountJetStreamAndDefaultResponse) {
  jwt::AccountClaims& c = *alpha().Claims;
  // A default response permission alone adds no "default perms" part. Memory storage of −1 then
  // turns on a bare "JetStream".
  c.DefaultPermissions.Resp = jwt::ResponsePermission{1, 0};
  EXPECT_EQ(summary(*store_, Node::Of(alpha())), "0 users");
  c.Limits.JetStream.MemoryStorage = -1;
  EXPECT_EQ(summary(*store_, Node::Of(alpha())), "0 users, JetStream");
}

// When an account has no claims, its error message follows the user count after a warning sign.
TEST_F(SummaryTest, AccountWithoutClaimsShowsItsError) {
  alpha().Claims.reset();
  alpha().Verified = false;
  alpha().Err = Error("account alpha: bad token");
  EXPECT_EQ(summary(*store_, Node::Of(alpha())), "0 users, ⚠ account alpha: bad token");
}

// The user is marked REVOKED by a revocation entry for its subject at its own issue time. Source
// networks and connection types are listed comma-joined and in lowercase. An issuer account set on
// the user shows as signed by sk.
TEST_F(SummaryTest, UserParts) {
  nsc::User& u = addUser("u");
  jwt::UserClaims& c = *u.Claims;
  alpha().Claims->Revocations[c.Claims.Subject] = c.Claims.IssuedAt;
  c.User.BearerToken = true;
  c.User.Perms.Pub.Allow = {"a"};
  c.User.Limits.Data = 1024;
  c.User.Limits.Src = {"10.0.0.0/8", "::1"};
  c.User.Limits.Times = {{"08:00:00", "17:00:00"}};
  c.User.AllowedConnectionTypes = {"STANDARD", "WEBSOCKET"};
  c.IssuerAccount = alpha().Claims->Claims.Subject;
  store_->Creds[c.Claims.Subject] = "/creds/u.creds";
  EXPECT_EQ(summaryOf(u),
            "REVOKED, bearer, pub 1, limits, src 10.0.0.0/8,::1, times, standard,websocket, "
            "signed by sk, creds");
}

// A template whose limits are all −1 adds no "limits", and the user's own publish allow "own" is
// not shown anywhere. Without a role, the scope is named by the key's short form. Once the scope
// is removed, the user's own claims apply again, so payload 0 shows as "limits".
TEST_F(SummaryTest, ScopedSigningKeyTemplateReplacesTheUsersOwnClaims) {
  const std::string sk = testing::FakeKey('A', "sk");
  jwt::UserScope scope;
  scope.Key = sk;
  scope.Role = "dev";
  scope.Template.Limits = {{}, {}, "", -1, -1, -1};
  alpha().Claims->SigningKeys[sk] = scope;
  nsc::User& u = addUser("u");
  u.Claims->Claims.Issuer = sk;
  u.Claims->User.Limits.Payload = 0;  // nsc writes zeros into a scoped user's own JWT
  u.Claims->User.Perms.Pub.Allow = {"own"};
  EXPECT_EQ(summaryOf(u), "scope dev");
  EXPECT_EQ(selectionLine(*store_, Node::Of(u)).find("own"), std::string::npos);

  alpha().Claims->SigningKeys[sk]->Role = "";
  alpha().Claims->SigningKeys[sk]->Template.BearerToken = true;
  EXPECT_EQ(summaryOf(u), "scope " + nsc::ShortKey(sk) + ", bearer");

  alpha().Claims->SigningKeys[sk].reset();  // the key lost its scope
  EXPECT_EQ(summaryOf(u), "pub 1, limits");
}

// A response permission alone yields no permission part in the summary and no "resp" in the
// selection line.
TEST_F(SummaryTest, UserResponseOnlyHasNoPermissionPart) {
  nsc::User& u = addUser("u");
  u.Claims->User.Perms.Resp = jwt::ResponsePermission{1, 0};
  EXPECT_EQ(summaryOf(u), "");
  EXPECT_EQ(selectionLine(*store_, Node::Of(u)).find("resp"), std::string::npos);
}

// nsc writes such a user or account under the name inside its JWT.
TEST_F(SummaryTest, MarksAnEntityWhoseJWTIsNamedForAnother) {
  nsc::User& u = addUser("bob");
  // Listing the key with a file path keeps the key part empty, so only the name mismatch shows.
  store_->Keys[u.Claims->Claims.Subject] =
      nsc::KeyInfo{"u", u.Claims->Claims.Subject, "", false, false, "/k.nk", false, ""};
  EXPECT_EQ(summaryOf(u), "");
  u.Claims->Claims.Name = "alice";
  EXPECT_EQ(summaryOf(u), "⚠ JWT named \"alice\"");
  alpha().Claims->Claims.Name = "beta";
  EXPECT_NE(summary(*store_, Node::Of(alpha())).find("⚠ JWT named \"beta\""), std::string::npos);
  EXPECT_EQ(Node::Of(alpha()).misnamedWarning(),
            "its JWT is named \"beta\": nsc would write any change to it as account \"beta\", so "
            "corvane changes it only by a rename");
}

// nsc writes any change to such a JWT through the link, wherever it points.
TEST_F(SummaryTest, MarksAnEntityWhoseJWTIsALink) {
  nsc::User& u = addUser("bob");
  store_->Keys[u.Claims->Claims.Subject] =
      nsc::KeyInfo{"u", u.Claims->Claims.Subject, "", false, false, "/k.nk", false, ""};
  u.LinkTarget = "/elsewhere/bob.jwt";
  EXPECT_EQ(summaryOf(u), "⚠ JWT is a link to \"/elsewhere/bob.jwt\"");
  EXPECT_EQ(Node::Of(u).linkTarget(), "/elsewhere/bob.jwt");
  // The link target's escape character is shown as the text \x1b, not sent raw to the terminal.
  alpha().LinkTarget = "../x\x1b[2J.jwt";
  EXPECT_NE(summary(*store_, Node::Of(alpha())).find("⚠ JWT is a link to \"../x\\x1b[2J.jwt\""),
            std::string::npos)
      << summary(*store_, Node::Of(alpha()));
  store_->Op->LinkTarget = "/o.jwt";
  EXPECT_EQ(Node::Of(*store_->Op).linkTarget(), "/o.jwt");
}

// A directory that is a link shows on the row it belongs to: the operator's
// own or its accounts directory, an account's own or its users directory.
TEST_F(SummaryTest, MarksTheEntityWhoseDirectoryIsALink) {
  nsc::User& u = addUser("bob");
  // LinkedDir pairs the linked path with its target. A path equal to Dir + "/users" is labelled
  // the users directory, and one equal to Dir is labelled the directory. The warning stays on the
  // account's row and does not show on its users.
  alpha().LinkedDir = {alpha().Dir + "/users", "/elsewhere/users"};
  EXPECT_NE(summary(*store_, Node::Of(alpha()))
                .find("⚠ users directory is a link to \"/elsewhere/users\""),
            std::string::npos)
      << summary(*store_, Node::Of(alpha()));
  EXPECT_EQ(summary(*store_, Node::Of(u)).find("link"), std::string::npos);
  alpha().LinkedDir = {alpha().Dir, "../a\x1b[2J"};
  EXPECT_NE(summary(*store_, Node::Of(alpha())).find("⚠ directory is a link to \"../a\\x1b[2J\""),
            std::string::npos)
      << summary(*store_, Node::Of(alpha()));
  store_->Op->LinkedDir = {store_->Op->Dir + "/accounts", "/elsewhere/accounts"};
  EXPECT_NE(summary(*store_, Node::Of(*store_->Op))
                .find("⚠ accounts directory is a link to \"/elsewhere/accounts\""),
            std::string::npos)
      << summary(*store_, Node::Of(*store_->Op));
}

// Each case adds a new user, removes its key from the listing, and then lists it again only when
// `listed` is set. A listed key counts as stored only when it has a file path and is not marked
// invalid. "key unknown" appears only for an unlisted key after a listing that failed, and only
// then does the selection line say so.
TEST_F(SummaryTest, KeyStateAndVerification) {
  struct Case {
    std::string name;
    std::string keyPath;
    bool invalid;
    bool listed;
    bool verified;
    bool wholeListing;  // nsc's key listing ran and was read whole
    std::string expected;
  };
  const Case cases[] = {
      {"stored", "/k.nk", false, true, true, true, ""},
      {"listed without a file", "", false, true, true, true, "no key"},
      {"invalid", "/k.nk", true, true, true, true, "no key"},
      {"not listed", "", false, false, true, true, "no key"},
      {"unverified without error", "/k.nk", false, true, false, true, "⚠ unverified"},
      // A failed listing leaves a key it did not list unknown, not missing.
      {"not listed by a failed listing", "", false, false, true, false, "key unknown"},
      {"listed without a file before the listing failed", "", false, true, true, false, "no key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nsc::User& u = addUser("u-" + c.name);
    const std::string key = u.Claims->Claims.Subject;
    store_->Keys.erase(key);
    if (c.listed)
      store_->Keys[key] = nsc::KeyInfo{"u", key, "", false, false, c.keyPath, c.invalid, ""};
    store_->KeysListed = c.wholeListing;
    u.Verified = c.verified;
    EXPECT_EQ(summaryOf(u), c.expected);
    const bool unknown = c.expected == "key unknown";
    EXPECT_EQ(selectionLine(*store_, Node::Of(u))
                      .find("key stored: unknown (nsc's key listing failed)") != std::string::npos,
              unknown);
  }
}

// A fresh user has no parts. Setting payload to 0 is enough to add "limits".
TEST_F(SummaryTest, UserLimitsPart) {
  nsc::User& u = addUser("u");
  EXPECT_EQ(summaryOf(u), "");
  u.Claims->User.Limits.Payload = 0;
  EXPECT_EQ(summaryOf(u), "limits");
}

// The test store issues every entity at 1700000000, so each line starts with that date. The user
// line continues with the expiry, the issuing account's name, the full permission text and the
// credentials path. The account line adds its description and default permissions.
TEST_F(SummaryTest, SelectionLines) {
  nsc::User& u = addUser("u");
  jwt::UserClaims& c = *u.Claims;
  c.Claims.Expires = 1800000000;
  c.User.Perms.Pub.Allow = {"in.1", "in.2"};
  c.User.Perms.Pub.Deny = {"in.3"};
  c.User.Perms.Sub.Deny = {"out.1"};
  store_->Creds[c.Claims.Subject] = "/creds/u.creds";
  EXPECT_EQ(selectionLine(*store_, Node::Of(u)),
            "issued " + nsc::Date(time0(1700000000)) + " · expires " +
                nsc::Date(time0(1800000000)) +
                " · issued by alpha · pub in.1,in.2  pub-deny in.3  sub-deny out.1 · creds "
                "/creds/u.creds");

  alpha().Claims->Description = "the alpha team";
  alpha().Claims->DefaultPermissions.Pub.Allow = {"x"};
  EXPECT_EQ(selectionLine(*store_, Node::Of(alpha())),
            "issued " + nsc::Date(time0(1700000000)) +
                " · issued by acme · the alpha team · default pub x");

  // The operator issued itself; its line ends with its directory, claims or not.
  EXPECT_EQ(selectionLine(*store_, Node::Of(*store_->Op)),
            "issued " + nsc::Date(time0(1700000000)) + " · store /store/acme");
  store_->Op->Claims.reset();
  EXPECT_EQ(selectionLine(*store_, Node::Of(*store_->Op)), "store /store/acme");
}

}  // namespace
}  // namespace corvane::ui
