#pragma once
// Which key signs the users nsc adds or edits when the session gives -K
// (KeyFlag::SignerFor), and what that does to each of them: a role the
// account lacks signs with the account's own key, with no scope at all.

#include <optional>

#include "base/error.h"
#include "nsc/key_flag.h"
#include "nsc/plan.h"
#include "nsc/store.h"

namespace corvane::nsc {

/// Why the plan must not run under keyFlag: the first command (restore and
/// undo steps too) that adds or edits a user of an account, that nsc signs
/// with -K, where keyFlag is no role of that account whose key the keystore
/// holds, nor a key, a seed or a file, so that nsc would sign the user with
/// the account's own key and no scope, and where that changes the user's
/// signer: a new user, or one (edited, or added again by the plan that
/// deletes it, as a rename does) that the account's own key did not sign as
/// loaded. The message names the user and the accounts that have the role.
/// None otherwise.
std::optional<Error> RoleMissing(const Store& store, const Plan& plan, const KeyFlag& keyFlag);

/// Adds a note for each user of the store that a command signs again with -K
/// (edit user, or add user with the key of a user that the plan deletes, as
/// a rename does) when that changes which key signs it, naming the user as
/// the command writes it (a renamed one by its new and its old name) and
/// the old and the new signer by scope: a role, the account's own key or a
/// plain signing key.
void NoteNewSigners(Plan& plan, const Store& store, const KeyFlag& keyFlag);

}  // namespace corvane::nsc
