#pragma once
// Which keys the store's other operators still use, so that deleting one
// operator's keys never takes a key that another operator's JWT names.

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

}  // namespace corvane::nsc
