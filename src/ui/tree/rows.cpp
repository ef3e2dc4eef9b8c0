/*
 * Builds the visible rows of the tree and finds the selection among them. RowIndex lowercases each
 * entity's name, key and tags once per store, and notes whether any two entities share a pub plus
 * name key. buildRows walks the operator's accounts in order, using those entries when a query is
 * set and the expansion map otherwise. After a rebuild, findRow looks for the old selection by its
 * pointers and findSelection by its text; both give row 0 on a miss.
 */
#include "ui/tree/rows.h"

#include <utf8proc.h>

#include <utility>

#include "term/utf8.h"

namespace corvane::ui {
namespace {

// Lowercased once here, so each filter keystroke only searches text that is already prepared.
RowIndex::Entry entryOf(const Node& node) {
  RowIndex::Entry e{lowerText(node.name()), lowerText(node.pub()), {}};
  for (const std::string& tag : node.tags()) e.tags.push_back(lowerText(tag));
  return e;
}

// The order of pub + name against that of pub2 + name2, without joining them.
int compareJoined(std::string_view pub, std::string_view name, std::string_view pub2,
                  std::string_view name2) {
  // Each pass compares the common prefix of the two current parts and then drops it. A used-up pub
  // is replaced by its name, so each pair reads as one string. For example, ("AB","c") against
  // ("A","Bd") compares "A", then "B", then "c" with "d", and returns negative, just as "ABc"
  // sorts before "ABd".
  for (;;) {
    if (pub.empty()) std::swap(pub, name);
    if (pub2.empty()) std::swap(pub2, name2);
    // Reached when a side has used up both parts. If both are done the keys are equal; otherwise
    // the shorter one sorts first.
    if (pub.empty() || pub2.empty()) return pub.empty() ? (pub2.empty() ? 0 : -1) : 1;
    const size_t n = std::min(pub.size(), pub2.size());
    if (const int c = pub.substr(0, n).compare(pub2.substr(0, n)); c != 0) return c;
    pub.remove_prefix(n);
    pub2.remove_prefix(n);
  }
}

// Whether two entities of the operator share a selection key. The keys are
// compared in place, through one array freed as a whole: on a large store a
// set of joined copies would leave holes all through the index built after
// it, and the memory they held would stay with the process.
bool anyKeyShared(const nsc::Operator& op) {
  using Key = std::pair<std::string_view, std::string_view>;
  std::vector<Key> keys;
  // The reserve counts the operator, the accounts and the users, so the array is allocated once.
  keys.reserve(1 + op.Accounts.size() + op.UserCount());
  auto note = [&keys](const Node& node) { keys.emplace_back(node.pub(), node.name()); };
  note(Node::Of(op));
  for (const nsc::Account& acct : op.Accounts) {
    note(Node::Of(acct));
    for (const nsc::User& user : acct.Users) note(Node::Of(user));
  }
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    return compareJoined(a.first, a.second, b.first, b.second) < 0;
  });
  // After the sort, equal keys sit next to each other, so one pass over neighbours finds any
  // duplicate.
  return std::adjacent_find(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
           return compareJoined(a.first, a.second, b.first, b.second) == 0;
         }) != keys.end();
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

// ASCII text is lowered in place, byte by byte. At the first byte of 0x80 or above it stops and
// lowers the whole original text by code point with utf8proc. For example, "AbC" becomes "abc"
// without leaving the fast path.
std::string lowerText(std::string_view text) {
  std::string out(text);
  bool ascii = true;
  for (char& c : out) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (ascii) return out;
  std::u32string runes = term::ToRunes(text);
  for (char32_t& r : runes) r = static_cast<char32_t>(utf8proc_tolower(static_cast<int32_t>(r)));
  return term::FromRunes(runes);
}

// Trims ASCII whitespace at both ends and then lowercases, so "  Foo " filters as "foo".
std::string filterQuery(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return lowerText(text);
}

