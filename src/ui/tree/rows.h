#pragma once
// The visible rows of the operator tree, built from the store, the expansion
// table (by account name) and the filter query. The lower-cased search texts
// of a store are computed once per store (RowIndex), so a filter keystroke
// only searches.

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "nsc/store.h"
#include "ui/tree/node.h"

namespace corvane::ui {

/// text lower-cased character by character (Unicode simple case mapping).
std::string lowerText(std::string_view text);

/// The filter query of a filter text: trimmed of white space and lower-cased.
std::string filterQuery(std::string_view text);

/// The lower-cased name, public key and tags of every entity of one store.
class RowIndex {
 public:
  struct Entry {
    std::string name;
    std::string pub;
    std::vector<std::string> tags;
    /// The query is empty or contained in the name, the key or a tag.
    bool matches(std::string_view query) const;
  };

  RowIndex() = default;
  /// The index of the store's current operator; empty without one. The store
  /// must outlive the index and not move.
  explicit RowIndex(const nsc::Store& store);

  /// The store the index was built from, or null.
  const nsc::Store* store() const { return store_; }
  const Entry& op() const { return op_; }
  /// Entries of the operator's accounts, in the store's order.
  const std::vector<Entry>& accounts() const { return accounts_; }
  /// Entries of the users of account i, in the account's order.
  const std::vector<Entry>& users(size_t i) const { return users_[i]; }
  /// No two entities share a selection key, so the entity alone finds a row
  /// that findSelection would find by key.
  bool uniqueKeys() const { return uniqueKeys_; }

 private:
  const nsc::Store* store_ = nullptr;
  bool uniqueKeys_ = true;
  Entry op_;
  std::vector<Entry> accounts_;
  std::vector<std::vector<Entry>> users_;
};

/// The rows for a store: the operator, then each account that is shown with its
/// listed users right under it. With an empty query the users of expanded
/// accounts are listed; with a query the matching users of every account, and
/// an account shows when it or one of its users matches. Empty without an
/// operator. The index must be the store's.
std::vector<Node> buildRows(const RowIndex& index, const std::map<std::string, bool>& expanded,
                            std::string_view query);

/// The index of the last row whose public key followed by its name equals key,
/// or 0 when none does.
int findSelection(const std::vector<Node>& rows, std::string_view key);

/// The index of the row that shows the same entity as node, or 0 when none
/// does. Reads no entity, so it is quick on any number of rows.
int findRow(const std::vector<Node>& rows, const Node& node);

/// A row's selection key: its public key followed directly by its name.
std::string selectionKey(const Node& row);

/// The keys of a table keyed by text, in ascending byte order.
template <typename Map>
std::vector<std::string> sortedKeys(const Map& table) {
  std::vector<std::string> keys;
  keys.reserve(table.size());
  for (const auto& [key, value] : table) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  return keys;
}

}  // namespace corvane::ui
