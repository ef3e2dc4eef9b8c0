#pragma once
// Deleting a user's or an account's private keys without taking one that
// another JWT of the store still uses: nsc's --rm-nkey removes every key of
// what it deletes, whoever else holds the same key.

#include "nsc/plan.h"
#include "nsc/store.h"

namespace corvane::nsc {

/// When the plan's `delete user` removes the user's key (--rm-nkey) and
/// another JWT of the store uses that key, drops --rm-nkey and notes who
/// keeps it. Reads the other operators' JWTs.
void KeepSharedKeys(Plan& plan, const Store& store, const User& user);

/// When the plan's `delete account` removes its keys (--rm-nkey: the
/// account's, its signing keys' and its users') and another JWT of the store
/// uses one of them, drops --rm-nkey, removes the others in a step of its
/// own right after the delete, and notes the ones kept and who uses them.
void KeepSharedKeys(Plan& plan, const Store& store, const Account& acct);

}  // namespace corvane::nsc
