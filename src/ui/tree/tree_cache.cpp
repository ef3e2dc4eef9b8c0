/*
 * Counts expired and soon-to-expire entities across a store, and TreeCache keeps the data derived
 * from one store, rebuilding it only when the store pointer or the reference time changes.
 */
#include "ui/tree/tree_cache.h"

#include <chrono>

namespace corvane::ui {
namespace {

// Sets the "soon" window to 30 days.
constexpr nsc::Duration kSoon = std::chrono::hours(24 * 30);

void count(const jwt::Common* claims, nsc::Time now, ExpiryCounts& counts) {
  if (claims == nullptr) return;
  // An expired entity is counted only as expired, never also as soon.
  if (nsc::Expired(claims, now)) {
    ++counts.expired;
  } else if (nsc::ExpiresWithin(claims, now, kSoon)) {
    ++counts.soon;
  }
}

}  // namespace

ExpiryCounts countExpiries(const nsc::Store* store, nsc::Time now) {
  ExpiryCounts counts;
  if (store == nullptr || !store->Op) return counts;
  count(Node::Of(*store->Op).claims(), now, counts);
  for (const nsc::Account& acct : store->Op->Accounts) {
    count(Node::Of(acct).claims(), now, counts);
    for (const nsc::User& user : acct.Users) count(Node::Of(user).claims(), now, counts);
  }
  return counts;
}

std::string TreeCache::nameOf(const std::string& key) const {
  return store_ ? store_->NameOf(key) : nsc::ShortKey(key);
}

void TreeCache::refresh(const std::shared_ptr<const nsc::Store>& store, nsc::Time now) {
  // Stores are compared by pointer. A new store clears counted_, so the expiries are recounted
  // even when now is unchanged.
  if (store != store_) {
    store_ = store;
    index_ = store ? RowIndex(*store) : RowIndex();
    userCount_ = store && store->Op ? store->Op->UserCount() : 0;
    counted_ = false;
  }
  if (!counted_ || now != now_) {
    now_ = now;
    expiries_ = countExpiries(store.get(), now);
    counted_ = true;
  }
}

}  // namespace corvane::ui
