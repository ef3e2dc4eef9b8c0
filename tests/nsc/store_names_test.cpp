// Store::NameOf through its index of entity keys, on stores built in memory:
// the entity that wins a shared key, keys of no entity, and an index built
// before the store moved or by several threads at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "nsc/claims.h"
#include "nsc/store.h"
#include "ui/memory_store.h"

namespace corvane::nsc {
namespace {

using corvane::testing::AddAccount;
using corvane::testing::AddUser;
using corvane::testing::FakeKey;
using corvane::testing::Link;
using corvane::testing::NewStore;

struct Named {
  std::unique_ptr<Store> store = NewStore("acme");
  std::string alice, twin, ghost, signing, listed, unnamed;

  Named() {
    Store& s = *store;
    AddAccount(s, "alpha");
    AddAccount(s, "beta");
    Account& alpha = s.Op->Accounts[0];
    Account& beta = s.Op->Accounts[1];
    alice = AddUser(s, alpha, "alice").Claims->Claims.Subject;
    twin = AddUser(s, alpha, "twin").Claims->Claims.Subject;
    // Later entities that claim a key already taken: the earlier one is named.
    AddUser(s, beta, "impostor").Claims->Claims.Subject = alpha.Claims->Claims.Subject;
    AddUser(s, beta, "twin2").Claims->Claims.Subject = twin;
    AddUser(s, beta, "twin3").Claims->Claims.Subject = twin;
    AddUser(s, beta, "opuser").Claims->Claims.Subject = s.Op->Claims->Claims.Subject;
    // A user whose JWT did not decode has no key to be found by.
    User& broken = AddUser(s, beta, "broken");
    ghost = broken.Claims->Claims.Subject;
    broken.Claims.reset();
    s.Keys.erase(ghost);
    signing = FakeKey('A', "signing");
    s.Keys[signing] = KeyInfo{"alpha", signing, "", true, false, "/k", false, ""};
    listed = FakeKey('U', "listed");
    s.Keys[listed] = KeyInfo{"lister", listed, "", false, false, "", false, ""};
    unnamed = FakeKey('U', "unnamed");
    s.Keys[unnamed] = KeyInfo{"", unnamed, "", false, false, "", false, ""};
    Link(s);
  }

  std::vector<std::pair<std::string, std::string>> cases() const {
    const Store& s = *store;
    return {
        {s.Op->Claims->Claims.Subject, "acme"},
        {s.Op->Accounts[0].Claims->Claims.Subject, "alpha"},
        {s.Op->Accounts[1].Claims->Claims.Subject, "beta"},
        {alice, "alice"},
        {twin, "twin"},
        {ghost, ShortKey(ghost)},
        {signing, "alpha (signing key)"},
        {listed, "lister"},
        {unnamed, ShortKey(unnamed)},
        {FakeKey('A', "stranger"), ShortKey(FakeKey('A', "stranger"))},
        {"short", "short"},
    };
  }
};

TEST(StoreNamesTest, NamesTheFirstEntityInLookUpOrder) {
  const Named n;
  for (const auto& [key, want] : n.cases()) {
    SCOPED_TRACE(want);
    EXPECT_EQ(n.store->NameOf(key), want);
  }
}

// The revoked users of an account are matched to its own users by key, also
// when another account holds a user of the same key.
TEST(StoreNamesTest, FindsAUserByKeyInTheStoreOrInOneAccount) {
  const Named n;
  const Store& s = *n.store;
  const Account& alpha = s.Op->Accounts[0];
  const Account& beta = s.Op->Accounts[1];
  struct Case {
    const char* name;
    const Account* in;  // null: the whole store
    std::string key;
    const char* want;  // null: none
  } cases[] = {
      {"store, first of three", nullptr, n.twin, "twin"},
      {"own account", &alpha, n.twin, "twin"},
      {"other account, its first", &beta, n.twin, "twin2"},
      {"not in that account", &beta, n.alice, nullptr},
      {"an account's key is no user", nullptr, alpha.Claims->Claims.Subject, "impostor"},
      {"undecoded user", &beta, n.ghost, nullptr},
      {"listed key only", nullptr, n.listed, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const User* got = c.in != nullptr ? s.UserOf(*c.in, c.key) : s.UserByKey(c.key);
    if (c.want == nullptr) {
      EXPECT_EQ(got, nullptr);
    } else {
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(got->Name, c.want);
    }
  }
}

TEST(StoreNamesTest, AnIndexBuiltBeforeAMoveStillNames) {
  Named n;
  ASSERT_EQ(n.store->NameOf(n.alice), "alice");
  const Store moved = std::move(*n.store);
  EXPECT_EQ(moved.NameOf(n.alice), "alice");
  EXPECT_EQ(moved.NameOf(n.twin), "twin");
  EXPECT_EQ(n.store->NameOf(n.alice), ShortKey(n.alice)) << "the moved-from store is empty";
}

TEST(StoreNamesTest, FirstLookUpsFromSeveralThreadsAgree) {
  const Named n;
  const auto cases = n.cases();
  std::vector<std::vector<std::string>> got(8);
  std::vector<std::thread> threads;
  for (auto& names : got) {
    threads.emplace_back([&] {
      for (const auto& [key, want] : cases) names.push_back(n.store->NameOf(key));
    });
  }
  for (std::thread& t : threads) t.join();
  for (const auto& names : got) {
    ASSERT_EQ(names.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(names[i], cases[i].second);
  }
}

}  // namespace
}  // namespace corvane::nsc
