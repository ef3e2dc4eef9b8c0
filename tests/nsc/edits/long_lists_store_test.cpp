// Permission lists longer than one argument may hold, through the real nsc:
// each goes over its flag repeated, which nsc adds up, and lands exactly, for
// a new user, a user's edit, a scoped signing key and an account's defaults.

#include <gtest/gtest.h>

#include <algorithm>

#include "nsc/arg_limits.h"
#include "nsc/edits/account.h"
#include "nsc/edits/signing_keys.h"
#include "nsc/edits/user.h"
#include "plan_store_fixture.h"

namespace corvane::nsc {
namespace {

class LongListsStoreTest : public PlanStoreTest {
 protected:
  // Distinct subjects whose list takes at least that many bytes.
  static StringList Subjects(const std::string& prefix, size_t bytes) {
    StringList out;
    for (size_t size = 0; size < bytes;) {
      out.push_back(prefix + "." + std::to_string(out.size()) + ".orders.>");
      size += out.back().size() + (out.size() > 1 ? 1 : 0);
    }
    return out;
  }

  static StringList Sorted(StringList list) {
    std::sort(list.begin(), list.end());
    return list;
  }

  // How often the flag stands in the plan's commands.
  static int Count(const Plan& plan, const std::string& flag) {
    int n = 0;
    for (const Command& c : plan.Cmds)
      n += static_cast<int>(std::count(c.Args.begin(), c.Args.end(), flag));
    return n;
  }

  const jwt::UserClaims& UserClaims(const Store& s, const std::string& account,
                                    const std::string& name) {
    static const jwt::UserClaims none;
    const Account* a = s.FindAccount(account);
    const User* u = a != nullptr ? a->FindUser(name) : nullptr;
    EXPECT_TRUE(u != nullptr && u->Claims) << name;
    return u != nullptr && u->Claims ? *u->Claims : none;
  }

  // The publish list the editor could not save: 258 KB, two arguments' worth.
  const StringList pubs = Subjects("pub", 258 * 1000);
  // More than one argument to remove (nsc takes seconds for each thousand).
  const StringList dropped = Subjects("pub", kMaxArgBytes + 1);
};

TEST_F(LongListsStoreTest, ANewUserGetsEverySubject) {
  UserSpec spec;
  static_cast<PermLimits&>(spec) = NoLimits();
  spec.Account = "alpha";
  spec.Name = "many";
  spec.PubAllow = pubs;
  spec.SubDeny = {"secret.>"};
  const Plan plan = AddUser(spec, "");
  EXPECT_EQ(Count(plan, "--allow-pub"), 2);
  EXPECT_FALSE(plan.Refusal().has_value());
  Run(plan);
  const auto s = Reload();
  ASSERT_TRUE(s);
  const jwt::Permissions& perms = UserClaims(*s, "alpha", "many").User.Perms;
  EXPECT_EQ(Sorted(perms.Pub.Allow), Sorted(pubs));
  EXPECT_EQ(perms.Sub.Deny, StringList{"secret.>"});
}

TEST_F(LongListsStoreTest, AUserEditAddsAndRemovesSubjects) {
  auto s = Reload();
  ASSERT_TRUE(s);
  const UserSpec loaded = UserSpecFrom("alpha", "alice", &UserClaims(*s, "alpha", "alice"));
  UserSpec edited = loaded;
  edited.PubAllow = pubs;
  edited.SubAllow = {"replies.>"};
  const Plan add = EditUser(loaded, edited);
  EXPECT_EQ(Count(add, "--allow-pub"), 2);
  Run(add);
  s = Reload();
  ASSERT_TRUE(s);
  const UserSpec stored = UserSpecFrom("alpha", "alice", &UserClaims(*s, "alpha", "alice"));
  EXPECT_EQ(Sorted(stored.PubAllow), Sorted(pubs));
  EXPECT_EQ(stored.SubAllow, StringList{"replies.>"});

  // The subjects taken out go to "--rm", also repeated.
  UserSpec narrowed = stored;
  narrowed.PubAllow = StringList(pubs.begin() + static_cast<long>(dropped.size()), pubs.end());
  const Plan rm = EditUser(stored, narrowed);
  EXPECT_EQ(Count(rm, "--rm"), 2);
  Run(rm);
  s = Reload();
  ASSERT_TRUE(s);
  const jwt::Permissions& perms = UserClaims(*s, "alpha", "alice").User.Perms;
  EXPECT_EQ(Sorted(perms.Pub.Allow), Sorted(narrowed.PubAllow));
  EXPECT_EQ(perms.Sub.Allow, StringList{"replies.>"});
}

TEST_F(LongListsStoreTest, AScopedSigningKeyGetsEverySubject) {
  SigningKeySpec loaded = SigningKeySpecFrom("alpha", "generate", std::nullopt);
  SigningKeySpec edited = loaded;
  edited.Role = "many";
  edited.PubDeny = pubs;
  const Plan plan = EditSigningKey(loaded, edited);
  EXPECT_EQ(Count(plan, "--deny-pub"), 2);
  Run(plan);
  const auto s = Reload();
  ASSERT_TRUE(s);
  const auto& keys = Claims(*s, "alpha").SigningKeys;
  ASSERT_EQ(keys.size(), 1u);
  ASSERT_TRUE(keys.begin()->second.has_value());
  EXPECT_EQ(keys.begin()->second->Role, "many");
  EXPECT_EQ(Sorted(keys.begin()->second->Template.Perms.Pub.Deny), Sorted(pubs));
}

TEST_F(LongListsStoreTest, AnAccountsDefaultsGetAndLoseSubjects) {
  auto s = Reload();
  ASSERT_TRUE(s);
  const AccountSpec loaded = AccountSpecFrom("beta", &Claims(*s, "beta"));
  AccountSpec edited = loaded;
  edited.PubAllow = pubs;
  const Plan add = EditAccount(loaded, edited);
  EXPECT_EQ(Count(add, "--allow-pub"), 2);
  Run(add);
  s = Reload();
  ASSERT_TRUE(s);
  const AccountSpec stored = AccountSpecFrom("beta", &Claims(*s, "beta"));
  EXPECT_EQ(Sorted(stored.PubAllow), Sorted(pubs));

  AccountSpec narrowed = stored;
  narrowed.PubAllow = StringList(pubs.begin() + static_cast<long>(dropped.size()), pubs.end());
  const Plan rm = EditAccount(stored, narrowed);
  EXPECT_EQ(Count(rm, "--rm"), 2);
  Run(rm);
  s = Reload();
  ASSERT_TRUE(s);
  EXPECT_EQ(Sorted(AccountSpecFrom("beta", &Claims(*s, "beta")).PubAllow),
            Sorted(narrowed.PubAllow));
}

}  // namespace
}  // namespace corvane::nsc