// A substring match on the name, the key or any tag. The query is expected to be lowercased
// already, and the empty query matches everything.
bool RowIndex::Entry::matches(std::string_view query) const {
  if (query.empty()) return true;
  if (name.find(query) != std::string::npos) return true;
  if (pub.find(query) != std::string::npos) return true;
  for (const std::string& tag : tags) {
    if (tag.find(query) != std::string::npos) return true;
  }
  return false;
}

// Without an operator the index stays empty. users_ gets one vector per account in the order of
// Accounts, so users(i) lines up with Accounts[i] and with the positions of its users.
RowIndex::RowIndex(const nsc::Store& store) : store_(&store) {
  if (!store.Op) return;
  uniqueKeys_ = !anyKeyShared(*store.Op);
  op_ = entryOf(Node::Of(*store.Op));
  accounts_.reserve(store.Op->Accounts.size());
  users_.reserve(store.Op->Accounts.size());
  for (const nsc::Account& acct : store.Op->Accounts) {
    accounts_.push_back(entryOf(Node::Of(acct)));
    std::vector<Entry>& users = users_.emplace_back();
    users.reserve(acct.Users.size());
    for (const nsc::User& user : acct.Users) users.push_back(entryOf(Node::Of(user)));
  }
}

std::vector<Node> buildRows(const RowIndex& index, const std::map<std::string, bool>& expanded,
                            std::string_view query) {
  std::vector<Node> rows;
  const nsc::Store* store = index.store();
  if (store == nullptr || !store->Op) return rows;
  const nsc::Operator& op = *store->Op;
  rows.push_back(Node::Of(op));
  std::vector<const nsc::User*> listed;
  for (size_t i = 0; i < op.Accounts.size(); ++i) {
    const nsc::Account& acct = op.Accounts[i];
    listed.clear();
    // Without a query, users are listed only under accounts marked open. With one, every matching
    // user is listed whatever the expansion.
    if (query.empty()) {
      auto it = expanded.find(acct.Name);
      if (it != expanded.end() && it->second) {
        for (const nsc::User& user : acct.Users) listed.push_back(&user);
      }
    } else {
      const std::vector<RowIndex::Entry>& users = index.users(i);
      for (size_t u = 0; u < acct.Users.size(); ++u) {
        if (users[u].matches(query)) listed.push_back(&acct.Users[u]);
      }
    }
    // With a query, an account is kept when it matches itself or has a matching user. Without one,
    // every account is listed.
    if (!query.empty() && listed.empty() && !index.accounts()[i].matches(query)) continue;
    rows.push_back(Node::Of(acct));
    for (const nsc::User* user : listed) rows.push_back(Node::Of(*user));
  }
  return rows;
}

// Matches on all three pointers, so only a node from the same store can match. Returns 0 on a
// miss.
int findRow(const std::vector<Node>& rows, const Node& node) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].op == node.op && rows[i].acct == node.acct && rows[i].user == node.user) {
      return static_cast<int>(i);
    }
  }
  return 0;
}

// The pub and the name are joined with no separator, the same joining that compareJoined compares
// without copying.
std::string selectionKey(const Node& row) {
  return row.pub() + row.name();
}

int findSelection(const std::vector<Node>& rows, std::string_view key) {
  int found = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string& pub = rows[i].pub();
    const std::string& name = rows[i].name();
    // The length check skips most rows without reading either text. When several rows match, the
    // last one wins, and the result is 0 when none does.
    if (pub.size() + name.size() != key.size()) continue;
    // The name first: a short one is held in the entity itself, while every
    // key's text lies elsewhere on the heap, and reading 100,000 of those
    // costs more than the rest of a keystroke.
    if (key.compare(pub.size(), name.size(), name) == 0 && key.compare(0, pub.size(), pub) == 0) {
      found = static_cast<int>(i);
    }
  }
  return found;
}

}  // namespace corvane::ui
