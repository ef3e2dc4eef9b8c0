// The user revocation plans run through the real nsc, and the plans that
// reissue a revoked user's JWT, which must leave it revoked.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "base/strings.h"
#include "nsc/edits/revocations.h"
#include "nsc/edits/signing_keys.h"
#include "nsc/edits/user.h"
#include "plan_store_fixture.h"
#include "support/next_second.h"

namespace corvane::nsc {
namespace {

using RevocationPlanStoreTest = PlanStoreTest;
using corvane::testing::WaitForNextSecond;

std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST_F(RevocationPlanStoreTest, RevokesByNameAndKeyAndTakesItBack) {
  Run(RevokeUser("alpha", "alice", ""));
  Run(RevokeKey("beta", sample.Bob.Key));
  {
    auto s = Reload();
    ASSERT_TRUE(s);
    EXPECT_EQ(Claims(*s, "alpha").Revocations.count(sample.Alice.Key), 1u);
    EXPECT_EQ(Claims(*s, "beta").Revocations.count(sample.Bob.Key), 1u);
  }
  Run(UnrevokeKey("beta", sample.Bob.Key));
  Run(UnrevokeKey("alpha", sample.Revoked.Key));
  auto s = Reload();
  ASSERT_TRUE(s);
  EXPECT_EQ(Claims(*s, "beta").Revocations.count(sample.Bob.Key), 0u);
  EXPECT_EQ(Claims(*s, "alpha").Revocations.count(sample.Revoked.Key), 0u);
  EXPECT_EQ(Claims(*s, "alpha").Revocations.count(sample.Alice.Key), 1u);
}

// By name nsc reads every user of the account to find the key; by key it
// reads none, and the account ends with the same entries.
TEST_F(RevocationPlanStoreTest, RevokingByKeyEndsAsRevokingByName) {
  const auto entries = [&] {
    std::vector<std::string> keys;
    auto s = Reload();
    for (const auto& [key, at] : Claims(*s, "alpha").Revocations) keys.push_back(key);
    return keys;
  };
  const std::vector<std::string> before = entries();
  Run(RevokeUser("alpha", "alice", ""));
  const std::vector<std::string> byName = entries();
  EXPECT_EQ(byName.size(), before.size() + 1);
  Run(UnrevokeKey("alpha", sample.Alice.Key));
  ASSERT_EQ(entries(), before);

  const Plan byKey = RevokeUser("alpha", "alice", sample.Alice.Key);
  EXPECT_EQ(byKey.Cmds.at(0).Args,
            (ArgList{"revocations", "add-user", "-a", "alpha", "-u", sample.Alice.Key}));
  Run(byKey);
  EXPECT_EQ(entries(), byName);
}

// A server refuses a user's JWT only while its revocation is at or after the
// JWT's issue time: every plan that reissues a revoked user's JWT must end by
// revoking it again, or the new JWT connects.
class RevokedUserPlans : public PlanStoreTest {
 protected:
  // A scoped signing key "ops" on alpha and its revoked user "scoped".
  void SetUp() override {
    PlanStoreTest::SetUp();
    store.Nsc({"edit", "account", "-n", "alpha", "--sk", "generate"});
    auto s = Reload();
    ASSERT_EQ(Claims(*s, "alpha").SigningKeys.size(), 1u);
    opsKey_ = Claims(*s, "alpha").SigningKeys.begin()->first;
    store.Nsc({"edit", "signing-key", "-a", "alpha", "--sk", opsKey_, "--role", "ops"});
    store.Nsc({"add", "user", "-a", "alpha", "-n", "scoped", "-K", "ops"});
    store.Nsc({"revocations", "add-user", "-a", "alpha", "-n", "scoped"});
  }

  // The user as nsc left it; fails the test when it is gone.
  const User& UserNow(const Store& s, const std::string& name) {
    static const User none;
    const Account* a = s.FindAccount("alpha");
    const User* u = a != nullptr ? a->FindUser(name) : nullptr;
    EXPECT_TRUE(u != nullptr && u->Claims) << name;
    return u != nullptr && u->Claims ? *u : none;
  }

