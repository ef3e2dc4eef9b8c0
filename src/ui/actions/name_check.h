#pragma once
// The check every dialog applies to a new name (account, user, operator, the
// environment of nsc init, a nats CLI context), and for a new account or
// user also against the names the store and the disk already hold.

#include <optional>
#include <string>

#include "nsc/store.h"
#include "ui/forms/form.h"

namespace corvane::ui {

/// Why the text cannot be a name nsc would take as exactly that one entity, or
/// none when it can: blank, "." or "..", inner blanks or slashes, control
/// characters, or a leading "-" (nsc would read it as a flag).
std::optional<std::string> validName(const std::string& text);

/// validName for an operator, account or user that nsc adds: "*" is refused
/// too, since nsc's add commands and init make up a random name for it.
std::optional<std::string> validNewName(const std::string& text);

/// The check of a new account name in op (renamed: the account being
/// renamed, which keeps its own name): validNewName (validName for a
/// rename, which nsc takes as it is), then none of op's other
/// accounts in any letter case ("account %q already exists"), as nsc's add
/// account compares (Go's lower case, letters beyond ASCII included), and
/// no entry of that name in op's accounts directory, a dangling link
/// included, which nsc would write into or through. The disk is looked at
/// each time the check runs.
Validator accountNameCheck(const nsc::Operator& op, const nsc::Account* renamed = nullptr);

/// The check of a new user name in acct: validNewName (a renamed user is
/// added again under it), then none of acct's
/// other users ("user %q already exists in %s"; in any letter case when
/// foldCase, else exactly, as nsc's add user compares), and no entry
/// users/<name>.jwt in acct's directory, a dangling link included.
Validator userNameCheck(const nsc::Account& acct, const nsc::User* renamed = nullptr,
                        bool foldCase = false);

}  // namespace corvane::ui
