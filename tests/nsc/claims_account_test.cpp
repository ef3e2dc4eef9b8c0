/*
 * Checks the helpers in nsc/claims.h that turn account claims into what the screens show. They
 * shorten keys, sort revocations, pick the revocation entry that refuses a user JWT, flatten
 * mappings, list signing keys, read tier numbers and decide whether JetStream is on. Each case
 * builds its maps or claims by hand and compares the helper's result with a literal, so no nsc
 * runs here.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "nsc/claims.h"

namespace corvane::nsc {
namespace {

// ShortKey keeps up to 14 characters whole. From 15 on it keeps the first eight and the last four
// around an ellipsis, so "ABCDEFGHIJKLMNO" becomes "ABCDEFGH…LMNO".
TEST(ClaimsAccountTest, ShortKey) {
  const std::string key = "ADTQS7ZCFVJNW5755LJMFSGS7X4LNVLSSCE7DMROCCZKGWSZ2JYNSTRF";
  // The sample must be 56 characters long, or the cut below would prove nothing about a
  // full-length key.
  ASSERT_EQ(key.size(), 56u);
  EXPECT_EQ(ShortKey(key), "ADTQS7ZC…STRF");
  EXPECT_EQ(ShortKey("ABCDEFGHIJKLMN"), "ABCDEFGHIJKLMN");
  EXPECT_EQ(ShortKey("ABCDEFGHIJKLMNO"), "ABCDEFGH…LMNO");
  EXPECT_EQ(ShortKey(""), "");
  // Characters, not bytes, are counted and cut.
  EXPECT_EQ(ShortKey("ééééééééééééé"), "ééééééééééééé");
  // Fifteen two-byte characters are cut exactly like the fifteen ASCII letters above, eight before
  // the ellipsis and four after.
  EXPECT_EQ(ShortKey("ééééééééééééééé"), "éééééééé…éééé");
}

// Byte order puts "A" before "a" and "b", since ASCII capitals come first; an empty map gives an
// empty list.
TEST(ClaimsAccountTest, RevocationsSortByKeyBytes) {
  const auto got = Revocations({{"b", 3}, {"A", 1}, {"a", 2}});
  EXPECT_EQ(got, (std::vector<Revocation>{{"A", 1}, {"a", 2}, {"b", 3}}));
  EXPECT_TRUE(Revocations({}).empty());
}

// nats-server refuses a JWT when the time of its key's entry, or of "*", is
// at or after the JWT's issue time; a JWT issued later is accepted.
TEST(ClaimsAccountTest, RevokedByFollowsTheServersRule) {
  using Revs = std::map<std::string, int64_t>;
  struct Case {
    std::string name;
    Revs revocations;
    std::optional<Revocation> want;
  };
  const int64_t iat = 1700000000;
  // Each case gives the entry that refuses "U1" at iat, or nullopt. The last two show the
  // precedence: when both the user's own entry and "*" apply, the own entry is reported, and "*"
  // is reported only when the own entry is older than the JWT.
  const Case cases[] = {
      {"no entries", {}, std::nullopt},
      {"own entry after the issue", {{"U1", iat + 5}}, Revocation{"U1", iat + 5}},
      {"own entry in the same second", {{"U1", iat}}, Revocation{"U1", iat}},
      {"own entry older than the JWT", {{"U1", iat - 1}}, std::nullopt},
      {"another key's entry", {{"U2", iat + 5}}, std::nullopt},
      {"every user, after the issue", {{"*", iat}}, Revocation{"*", iat}},
      {"every user, before the issue", {{"*", iat - 1}}, std::nullopt},
      {"own entry stale, every user holds",
       {{"U1", iat - 9}, {"*", iat + 1}},
       Revocation{"*", iat + 1}},
      {"own entry holds before every user", {{"U1", iat}, {"*", iat + 1}}, Revocation{"U1", iat}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RevokedBy(c.revocations, "U1", iat), c.want);
  }
}

// MappingList gives one entry per destination, ordered by subject and then by destination, so
// "a.orders" comes before "b.orders" although it was listed second. A weight of 0 is shown as 100,
// a set weight such as 30 is kept, and the cluster passes through.
TEST(ClaimsAccountTest, MappingListSortsAndDefaultsTheWeight) {
  std::map<std::string, std::vector<jwt::WeightedMapping>> mappings;
  mappings["orders.*"] = {{"b.orders", 30, ""}, {"a.orders", 0, "east"}};
  mappings["audit"] = {{"audit.copy", 0, ""}};
  const std::vector<MappingEntry> want = {
      {"audit", "audit.copy", 100, ""},
      {"orders.*", "a.orders", 100, "east"},
      {"orders.*", "b.orders", 30, ""},
  };
  EXPECT_EQ(MappingList(mappings), want);
}

// SigningKeyList returns the keys sorted. Scoped returns a scope only for a key mapped to one; a
// key mapped to nullopt and a key not in the map both give none.
TEST(ClaimsAccountTest, SigningKeys) {
  jwt::UserScope scope;
  scope.Kind = "user_scope";
  scope.Key = "AKEY2";
  scope.Role = "ops";
  const std::map<std::string, std::optional<jwt::UserScope>> keys = {{"AKEY2", scope},
                                                                     {"AKEY1", std::nullopt}};
  EXPECT_EQ(SigningKeyList(keys), (std::vector<std::string>{"AKEY1", "AKEY2"}));
  ASSERT_TRUE(Scoped(keys, "AKEY2").has_value());
  EXPECT_EQ(Scoped(keys, "AKEY2")->Role, "ops");
  EXPECT_FALSE(Scoped(keys, "AKEY1").has_value());
  EXPECT_FALSE(Scoped(keys, "AOTHER").has_value());
}

// Of these tier names only R1, R3, R+4, 5 and R007 yield numbers, and they come back in ascending
// order. Rx, RR2, R, R-+1 and the empty name are dropped, and null claims give an empty list.
TEST(ClaimsAccountTest, TierNumbers) {
  jwt::AccountClaims claims;
  for (const char* tier : {"R3", "R1", "Rx", "5", "R007", "RR2", "R", "R+4", "R-+1", ""}) {
    claims.Limits.JetStreamTiered[tier] = {};
  }
  EXPECT_EQ(TierNumbers(&claims), (std::vector<int>{1, 3, 4, 5, 7}));
  EXPECT_TRUE(TierNumbers(nullptr).empty());
}

// JetStream counts as on when a memory or disk limit is nonzero, and -1 (unlimited) counts. Once
// any tier exists only the tiers are looked at, so the last case is off despite unlimited global
// limits.
TEST(ClaimsAccountTest, JSEnabled) {
  struct Case {
    const char* name;
    int64_t mem, disk;
    std::vector<std::pair<int64_t, int64_t>> tiers;  // memory, disk
    bool want;
  } cases[] = {
      {"nothing", 0, 0, {}, false},
      {"global disk", 0, 1024, {}, true},
      {"global unlimited memory", -1, 0, {}, true},
      {"tiers without storage", 0, 0, {{0, 0}, {0, 0}}, false},
      {"one tier with disk", 0, 0, {{0, 0}, {0, -1}}, true},
      {"tiers win over global", -1, -1, {{0, 0}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    jwt::AccountClaims claims;
    claims.Limits.JetStream.MemoryStorage = c.mem;
    claims.Limits.JetStream.DiskStorage = c.disk;
    // Tiers are named R1, R2 and so on, in the order the case lists them.
    for (size_t i = 0; i < c.tiers.size(); ++i) {
      auto& tier = claims.Limits.JetStreamTiered["R" + std::to_string(i + 1)];
      tier.MemoryStorage = c.tiers[i].first;
      tier.DiskStorage = c.tiers[i].second;
    }
    EXPECT_EQ(JSEnabled(claims), c.want);
  }
}

}  // namespace
}  // namespace corvane::nsc
