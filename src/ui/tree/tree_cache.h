#pragma once
// What the main screen derives from a whole store, computed once per store
// (and per reference time) instead of on every keystroke or frame: the filter's
// search index, the number of users and the expiry counts; the names of keys
// come from the store's own index.

#include <memory>
#include <string>

#include "nsc/claims.h"
#include "nsc/store.h"
#include "ui/tree/rows.h"

namespace corvane::ui {

/// Entities over the operator, its accounts and users (claims decoded only)
/// that have expired, and that have not but expire within 30 days.
struct ExpiryCounts {
  int expired = 0;
  int soon = 0;
  bool operator==(const ExpiryCounts&) const = default;
};

/// The expiry counts of a store at a time; both 0 without an operator.
ExpiryCounts countExpiries(const nsc::Store* store, nsc::Time now);

class TreeCache {
 public:
  /// Brings the cache up to date for this store and time; cheap when nothing
  /// changed. The cache keeps the store alive while it refers to it.
  void refresh(const std::shared_ptr<const nsc::Store>& store, nsc::Time now);

  const RowIndex& index() const { return index_; }
  const ExpiryCounts& expiries() const { return expiries_; }
  /// Operator::UserCount of the cached store; 0 without an operator.
  size_t userCount() const { return userCount_; }
  /// Store::NameOf of the cached store; the short key without one.
  std::string nameOf(const std::string& key) const;

 private:
  std::shared_ptr<const nsc::Store> store_;
  nsc::Time now_{};
  bool counted_ = false;
  RowIndex index_;
  ExpiryCounts expiries_;
  size_t userCount_ = 0;
};

}  // namespace corvane::ui
