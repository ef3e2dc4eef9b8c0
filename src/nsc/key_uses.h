#pragma once
// Which keys the store's JWTs still use, so that deleting an operator's, an
// account's or a user's keys never takes a key that another JWT names.

#include <map>
#include <string>

#include "nsc/store.h"

namespace corvane::nsc {

/// By public key, the first entity that uses it ("user carol of account B of
/// operator op2").
using KeyUses = std::map<std::string, std::string>;

/// The keys that the JWTs of the store's operators other than the current one
/// name as subject, issuer, signing key or callout encryption key. Their
/// claims are read without checking signatures; a file that holds no readable
/// claims is skipped. Reads the files each time it is called.
KeyUses KeysOfOtherOperators(const Store& store);

/// The keys that every JWT of the store but the ones a delete removes names,
/// read as KeysOfOtherOperators reads them: the current operator's JWTs as
/// loaded except acct with all its users (when not null) and user (when not
/// null), and the other operators' from their files. A use in the current
/// operator reads "user carol of account B".
KeyUses KeysOutside(const Store& store, const Account* acct, const User* user);

}  // namespace corvane::nsc
