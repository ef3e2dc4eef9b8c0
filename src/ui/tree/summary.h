#pragma once
// The one-line texts made from an entity's claims: the Details column of a tree
// row, the selection line under the table, and the short and full texts of a
// permission set. Pure; a part whose condition does not hold is left out.

#include <cstdint>
#include <functional>
#include <string>

#include "jwt/claims.h"
#include "nsc/claims.h"
#include "nsc/store.h"
#include "ui/tree/node.h"

namespace corvane::ui {

/// The instant of a Unix time in seconds; the zero time for 0.
nsc::Time time0(int64_t seconds);

/// Whether any of the four subject lists (publish or subscribe, allow or deny)
/// holds a subject; a response permission alone does not count.
bool hasPermLists(const jwt::Permissions& perms);

/// "pub %d", "sub %d", "deny %d", "resp", each when it applies, joined by a blank.
std::string permSummary(const jwt::Permissions& perms);

/// "pub …", "pub-deny …", "sub …", "sub-deny …" with the subjects joined by ",",
/// then "resp %d/%s", each when it applies, joined by two blanks.
std::string permText(const jwt::Permissions& perms);

/// The scope a user's claims give way to: its issuer is a signing key of its
/// account with a scope, whose template then applies in place of the user's
/// own permissions and limits (as nsc and the server apply it); null otherwise.
const jwt::UserScope* userScope(const nsc::User& user);

/// "scope <role>", or "scope <short key>" for a scope without a role.
std::string scopeName(const jwt::UserScope& scope);

/// The Details text of a tree row: counts and flags joined by ", ", as
/// Printable shows it.
std::string summary(const nsc::Store& store, const Node& row);

/// The display name of a key, as Store::NameOf gives it.
using KeyNamer = std::function<std::string(const std::string&)>;

/// The selection line of a row: dates, issuer and permissions joined by " · ",
/// as Printable shows it; the issuer is named by nameOf (Store::NameOf when
/// none is given).
std::string selectionLine(const nsc::Store& store, const Node& row, const KeyNamer& nameOf = {});

}  // namespace corvane::ui
