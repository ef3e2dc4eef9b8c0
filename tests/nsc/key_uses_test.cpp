// Who else uses a key, looked up in the indexes the load builds: the first
// use in the store's order (the operator, then each account before its
// users), leaving out what a delete removes, then the other operators'.
#include "nsc/key_uses.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ui/memory_store.h"

namespace corvane::nsc {
namespace {

using corvane::testing::AddAccount;
using corvane::testing::AddUser;
using corvane::testing::FakeKey;
using corvane::testing::Link;
using corvane::testing::NewStore;

TEST(KeyUsedOutsideTest, FindsTheFirstUseInTheStoresOrder) {
  std::unique_ptr<Store> store = NewStore("acme");
  Store& s = *store;
  AddAccount(s, "alpha");
  AddAccount(s, "beta");
  AddAccount(s, "gamma");
  Account& alpha = s.Op->Accounts[0];
  Account& beta = s.Op->Accounts[1];
  Account& gamma = s.Op->Accounts[2];
  const std::string betaSigner = FakeKey('A', "beta-signer");
  beta.Claims->SigningKeys[betaSigner] = std::nullopt;
  const std::string xkey = FakeKey('X', "callout");
  gamma.Claims->Authorization.XKey = xkey;
  AddUser(s, alpha, "alice");
  AddUser(s, alpha, "stray");
  AddUser(s, beta, "bob");
  AddUser(s, gamma, "zed");
  AddUser(s, gamma, "amy");
  const std::string alice = alpha.Users[0].Claims->Claims.Subject;
  // alpha's stray was issued by beta's signing key; gamma's amy and zed
  // share alice's key.
  alpha.Users[1].Claims->Claims.Issuer = betaSigner;
  gamma.Users[0].Claims->Claims.Subject = alice;
  gamma.Users[1].Claims->Claims.Subject = alice;
  const std::string elsewhere = FakeKey('U', "elsewhere");
  s.OtherKeyUses[elsewhere] = "user carol of account B of operator op2";
  s.OtherKeyUses[alice] = "user twin of account B of operator op2";
  Link(s);

  const User* aliceUser = &alpha.Users[0];
  const User* zed = &gamma.Users[0];
  struct Case {
    std::string name, key;
    const Account* acct;
    const User* user;
    std::optional<std::string> who;
  };
  const Case cases[] = {
      {"the operator's key", s.Op->Claims->Claims.Subject, &alpha, nullptr, "operator acme"},
      {"an account's own key", beta.Claims->Claims.Subject, nullptr, nullptr, "account beta"},
      {"an account's key, the account deleted", beta.Claims->Claims.Subject, &beta, nullptr,
       std::nullopt},
      // stray (alpha) comes before beta itself.
      {"a signing key that issued a user of another account", betaSigner, nullptr, nullptr,
       "user stray of account alpha"},
      {"the same with that account deleted", betaSigner, &alpha, nullptr, "account beta"},
      {"a callout key", xkey, nullptr, nullptr, "account gamma"},
      {"a user's key, the user deleted", alice, nullptr, aliceUser, "user zed of account gamma"},
      {"a shared key, its first user deleted", alice, nullptr, zed, "user alice of account alpha"},
      {"a shared key, every account of it deleted but one", alice, &gamma, aliceUser,
       "user twin of account B of operator op2"},
      {"a key only another operator uses", elsewhere, nullptr, nullptr,
       "user carol of account B of operator op2"},
      {"a key no one else uses", beta.Users[0].Claims->Claims.Subject, nullptr, &beta.Users[0],
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeyUsedOutside(s, c.key, c.acct, c.user), c.who);
  }
}

}  // namespace
}  // namespace corvane::nsc
