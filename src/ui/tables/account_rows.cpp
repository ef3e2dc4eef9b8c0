/*
 * Helpers shared by the per-account tables: a table frame bound to one account and its store, and
 * small word helpers for cells.
 */
#include "ui/tables/account_rows.h"

namespace corvane::ui {

Table accountTable(tableKind kind, const nsc::Account& acct,
                   std::shared_ptr<const nsc::Store> store) {
  Table t;
  t.kind = kind;
  // Keeps a pointer, not a copy, so the account must outlive the table.
  t.acct = &acct;
  t.store = std::move(store);
  return t;
}

std::string typeWord(const std::string& type) {
  if (type == "stream" || type == "service") return type;
  return "unknown";
}

std::string joinParts(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) out += ", ";
    out += part;
  }
  return out;
}

std::vector<const nsc::Account*> otherAccounts(const nsc::Store& store, const std::string& name) {
  std::vector<const nsc::Account*> out;
  if (!store.Op) return out;
  for (const nsc::Account& a : store.Op->Accounts) {
    // Accounts with undecoded claims are skipped, so callers may dereference a->Claims.
    if (a.Name != name && a.Claims) out.push_back(&a);
  }
  return out;
}

}  // namespace corvane::ui
