#pragma once
// What the tables of one account share: the table's frame for the account,
// and the words their cells use.

#include <memory>
#include <string>
#include <vector>

#include "nsc/store.h"
#include "ui/tables/table.h"

namespace corvane::ui {

/// A table of the kind for the account, which lives in store; rows to come.
Table accountTable(tableKind kind, const nsc::Account& acct,
                   std::shared_ptr<const nsc::Store> store);

/// "stream", "service", or "unknown" for any other export or import type.
std::string typeWord(const std::string& type);

/// The parts joined by ", ", empty ones left out.
std::string joinParts(const std::vector<std::string>& parts);

/// The other accounts of the account's operator whose JWT decoded, in the
/// operator's order.
std::vector<const nsc::Account*> otherAccounts(const nsc::Store& store, const std::string& name);

}  // namespace corvane::ui
