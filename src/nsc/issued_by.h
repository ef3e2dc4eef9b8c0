#pragma once
// What a signing key has issued, so that a plan removing it says what stops
// validating (the accounts an operator key signed, the users an account key
// signed), and a plan scoping a plain key which users servers refuse then.

#include <string>
#include <vector>

#include "nsc/plan.h"
#include "nsc/store.h"

namespace corvane::nsc {

/// The names of the current operator's accounts whose JWT the key issued,
/// in the store's order.
std::vector<std::string> AccountsIssuedBy(const Store& store, const std::string& key);

/// The names of the account's users whose JWT the key issued, in order.
std::vector<std::string> UsersIssuedBy(const Account& acct, const std::string& key);

/// Marks dangerous every command of the plan that removes a signing key
/// (--rm-sk of edit account or edit operator) which issued accounts or users
/// of the store, and names them in a note; other commands are left as they are.
void MarkSigningKeyRemovals(Plan& plan, const Store& store);

/// Notes each plain signing key of an account that the plan's edit of it
/// turns into a scoped one (nsc scopes a plain key on any edit signing-key),
/// saying that the users it signed take its template instead of their own
/// permissions and limits, and naming those that hold some of their own,
/// which servers then refuse; marks the first command on that key dangerous
/// when the key signed users. Other commands are left as they are.
void MarkSigningKeyPromotions(Plan& plan, const Store& store);

}  // namespace corvane::nsc