  std::string opsKey_;
};

TEST_F(RevokedUserPlans, AnEditLiftsTheRevocationUnlessThePlanRevokesAgain) {
  auto s = Reload();
  const User& revoked = UserNow(*s, "revoked");
  ASSERT_TRUE(RevokedBy(revoked));
  UserSpec loaded = UserSpecFrom("alpha", "revoked", &*revoked.Claims);
  UserSpec tagged = loaded;
  tagged.Tags = {"audited"};

  // The fault: the bare edit reissues the JWT after the revocation.
  WaitForNextSecond();
  Run(EditUser(loaded, tagged));
  s = Reload();
  EXPECT_FALSE(RevokedBy(UserNow(*s, "revoked")));
  Run(RevokeKey("alpha", sample.Revoked.Key));

  struct Case {
    std::string name;
    std::string user;
    std::string userAfter;
    std::function<Plan(const Store&)> plan;
  };
  const Case cases[] = {
      {"edit", "revoked", "revoked",
       [&](const Store& st) {
         const User& u = UserNow(st, "revoked");
         UserSpec from = UserSpecFrom("alpha", "revoked", &*u.Claims);
         UserSpec to = from;
         to.Tags = {"audited", "again"};
         return EditUser(from, to);
       }},
      {"rename", "revoked", "renamed",
       [&](const Store& st) {
         const User& u = UserNow(st, "revoked");
         return RenameUser("alpha", StoredUserOf(st, u), "renamed", *u.Claims, SignerOf(st, u))
             .value_or(Plan{});
       }},
      {"edit of a scoped user", "scoped", "scoped",
       [&](const Store& st) {
         const User& u = UserNow(st, "scoped");
         UserSpec from = UserSpecFrom("alpha", "scoped", &*u.Claims);
         UserSpec to = from;
         to.Tags = {"audited"};
         return EditUser(from, to);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s = Reload();
    ASSERT_TRUE(UserNow(*s, c.user).Claims);
    const std::string key = UserNow(*s, c.user).Claims->Claims.Subject;
    const int64_t revokedAt = Claims(*s, "alpha").Revocations.at(key);
    WaitForNextSecond();
    Plan plan = c.plan(*s);
    ASSERT_FALSE(plan.Empty());
    RevokeAgain(plan, "alpha", key);
    EXPECT_EQ(plan.Cmds.back().Args,
              (ArgList{"revocations", "add-user", "-a", "alpha", "-u", key}));
    Run(plan);
    s = Reload();
    const User& after = UserNow(*s, c.userAfter);
    ASSERT_TRUE(after.Claims);
    EXPECT_GT(after.Claims->Claims.IssuedAt, revokedAt);
    const auto by = RevokedBy(after);
    ASSERT_TRUE(by);
    EXPECT_EQ(by->Key, key);
    EXPECT_GE(by->At, after.Claims->Claims.IssuedAt);
  }
}

// Revoking again needs an operator key, since the account JWT holds the
// revocation: without one in the keystore the edit ran, the revocation did
// not, and the reissued JWT and creds file connected. The user's JWT and
// creds file as stored come back instead, revoked as before.
TEST_F(RevokedUserPlans, AnEditThatCannotBeRevokedAgainPutsTheUserBack) {
  auto s = Reload();
  for (const std::string& operatorKey : {sample.Operator.Key, sample.SigningKey.Key}) {
    ASSERT_TRUE(std::filesystem::remove(s->Keys.at(operatorKey).KeyPath)) << operatorKey;
  }
  // nsc's edit writes a creds file when the keystore holds the user's key,
  // also where there was none: that one must not keep the reissued JWT.
  for (const bool hadCreds : {true, false}) {
    SCOPED_TRACE(hadCreds ? "with a creds file" : "without a creds file");
    s = Reload();
    if (!hadCreds) {
      const StoredUser had = StoredUserOf(*s, UserNow(*s, "revoked"));
      ASSERT_TRUE(std::filesystem::remove(had.CredsPath));
      s = Reload();
    }
    const User& revoked = UserNow(*s, "revoked");
    ASSERT_TRUE(RevokedBy(revoked));
    const std::string key = revoked.Claims->Claims.Subject;
    const StoredUser stored = StoredUserOf(*s, revoked);
    ASSERT_TRUE(stored.KeyStored);
    ASSERT_FALSE(stored.NscCredsPath.empty());
    EXPECT_EQ(stored.CredsPath.empty(), !hadCreds);
    const std::string credsPath = hadCreds ? stored.CredsPath : stored.NscCredsPath;
    const std::string jwt = bytesOf(revoked.Path);
    const std::string creds = hadCreds ? bytesOf(credsPath) : "";
    UserSpec loaded = UserSpecFrom("alpha", "revoked", &*revoked.Claims);
    UserSpec tagged = loaded;
    tagged.Tags = {"audited"};
    Plan plan = EditUser(loaded, tagged);
    KeepRevoked(plan, "alpha", stored, key);
    EXPECT_EQ(plan.Cmds.back().Args,
              (ArgList{"revocations", "add-user", "-a", "alpha", "-u", key}));

    WaitForNextSecond();
    const std::vector<Result> results = plan.Execute(store.Runner());
    EXPECT_TRUE(Failed(results));
    EXPECT_EQ(RestoreOutcome(results), Restored::Done);
    EXPECT_EQ(bytesOf(revoked.Path), jwt);
    if (hadCreds) {
      EXPECT_EQ(bytesOf(credsPath), creds);
    } else {
      EXPECT_NE(bytesOf(credsPath).find(std::string(base::TrimSpace(jwt))), std::string::npos)
          << "the creds file nsc wrote holds the JWT as stored, not the reissued one";
    }
    s = Reload();
    EXPECT_TRUE(RevokedBy(UserNow(*s, "revoked")));
  }
}

// The scope editor rewrites only the account JWT: the users it covers keep
// their JWTs, and the account keeps its revocations.
TEST_F(RevokedUserPlans, EditingTheScopeOfARevokedUsersKeyKeepsItRevoked) {
  auto s = Reload();
  const User& scoped = UserNow(*s, "scoped");
  ASSERT_TRUE(RevokedBy(scoped));
  const int64_t issued = scoped.Claims->Claims.IssuedAt;
  const SigningKeySpec loaded =
      SigningKeySpecFrom("alpha", opsKey_, Claims(*s, "alpha").SigningKeys.at(opsKey_));
  SigningKeySpec edited = loaded;
  edited.PubAllow = {"orders.>"};
  WaitForNextSecond();
  Run(EditSigningKey(loaded, edited));
  s = Reload();
  EXPECT_EQ(UserNow(*s, "scoped").Claims->Claims.IssuedAt, issued);
  EXPECT_TRUE(RevokedBy(UserNow(*s, "scoped")));
}

}  // namespace
}  // namespace corvane::nsc
