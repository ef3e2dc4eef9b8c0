/*
 * Checks that TreeCache, refreshed from a shared read-only store, names every key as the store's
 * NameOf does and counts users. It also checks that later refreshes recount expiries for a new
 * time and rebuild everything for a new store.
 */
#include "ui/tree/tree_cache.h"

#include <gtest/gtest.h>

#include "ui/memory_store.h"

namespace corvane::ui {
namespace {

using corvane::testing::AddAccount;
using corvane::testing::AddUser;
using corvane::testing::FakeKey;
using corvane::testing::Link;
using corvane::testing::NewStore;

TEST(TreeCache, NamesKeysAsTheStoreDoes) {
  auto store = NewStore("acme");
  AddAccount(*store, "alpha");
  AddAccount(*store, "beta");
  nsc::Account& alpha = store->Op->Accounts[0];
  nsc::Account& beta = store->Op->Accounts[1];
  nsc::User& alice = AddUser(*store, alpha, "alice");
  // A user that claims its account's key: the account is named first.
  AddUser(*store, beta, "impostor").Claims->Claims.Subject = alpha.Claims->Claims.Subject;
  Link(*store);
  const std::string signing = FakeKey('A', "signing");
  store->Keys[signing] = nsc::KeyInfo{"alpha", signing, "", true, false, "/k", false, ""};
  const std::string listed = FakeKey('U', "listed");
  store->Keys[listed] = nsc::KeyInfo{"lister", listed, "", false, false, "", false, ""};
  const std::string unnamed = FakeKey('U', "unnamed");
  store->Keys[unnamed] = nsc::KeyInfo{"", unnamed, "", false, false, "", false, ""};

  // Ownership moves into the shared pointer without copying the store, so alpha and alice still
  // refer to the objects the cache reads.
  const std::shared_ptr<const nsc::Store> shared(std::move(store));
  TreeCache cache;
  cache.refresh(shared, {});
  // The keys span operator, account, user, named and unnamed key entries, an unknown key, a short
  // non-key string and the empty string.
  for (const std::string& key : {shared->Op->Claims->Claims.Subject, alpha.Claims->Claims.Subject,
                                 alice.Claims->Claims.Subject, signing, listed, unnamed,
                                 FakeKey('A', "stranger"), std::string("short"), std::string()}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(cache.nameOf(key), shared->NameOf(key));
  }
  EXPECT_EQ(cache.nameOf(alpha.Claims->Claims.Subject), "alpha");
  EXPECT_EQ(cache.nameOf(signing), "alpha (signing key)");
  // Both alice and the impostor count, even though the impostor's subject repeats alpha's.
  EXPECT_EQ(cache.userCount(), 2u);
}

TEST(TreeCache, RecountsForANewTimeAndRebuildsForANewStore) {
  auto store = NewStore("acme");
  nsc::Account& alpha = AddAccount(*store, "alpha");
  AddUser(*store, alpha, "u").Claims->Claims.Expires = 1000;
  Link(*store);
  const std::shared_ptr<const nsc::Store> first(std::move(store));
  TreeCache cache;
  cache.refresh(first, nsc::Time{} + std::chrono::seconds(999));
  EXPECT_EQ(cache.expiries(), (ExpiryCounts{0, 1}));
  // One second later the user's expiry time of 1000 is reached, so its count moves from the second
  // field to the first.
  cache.refresh(first, nsc::Time{} + std::chrono::seconds(1000));
  EXPECT_EQ(cache.expiries(), (ExpiryCounts{1, 0}));

  auto second = NewStore("other");
  const std::shared_ptr<const nsc::Store> next(std::move(second));
  // A store with no accounts leaves nothing to count, and the index now points at it.
  cache.refresh(next, nsc::Time{} + std::chrono::seconds(1000));
  EXPECT_EQ(cache.expiries(), (ExpiryCounts{0, 0}));
  EXPECT_EQ(cache.index().store(), next.get());
  EXPECT_EQ(cache.userCount(), 0u);
  // A null store counts as empty rather than failing.
  EXPECT_EQ(countExpiries(nullptr, {}), (ExpiryCounts{0, 0}));
}

}  // namespace
}  // namespace corvane::ui
