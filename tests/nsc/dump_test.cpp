/*
 * Tests the store dump in its two forms, the indented JSON document and the text tree. The dumps
 * are built by BuildDump from a loaded store, from Dump records filled in by hand, or through the
 * dump entry point, which is driven by a FakeRunner or by a real nsc in a temporary store. The
 * JSON checks fix the key order, which keys are left out when empty, how times are written in the
 * local zone, and a byte-for-byte match with nlohmann's output. The tree checks fix the column
 * layout, the order of the flags and the wording of expiries. The entry-point checks cover the
 * exit status, the warnings on standard error, and the handling of unreadable, oversized or
 * blocking token files.
 */
#include "nsc/dump.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "jwt/decode.h"
#include "jwt/json_text.h"
#include "jwt/sign.h"
#include "support/fake_runner.h"
#include "support/next_second.h"
#include "support/sample_store.h"
#include "support/scoped_env.h"
#include "support/temp_store.h"

namespace corvane::nsc {
namespace {

using ojson = nlohmann::ordered_json;
using std::chrono::hours;
using std::chrono::seconds;
using testing::EnvTable;
using testing::FakeRunner;
using testing::Printed;

// 720 hours is thirty days: the window within which an expiry counts as soon, written in the
// document as 30d.
constexpr Duration kWindow = hours(720);

using testing::ScopedTZ;

std::vector<std::string> keysOf(const ojson& j) {
  std::vector<std::string> keys;
  // An ordered_json object iterates in insertion order, so the vector holds the keys in the order
  // the document wrote them.
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  return keys;
}

const ojson& named(const ojson& list, const std::string& name) {
  for (const ojson& item : list) {
    if (item.at("name") == name) return item;
  }
  // A static null value is returned, so the caller still has a reference to use after the failure
  // is recorded.
  static const ojson none;
  ADD_FAILURE() << "no entry named " << name;
  return none;
}

Time at(int64_t unixSeconds) {
  return Time(seconds(unixSeconds));
}

// One tree line of ASCII names: kind in 9 columns, name in 24.
std::string row(int depth, const std::string& kind, const std::string& name, const std::string& key,
                const std::string& rest) {
  // Kinds must be at most 9 bytes and names at most 24. For example, row(1, "user", "bob", "K",
  // "never") gives two spaces, user, five spaces, a space, bob, 21 spaces, a space, K, two spaces,
  // never and a newline.
  return std::string(depth * 2, ' ') + kind + std::string(9 - kind.size(), ' ') + " " + name +
         std::string(24 - name.size(), ' ') + " " + key + "  " + rest + "\n";
}

// The dump's operator entry, named and of its kind.
EntityDump& operatorEntry(Dump& d, const std::string& name) {
  // emplace replaces any earlier operator entry. The returned reference points into d and stays
  // valid as long as d does.
  EntityDump& op = d.Entity.emplace();
  op.Kind = "operator";
  op.Name = name;
  return op;
}

class SampleDumpTest : public testing::SampleStoreSuite {
 protected:
  // Ten days and a minute before the expiring user's expiry.
  Time now() const {
    // now() is tied to the sample store's expiring user, so every sample test runs inside the
    // 30-day window for that user but before the user expires; the tree shows it as due in 10
    // days.
    const User* u = store().UserByKey(s().Expiring.Key);
    EXPECT_TRUE(u && u->Claims);
    return at(u->Claims->Claims.Expires) - hours(240) - seconds(60);
  }
};

TEST_F(SampleDumpTest, WritesTheDocumentInItsKeyOrderWithEmptyKeysLeftOut) {
  ASSERT_TRUE(loaded_->store);
  ScopedTZ tz("UTC");
  // Keys missing from the expected list, such as warnings, are the empty ones the document leaves
  // out.
  const ojson j = ojson::parse(BuildDump(store(), now(), kWindow).JSON());
  EXPECT_EQ(keysOf(j),
            (std::vector<std::string>{"store_dir", "operator", "current_account", "operators",
                                      "expires_soon_within", "operator_jwt", "accounts"}));
  EXPECT_EQ(j["store_dir"], store().Env.StoreDir);
  EXPECT_EQ(j["operator"], "acme");
  EXPECT_EQ(j["current_account"], "beta");
  EXPECT_EQ(j["operators"], ojson::array({"acme"}));
  EXPECT_EQ(j["expires_soon_within"], "30d");

  const ojson& op = j["operator_jwt"];
  // Self-signed: no issuer name; never expires: no expiry.
  EXPECT_EQ(keysOf(op),
            (std::vector<std::string>{"name", "kind", "public_key", "issuer", "issued_at",
                                      "expired", "expires_soon", "verified", "key_stored",
                                      "key_path", "jwt_path", "claims"}));
  EXPECT_EQ(op["kind"], "operator");
  EXPECT_EQ(op["public_key"], s().Operator.Key);
  EXPECT_EQ(op["verified"], true);

  std::vector<std::string> accountNames;
  for (const ojson& a : j["accounts"]) accountNames.push_back(a["name"]);
  // Accounts are listed in this order: SYS, then alpha, then beta.
  EXPECT_EQ(accountNames, (std::vector<std::string>{"SYS", "alpha", "beta"}));

  const ojson& sys = named(j["accounts"], "SYS");
  EXPECT_EQ(keysOf(sys), (std::vector<std::string>{
                             "name", "kind", "public_key", "issuer", "issuer_name", "issued_at",
                             "expired", "expires_soon", "verified", "key_stored", "key_path",
                             "jwt_path", "claims", "system_account", "users"}));
  EXPECT_EQ(sys["system_account"], true);
  EXPECT_EQ(sys["issuer_name"], "acme");
  EXPECT_FALSE(named(j["accounts"], "alpha").contains("system_account"));
  // beta was issued by one of acme's signing keys. The issuer name is then the operator's name
  // with that suffix.
  EXPECT_EQ(named(j["accounts"], "beta")["issuer_name"], "acme (signing key)");
}

TEST_F(SampleDumpTest, WritesUsersWithKeysCredsRevocationAndExpiry) {
  ScopedTZ tz("UTC");
  const ojson j = ojson::parse(BuildDump(store(), now(), kWindow).JSON());
  const ojson& users = named(j["accounts"], "alpha")["users"];
  // alpha's users are alice, expiring, keyless and revoked.
  ASSERT_EQ(users.size(), 4u);

  const ojson& alice = named(users, "alice");
  EXPECT_EQ(keysOf(alice), (std::vector<std::string>{
                               "name", "kind", "public_key", "issuer", "issuer_name", "issued_at",
                               "expired", "expires_soon", "verified", "key_stored", "key_path",
                               "creds", "tags", "jwt_path", "claims"}));
  EXPECT_EQ(alice["issuer_name"], "alpha");
  EXPECT_EQ(alice["tags"], ojson::array({"team:red"}));
  // creds is a path under the temporary store's creds directory, by operator, account and user
  // name.
  EXPECT_EQ(alice["creds"], (temp_->Dir() / "creds" / "acme" / "alpha" / "alice.creds").string());
  EXPECT_EQ(alice["key_path"], testing::KeyFilePath(*temp_, s().Alice.Key));
  EXPECT_EQ(alice["expires_soon"], false);

  const ojson& keyless = named(users, "keyless");
  EXPECT_EQ(keyless["key_stored"], false);
  // A user with no stored key has key_stored false and no key_path member, but its creds path is
  // still written.
  EXPECT_FALSE(keyless.contains("key_path"));
  EXPECT_TRUE(keyless.contains("creds"));

  const ojson& revoked = named(users, "revoked");
  EXPECT_EQ(revoked["revoked"], true);
  EXPECT_FALSE(alice.contains("revoked"));

  const ojson& expiring = named(users, "expiring");
  const User* u = store().UserByKey(s().Expiring.Key);
  ASSERT_TRUE(u && u->Claims);
  char want[32];
  // The expected expiry is formatted here in UTC with the same pattern, which matches because the
  // scoped TZ is UTC.
  const time_t exp = static_cast<time_t>(u->Claims->Claims.Expires);
  struct tm utc {};
  gmtime_r(&exp, &utc);
  strftime(want, sizeof want, "%Y-%m-%dT%H:%M:%SZ", &utc);
  EXPECT_EQ(expiring["expires"], want);
  EXPECT_EQ(expiring["expires_soon"], true);
  EXPECT_EQ(expiring["expired"], false);
}

// nats-server accepts a JWT issued after its key's revocation: the dumps
// say "revoked" only while the revocation holds the JWT nsc has now.
TEST(DumpTest, RevokedFollowsTheIssueTimeOfTheCurrentJWT) {
  testing::TempStore t;
  t.Nsc({"add", "operator", "-n", "op"});
  t.Nsc({"add", "account", "-n", "A"});
  t.Nsc({"add", "user", "-a", "A", "-n", "u"});
  t.Nsc({"revocations", "add-user", "-a", "A", "-n", "u"});
  const auto flags = [&] {
    Loaded loaded = Load(t.Runner());
    EXPECT_TRUE(loaded.store && !loaded.err);
    const Dump d = BuildDump(*loaded.store, Now(), kWindow);
    const ojson j = ojson::parse(d.JSON());
    const ojson& u = named(named(j["accounts"], "A")["users"], "u");
    const std::string tree = d.Tree(Now());
    // The user's tree line is found by its indent, kind column and name. Only that line is then
    // searched for REVOKED.
    const size_t line = tree.find("  user      u ");
    return std::pair{
        u.value("revoked", false),
        tree.substr(line, tree.find('\n', line) - line).find("REVOKED") != std::string::npos};
  };
  // At first the revocation covers the user's only JWT, so both dumps say revoked.
  EXPECT_EQ(flags(), std::pair(true, true));
  // Waiting for the next second makes the edited JWT's issue time later than the revocation, which
  // is kept in whole seconds. An edit in the same second would still count as revoked.
  testing::WaitForNextSecond();
  t.Nsc({"edit", "user", "-a", "A", "-n", "u", "--tag", "later"});
  // The edited JWT was issued after the revocation, so neither dump marks it.
  EXPECT_EQ(flags(), std::pair(false, false));
  t.Nsc({"revocations", "add-user", "-a", "A", "-n", "u"});
  // A new revocation is later again and covers the current JWT once more.
  EXPECT_EQ(flags(), std::pair(true, true));
}

TEST_F(SampleDumpTest, ClaimsKeepTheTokensOwnKeyOrder) {
  const ojson j = ojson::parse(BuildDump(store(), now(), kWindow).JSON());
  const User* alice = store().UserByKey(s().Alice.Key);
  ASSERT_NE(alice, nullptr);
  auto payload = jwt::Payload(alice->Token);
  ASSERT_TRUE(payload);
  const ojson original = ojson::parse(*payload);
  const ojson& written = named(named(j["accounts"], "alpha")["users"], "alice")["claims"];
  // The dumped text and the sequence of keys must both match the token's own payload, so the dump
  // must not reorder the claims.
  EXPECT_EQ(written.dump(), original.dump());
  EXPECT_EQ(keysOf(written), keysOf(original));
}

TEST_F(SampleDumpTest, TreeShowsEveryEntityWithItsExpiryAndFlags) {
  ScopedTZ tz("UTC");
  const Time t = now();
  const std::string tree = BuildDump(store(), t, kWindow).Tree(t);
  const User* u = store().UserByKey(s().Expiring.Key);
  ASSERT_TRUE(u && u->Claims);
  char day[16];
  const time_t exp = static_cast<time_t>(u->Claims->Claims.Expires);
  struct tm utc {};
  gmtime_r(&exp, &utc);
  strftime(day, sizeof day, "%Y-%m-%d", &utc);

  // The expiring user shows its UTC date and a count of whole days. Flags follow the expiry after
  // two spaces, in brackets.
  const std::string want = row(0, "operator", "acme", s().Operator.Key, "never") +
                           row(1, "account", "SYS", s().System.Key, "never  [system account]") +
                           row(2, "user", "sys", s().SystemUser.Key, "never") +
                           row(1, "account", "alpha", s().Alpha.Key, "never") +
                           row(2, "user", "alice", s().Alice.Key, "never  [team:red]") +
                           row(2, "user", "expiring", s().Expiring.Key,
                               "expires " + std::string(day) + " (in 10 days)") +
                           row(2, "user", "keyless", s().Keyless.Key, "never  [no key]") +
                           row(2, "user", "revoked", s().Revoked.Key, "never  [REVOKED]") +
                           row(1, "account", "beta", s().Beta.Key, "never") +
                           row(2, "user", "bob", s().Bob.Key, "never");
  EXPECT_EQ(tree, want);
}

TEST(DumpTest, EmptyStoreHasEmptyListsAndNoOperator) {
  Store store;
  store.Env.StoreDir = "/stores/none";
  // With no operator, operator is still written as an empty string, while current_account,
  // operator_jwt and warnings are left out.
  const Dump d = BuildDump(store, at(0), kWindow);
  EXPECT_EQ(d.JSON(),
            "{\n"
            "  \"store_dir\": \"/stores/none\",\n"
            "  \"operator\": \"\",\n"
            "  \"operators\": [],\n"
            "  \"expires_soon_within\": \"30d\",\n"
            "  \"accounts\": []\n"
            "}");
  // Without a current operator the tree is a single line naming the store and the operators, here
  // none.
  EXPECT_EQ(d.Tree(at(0)), "no current operator in /stores/none (operators: )\n");

  store.Operators = {"a", "b"};
  store.Warnings = {"list keys: boom"};
  store.Env.Account = "acc";
  // Seven days and 23 hours is written as 7d: the window is shown in whole days, rounded down.
  const ojson j = ojson::parse(BuildDump(store, at(0), hours(24 * 7 + 23)).JSON());
  EXPECT_EQ(keysOf(j),
            (std::vector<std::string>{"store_dir", "operator", "current_account", "operators",
                                      "expires_soon_within", "accounts", "warnings"}));
  EXPECT_EQ(j["expires_soon_within"], "7d");
  EXPECT_EQ(j["warnings"], ojson::array({"list keys: boom"}));
  // The operators are joined by a comma and a space.
  EXPECT_EQ(BuildDump(store, at(0), kWindow).Tree(at(0)),
            "no current operator in /stores/none (operators: a, b)\n");
}

TEST(DumpTest, TimesCarryTheLocalZoneOffset) {
  struct Case {
    const char* tz;
    const char* want;
  } cases[] = {
      {"UTC", "2026-12-14T06:33:08Z"},
      {"CET-1", "2026-12-14T07:33:08+01:00"},
      {"EST5", "2026-12-14T01:33:08-05:00"},
      {"IST-5:30", "2026-12-14T12:03:08+05:30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    ScopedTZ tz(c.tz);
    Dump d;
    d.Entity.emplace();
    // All three times use one value, so the check shows each field is formatted the same way.
    d.Entity->IssuedAt = 1797229988;
    d.Entity->Expires = 1797229988;
    d.Entity->NotBefore = 1797229988;
    const ojson j = ojson::parse(d.JSON());
    EXPECT_EQ(j["operator_jwt"]["issued_at"], c.want);
    EXPECT_EQ(j["operator_jwt"]["expires"], c.want);
    EXPECT_EQ(j["operator_jwt"]["not_before"], c.want);
  }
}

TEST(DumpTest, TreeFlagsComeInTheirOrder) {
  ScopedTZ tz("UTC");
  Dump d;
  // This name is longer than the 24-column field. It is written whole, with no padding, followed
  // by the usual separator.
  EntityDump& op = operatorEntry(d, "an-operator-name-longer-than-the-column");
  op.Verified = true;
  op.KeyStored = true;
  op.Expires = 1767225600;  // 2026-01-01
  op.Expired = true;
  AccountDump& acct = d.Accounts.emplace_back();
  acct.Kind = "account";
  // ünïcode is 9 bytes but 7 characters, so the tree pads it with 24 - 7 = 17 spaces rather than
  // 15.
  acct.Name = "ünïcode";
  acct.PublicKey = "AKEY";
  acct.SystemAccount = true;
  acct.Tags = {"a:1", "b"};
  EntityDump& user = acct.Users.emplace_back();
  user.Kind = "user";
  user.Name = "u";
  user.Revoked = true;
  // Flags come in this order: system account, REVOKED, UNVERIFIED, no key, then the tags. The
  // expired operator shows EXPIRED and its date, with no flags, because it is verified and its key
  // is stored.
  user.KeyStored = true;
  // The long name is written whole; the accented one is padded by characters.
  EXPECT_EQ(d.Tree(at(1797229988)),
            "operator  an-operator-name-longer-than-the-column   EXPIRED 2026-01-01\n"
            "  account   ünïcode" +
                std::string(17, ' ') +
                " AKEY  never  [system account, UNVERIFIED, no key, a:1 b]\n" +
                row(2, "user", "u", "", "never  [REVOKED, UNVERIFIED]"));
}

// Tags are one flag, every tag after the first preceded by one space, even
// when a tag is empty.
TEST(DumpTest, TreeJoinsTagsWithSingleSpaces) {
  struct Case {
    const char* name;
    std::vector<std::string> tags;
    std::string flags;
  } cases[] = {
      {"none", {}, "  [no key]"},
      {"one", {"a"}, "  [no key, a]"},
      {"several", {"a:1", "b", "c"}, "  [no key, a:1 b c]"},
      {"empty first tag", {"", "b"}, "  [no key,  b]"},
      {"empty last tag", {"a", ""}, "  [no key, a ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dump d;
    EntityDump& op = operatorEntry(d, "op");
    op.Verified = true;
    op.Tags = c.tags;
    // The operator has no stored key, so each case shows no key first; tags follow after a comma
    // and a space.
    EXPECT_EQ(d.Tree(at(0)), row(0, "operator", "op", "", "never" + c.flags));
  }
}

TEST(DumpTest, EntityWithoutClaimsKeepsOnlyItsOwnKeys) {
  Store store;
  store.Env.StoreDir = "/s";
  store.Env.Operator = "op";
  store.Op = std::make_unique<Operator>();
  store.Op->Name = "op";
  store.Op->Path = "/s/op/op.jwt";
  // An operator that failed to load: it has an error and no claims.
  store.Op->Err = Error("not a JWT (2 parts)");
  const ojson j = ojson::parse(BuildDump(store, at(0), kWindow).JSON());
  const ojson& op = j["operator_jwt"];
  // Only the fields an entity has without claims are written. There is no public_key, issuer, time
  // or claims member, while the booleans and jwt_path are always there.
  EXPECT_EQ(keysOf(op), (std::vector<std::string>{"name", "kind", "expired", "expires_soon",
                                                  "verified", "error", "key_stored", "jwt_path"}));
  EXPECT_EQ(op["error"], "not a JWT (2 parts)");
  EXPECT_EQ(op["verified"], false);
}

TEST(DumpTest, NoSystemAccountWithoutTheOperatorNamingOne) {
  Store store;
  store.Env.StoreDir = "/s";
  store.Op = std::make_unique<Operator>();
  store.Op->Name = "op";
  // The operator's claims name no system account, and the account's claims have no subject, so
  // both are empty. An empty subject must not be taken to match an empty system-account key.
  store.Op->Claims.emplace();  // no system_account
  Account& acct = store.Op->Accounts.emplace_back();
  acct.Name = "nosub";
  acct.Claims.emplace();  // no subject either
  acct.Op = store.Op.get();
  const Dump d = BuildDump(store, at(0), kWindow);
  ASSERT_EQ(d.Accounts.size(), 1u);
  EXPECT_FALSE(d.Accounts[0].SystemAccount);
  EXPECT_EQ(d.Tree(at(0)).find("system account"), std::string::npos);
}

// Directory names need not be UTF-8; the dump must still come out whole.
TEST(DumpTest, OddNamesStillDump) {
  Dump d;
  operatorEntry(d, "bad\xff\xfename");
  std::string text;
  ASSERT_NO_THROW(text = d.JSON());
  const ojson j = ojson::parse(text);
  // Each invalid byte becomes one replacement character, three bytes in UTF-8, and JSON() does not
  // throw.
  EXPECT_EQ(j["operator_jwt"]["name"], "bad\xef\xbf\xbd\xef\xbf\xbdname");
}

// Claim times can be any 64-bit value: each is written as valid RFC 3339 (a
// four-digit year, held at its ends) and drawn in the tree with its own date.
TEST(DumpTest, EveryClaimTimeIsValidRFC3339AndKeepsItsDate) {
  ScopedTZ tz("UTC");
  // Cases before this instant are expired; cases after it count years ahead from it.
  const Time now = at(1'797'229'988);
  struct Case {
    const char* name;
    int64_t secs;
    const char* rfc3339;
    const char* expiry;  // the tree's
  } cases[] = {
      {"the largest", std::numeric_limits<int64_t>::max(), "9999-12-31T23:59:59Z",
       "expires 292277026596-12-04 (in 292471208620 years)"},
      {"the smallest", std::numeric_limits<int64_t>::min(), "0000-01-01T00:00:00Z",
       "EXPIRED -292277022657-01-27"},
      {"the last of year 9999", 253'402'300'799, "9999-12-31T23:59:59Z",
       "expires 9999-12-31 (in 7978 years)"},
      {"a thousand years ahead", 33'326'236'800, "3026-01-25T08:00:00Z",
       "expires 3026-01-25 (in 999 years)"},
      {"a three-digit year", -30'610'224'001, "0999-12-31T23:59:59Z", "EXPIRED 0999-12-31"},
      {"the first of year 0", -62'167'219'200, "0000-01-01T00:00:00Z", "EXPIRED 0000-01-01"},
      {"before 1735", -10'000'000'000, "1653-02-10T06:13:20Z", "EXPIRED 1653-02-10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dump d;
    EntityDump& op = operatorEntry(d, "op");
    op.Verified = op.KeyStored = true;
    op.IssuedAt = op.Expires = op.NotBefore = c.secs;
    // Expired is set from the same comparison against now. The tree therefore shows EXPIRED and
    // the date for past times, and expires with a count of years for future ones.
    op.Expired = c.secs <= now.time_since_epoch().count();
    const ojson j = ojson::parse(d.JSON())["operator_jwt"];
    EXPECT_EQ(j["issued_at"], c.rfc3339);
    EXPECT_EQ(j["expires"], c.rfc3339);
    EXPECT_EQ(j["not_before"], c.rfc3339);
    EXPECT_EQ(d.Tree(now), row(0, "operator", "op", "", c.expiry));
  }
}

// A token whose payload is the text as given, under a made-up signature.
std::string unsignedToken(const std::string& payload) {
  // The signature part is fixed text, so the dump reports such tokens as UNVERIFIED while still
  // reading their claims.
  return jwt::Base64Url(R"({"typ":"JWT","alg":"ed25519-nkey"})") + "." + jwt::Base64Url(payload) +
         ".c2ln";
}

std::string userPayload(const std::string& name, const std::string& extra) {
  // For example, userPayload("a", "1") gives
  // {"name":"a","sub":"UKEYa","nats":{"type":"user","version":2,"extra":1}}.
  return R"({"name":")" + name + R"(","sub":"UKEY)" + name +
         R"(","nats":{"type":"user","version":2,"extra":)" + extra + "}}";
}

// Hostile user files in a hand-made store: a payload nested past what nsc
// reads, a huge object, and a FIFO. Each is that user's own problem; the
// dump ends, keeps the others and the key order of what it shows.
TEST(DumpEntryTest, HostileUserFilesDumpAsTheirErrors) {
  ScopedTZ tz("UTC");
  testing::TempStore dir;
  const std::filesystem::path acct = dir.Dir() / "acme" / "accounts" / "alpha";
  // Files are written by hand, not through nsc, in the layout the loader walks: operator, then
  // accounts, then the account, then users.
  std::filesystem::create_directories(acct / "users");
  std::ofstream(dir.Dir() / "acme" / "acme.jwt")
      << unsignedToken(R"({"name":"acme","sub":"OKEY","nats":{"type":"operator","version":2}})");
  std::ofstream(acct / "alpha.jwt")
      << unsignedToken(R"({"name":"alpha","sub":"AKEY","nats":{"type":"account","version":2}})");
  // The payload's own two levels and these arrays go one past the bound.
  const size_t arrays = jwt::kMaxJsonDepth - 1;
  std::ofstream(acct / "users" / "deep.jwt")
      << unsignedToken(userPayload("deep", std::string(arrays, '[') + std::string(arrays, ']')));
  // A large object, its keys in descending order.
  constexpr int kKeys = 20'000;
  std::string object = "{";
  // The keys run in descending order; with kKeys = 3 the object would be {"3":0,"2":0,"1":0}. The
  // dump must keep that order rather than sort it.
  for (int i = kKeys; i > 0; --i)
    object += "\"" + std::to_string(i) + "\":" + (i > 1 ? "0," : "0}");
  std::ofstream(acct / "users" / "wide.jwt") << unsignedToken(userPayload("wide", object));
  // Past the token size the decoder reads, so the fallback must not read it either.
  const std::string huge =
      unsignedToken(userPayload("huge", "\"" + std::string(800'000, 'x') + "\""));
  std::ofstream(acct / "users" / "huge.jwt") << huge;
  // A FIFO named like a token file. Opening it for reading would wait for a writer, so the dump
  // must report it instead of opening it.
  ASSERT_EQ(mkfifo((acct / "users" / "fifo.jwt").c_str(), 0600), 0);
  // The fake nsc answers env with the temporary directory and operator acme, and every other
  // command with an empty list. The last check shows only env is ever called.
  FakeRunner runner([&](const ArgList& args) {
    if (args == ArgList{"env"}) return Printed(EnvTable(dir.Dir().string(), "acme"));
    return Printed("[]");
  });

  std::ostringstream out, err;
  ASSERT_EQ(dump(runner, true, out, err), 0);
  EXPECT_EQ(err.str(), "");
  auto j = jwt::ParseOrderedJson(out.str());
  ASSERT_TRUE(j) << j.error().Message();
  // On failure only the start of the output is printed, because the full document is large.
  ASSERT_EQ((*j)["accounts"].size(), 1u) << out.str().substr(0, 3000);
  const ojson& users = (*j)["accounts"][0]["users"];
  const ojson& deep = named(users, "deep");
  EXPECT_EQ(deep["error"], "invalid character '[' exceeded max depth");
  EXPECT_FALSE(deep.contains("claims"));
  EXPECT_FALSE(deep["verified"]);
  EXPECT_EQ(named(users, "fifo")["error"],
            "open " + (acct / "users" / "fifo.jwt").string() + ": not a regular file");
  const ojson& extra = named(users, "wide")["claims"]["nats"]["extra"];
  ASSERT_EQ(extra.size(), static_cast<size_t>(kKeys));
  // The first and last keys show the 20000-key object kept its descending order.
  EXPECT_EQ(extra.begin().key(), std::to_string(kKeys));
  EXPECT_EQ((--extra.end()).key(), "1");
  const ojson& tooLarge = named(users, "huge");
  // The bound in the message is 1048576 bytes. The 800000-character payload grows by a third when
  // base64-encoded, so the token goes past it.
  EXPECT_EQ(tooLarge["error"], "token size " + std::to_string(huge.size()) +
                                   " exceeds maximum of 1048576 bytes: token too large");
  EXPECT_FALSE(tooLarge.contains("claims"));

  // nsc would block on the FIFO: the key listing is not run, so no key is
  // known to be missing, and the tree says why on standard error.
  const std::string blocked = "list keys: not run: nsc would block reading " +
                              (acct / "users" / "fifo.jwt").string() +
                              ", which is not a regular file; remove it";
  EXPECT_EQ((*j)["warnings"], ojson::array({blocked}));
  std::ostringstream tree, treeErr;
  ASSERT_EQ(dump(runner, false, tree, treeErr), 0);
  EXPECT_EQ(treeErr.str(), "corvane: warning: " + blocked + "\n");
  for (const std::string user : {"deep", "fifo", "huge", "wide"}) {
    // Only wide's subject was read, so only its line shows a key. The others have unreadable
    // claims and leave the key column empty.
    const std::string key = user == "wide" ? "UKEYwide" : "";
    EXPECT_NE(tree.str().find(row(2, "user", user, key, "never  [UNVERIFIED]")), std::string::npos)
        << user << "\n"
        << tree.str();
  }
  // One env call for each of the two dumps, and no key listing in either.
  EXPECT_EQ(runner.Calls(), (std::vector<ArgList>{{"env"}, {"env"}}));
}

// nsc lists no key once one JWT is unreadable: whether a key is stored is
// then unknown, so the tree marks none as missing, and says why on standard
// error as the JSON document does in its warnings.
TEST(DumpEntryTest, AFailedKeyListingMarksNoKeyMissingAndWarnsInBothModes) {
  testing::TempStore temp;
  temp.Nsc({"add", "operator", "-n", "acme"});
  temp.Nsc({"add", "account", "-n", "A"});
  temp.Nsc({"add", "user", "-a", "A", "-n", "u"});
  // A file in the users directory that is not a JWT at all.
  std::ofstream(temp.Dir() / "acme" / "accounts" / "A" / "users" / "bad.jwt") << "garbage\n";
  const std::string warning =
      "list keys: Error: expected 3 chunks (broken JWT: user bad of account A)";

  std::ostringstream tree, treeErr;
  ASSERT_EQ(dump(temp.Runner(), false, tree, treeErr), 0);
  EXPECT_EQ(treeErr.str(), "corvane: warning: " + warning + "\n");
  // No user is marked as having no key, not even the users whose keys really are stored.
  EXPECT_EQ(tree.str().find("no key"), std::string::npos) << tree.str();
  // bad's line: the name is padded to 24 columns, the key column is empty, and the only flag is
  // UNVERIFIED.
  EXPECT_NE(tree.str().find("bad                        never  [UNVERIFIED]\n"), std::string::npos)
      << tree.str();

  std::ostringstream json, jsonErr;
  ASSERT_EQ(dump(temp.Runner(), true, json, jsonErr), 0);
  EXPECT_EQ(jsonErr.str(), "");
  auto j = jwt::ParseOrderedJson(json.str());
  ASSERT_TRUE(j) << j.error().Message();
  EXPECT_EQ((*j)["warnings"], ojson::array({warning}));
}

// dump itself: what reaches standard error, and the exit status.
TEST(DumpEntryTest, NoStoreIsFatal) {
  // Every command fails, env included, so no store can be loaded.
  FakeRunner runner([](const ArgList&) { return testing::Failed("Error: no nsc here\n"); });
  std::ostringstream out, err;
  EXPECT_EQ(dump(runner, true, out, err), 1);
  EXPECT_EQ(out.str(), "");
  // Nothing is written to the output; the message names the command that failed and carries nsc's
  // own error text.
  EXPECT_EQ(err.str(), "corvane: nsc env: Error: no nsc here\n");
}

TEST(DumpEntryTest, PartialStoreIsAWarningAndStillDumps) {
  testing::TempStore dir;
  std::filesystem::create_directories(dir.Dir() / "one");
  // One operator directory with an empty .nsc file, and an env table naming no operator. The dump
  // warns and still lists the operator.
  std::ofstream(dir.Dir() / "one" / ".nsc");
  FakeRunner runner([&](const ArgList& args) {
    if (args == ArgList{"env"}) return Printed(EnvTable(dir.Dir().string()));
    return Printed("[]");
  });
  for (bool json : {true, false}) {
    SCOPED_TRACE(json ? "json" : "tree");
    std::ostringstream out, err;
    EXPECT_EQ(dump(runner, json, out, err), 0);
    EXPECT_EQ(err.str(),
              "corvane: warning: no current operator (1 in the store: one); use `nsc select "
              "operator`\n");
    if (json) {
      const ojson j = ojson::parse(out.str());
      EXPECT_EQ(j["operators"], ojson::array({"one"}));
      // The document on standard output ends with a newline.
      EXPECT_EQ(out.str().back(), '\n');
    } else {
      EXPECT_EQ(out.str(), "no current operator in " + dir.Dir().string() + " (operators: one)\n");
    }
  }
}

// A stream whose every write fails, like a closed pipe.
class FailingBuf : public std::streambuf {
 protected:
  // overflow returns eof and xsputn accepts nothing, so the ostream goes into a failed state on
  // its first write.
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(DumpEntryTest, FailedWriteIsFatal) {
  testing::TempStore dir;
  FakeRunner runner([&](const ArgList& args) {
    if (args == ArgList{"env"}) return Printed(EnvTable(dir.Dir().string()));
    return Printed("[]");
  });
  for (bool json : {true, false}) {
    SCOPED_TRACE(json ? "json" : "tree");
    FailingBuf buf;
    std::ostream out(&buf);
    std::ostringstream err;
    EXPECT_EQ(dump(runner, json, out, err), 1);
    // rfind with position 0 returning 0 means the message begins with that prefix.
    EXPECT_EQ(err.str().rfind("corvane: write: ", 0), 0u) << err.str();
  }
}

// The dumps are written an account at a time: the bytes must be those of one
// whole-document dump (nlohmann's, indented by two) and of the whole tree.
TEST_F(SampleDumpTest, StreamedDumpsAreTheWholeDocumentsByteForByte) {
  std::ostringstream out, err;
  ASSERT_EQ(dump(temp_->Runner(), true, out, err), 0) << err.str();
  const std::string text = out.str();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  const auto whole = jwt::ParseOrderedJson(text);
  ASSERT_TRUE(whole) << whole.error().Message();
  // The streamed output must equal the re-dump of its own parse plus a final newline, so the
  // account-at-a-time writing adds and drops no bytes.
  EXPECT_EQ(whole->dump(2, ' ', false, ojson::error_handler_t::replace) + "\n", text);

  std::ostringstream tree, treeErr;
  ASSERT_EQ(dump(temp_->Runner(), false, tree, treeErr), 0) << treeErr.str();
  const Time t = Now();
  // The streamed tree must equal the tree of a whole dump built from the same store at the current
  // time.
  EXPECT_EQ(tree.str(), BuildDump(store(), t, hours(720)).Tree(t));
}

TEST(DumpRecordTest, JSONIsTheWholeDocumentWhateverTheAccounts) {
  Dump none;
  none.StoreDir = "/stores/none";
  none.SoonWithin = "30d";
  // bare copies none and adds an operator and warnings; full copies bare and adds accounts. Each
  // case differs from the one before only by what was added.
  Dump bare = none;
  bare.Operator = "op";
  bare.Entity.emplace();
  bare.Entity->Name = "op";
  bare.Entity->Kind = "operator";
  bare.Warnings = {"list keys: one", "two"};
  Dump full = bare;
  full.CurrentAccount = "a";
  full.Operators = {"op", "other"};
  for (const char* name : {"a", "b", "c"}) {
    AccountDump& a = full.Accounts.emplace_back();
    a.Name = name;
    a.Kind = "account";
    a.SystemAccount = std::string(name) == "b";
    a.Claims = R"({"sub":"AKEY","nats":{"limits":{"conn":-1},"tags":["x","y"]}})";
    // c has no users, so an empty users array follows filled ones.
    if (std::string(name) == "c") continue;  // an account without users
    for (const char* user : {"u1", "u2"}) {
      EntityDump& u = a.Users.emplace_back();
      u.Name = user;
      u.Kind = "user";
      u.Tags = {"t"};
    }
  }
  const struct {
    const char* name;
    const Dump& dump;
  } cases[] = {{"no operator", none}, {"no accounts, warnings", bare}, {"accounts", full}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = c.dump.JSON();
    const auto whole = jwt::ParseOrderedJson(text);
    ASSERT_TRUE(whole) << whole.error().Message() << "\n" << text;
    // No trailing newline here: JSON() returns the document without one, and the entry point adds
    // it.
    EXPECT_EQ(whole->dump(2, ' ', false, ojson::error_handler_t::replace), text);
  }
}

TEST_F(SampleDumpTest, DumpWritesTheRealStore) {
  std::ostringstream out, err;
  EXPECT_EQ(dump(temp_->Runner(), true, out, err), 0);
  EXPECT_EQ(err.str(), "");
  const ojson j = ojson::parse(out.str());
  // The three accounts: SYS, alpha and beta.
  EXPECT_EQ(j["accounts"].size(), 3u);
  EXPECT_FALSE(j.contains("warnings"));

  std::ostringstream tree, treeErr;
  EXPECT_EQ(dump(temp_->Runner(), false, tree, treeErr), 0);
  EXPECT_EQ(tree.str().rfind("operator  acme ", 0), 0u) << tree.str();
  // This run uses the current time rather than now(), so the expiring user's count is checked as 9
  // days.
  EXPECT_NE(tree.str().find("(in 9 days)"), std::string::npos) << tree.str();
}

}  // namespace
}  // namespace corvane::nsc
