#pragma once
// Deleting a user's or an account's private keys without taking one that
// another JWT of the store still uses: nsc's --rm-nkey removes every key of
// what it deletes, whoever else holds the same key. Who uses a key is known
// from the load; when the delete is confirmed, the JWTs written since are
// read for the keys it removes.

#include "nsc/plan.h"
#include "nsc/store.h"

namespace corvane::nsc {

/// When the plan's `delete user` removes the user's key (--rm-nkey) and
/// another JWT of the store uses that key, drops --rm-nkey and notes who
/// keeps it; otherwise adds a check (KeysUnusedSinceCheck) that no JWT
/// written since the load uses it.
void KeepSharedKeys(Plan& plan, const Store& store, const User& user);

/// When the plan's `delete account` removes its keys (--rm-nkey: the
/// account's, its signing keys' and its users') and another JWT of the store
/// uses one of them, drops --rm-nkey, removes the others in a step of its
/// own right after the delete, and notes the ones kept and who uses them.
/// Adds a check that no JWT written since the load uses a key it removes.
void KeepSharedKeys(Plan& plan, const Store& store, const Account& acct);

/// When the plan revokes the user's public key (`delete user --revoke`, or
/// `revocations add-user -u KEY`) or takes that revocation back
/// (`revocations delete-user -u KEY`), notes the other users of its account
/// that share the key: the revocation is of the key, so it is theirs too.
void NoteSharedRevocation(Plan& plan, const Store& store, const User& user);

}  // namespace corvane::nsc
