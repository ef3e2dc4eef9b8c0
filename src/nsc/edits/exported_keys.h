#pragma once
// Which keys a key export writes, worked out as nsc picks them: its choices
// reach further than their labels (a user limit keeps the operator's and the
// account's keys; account keys bring the account's curve key), so the
// preview counts them by kind.

#include <optional>
#include <set>
#include <string>

#include "nsc/plan.h"
#include "nsc/store.h"

namespace corvane::nsc {

/// The public keys that the plan's export keys commands write as .nk files:
/// those nsc picks from the store (and, with --not-referenced, from the .nk
/// files under keystoreRoot) whose seed it finds at its place in the
/// keystore, as the store's key listing tells (Store::KeyStored) or, for a
/// key no one references, as its file lies. None when nsc would fail instead
/// (an account or a user it is told of that is not there, a JWT it cannot
/// read), when the keystore root is unknown, or when the listing cannot tell
/// of a key. Reads no key file.
std::optional<std::set<std::string>> ExportedKeys(const Store& store,
                                                  const std::string& keystoreRoot,
                                                  const Plan& plan);

/// "1 operator key, 2 account keys and 1 user key": the keys counted by the
/// kind their first letter gives (operator, account, user, curve), in that
/// order; "no key" for none.
std::string KeyCount(const std::set<std::string>& keys);

/// Puts first among the plan's notes how many keys of each kind it writes
/// ("the export writes 4 keys: 2 operator keys, …"), and, when it removes
/// them (--remove), how many of each leave the keystore ("it removes from
/// the keystore the same 4 keys: …"); nothing when ExportedKeys cannot tell.
void NoteExportedKeys(Plan& plan, const Store& store, const std::string& keystoreRoot);

}  // namespace corvane::nsc
