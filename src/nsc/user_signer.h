#pragma once
// Which key signs the users nsc adds or edits when the session gives -K.
// For a JWT that an account issues, nsc v2.15.0 reads -K first as the role of
// one of that account's scoped signing keys whose private key the keystore
// holds, then as a public key, a seed or a key file; when it is none of
// these, nsc takes the account's own key without a word, so a role the
// account lacks signs its user with no scope at all.

#include <optional>
#include <string>

#include "nsc/plan.h"
#include "nsc/store.h"

namespace corvane::nsc {

/// What nsc signs a JWT that an account issues with under a -K value.
struct FlagSigner {
  std::string Key;        // its public key; empty when it cannot be told
  bool Role = false;      // the value named a role of the account's signing keys
  bool Fallback = false;  // no role of the account, key, seed or file: the account's own key
};

/// How nsc resolves keyFlag (not empty) for a JWT that acct issues. A file is
/// looked for relative to the working directory, as nsc does.
FlagSigner SignerUnder(const Store& store, const Account& acct, const std::string& keyFlag);

/// Why the plan must not run under keyFlag: the first command (restore and
/// undo steps too) that adds or edits a user of an account and that nsc signs
/// with -K, where keyFlag is no role of that account whose key the keystore
/// holds, nor a key, a seed or a file, so that nsc would sign the user with
/// the account's own key and no scope. The message names the user and the
/// accounts that have the role. None otherwise.
std::optional<Error> RoleMissing(const Store& store, const Plan& plan, const std::string& keyFlag);

/// Adds a note for each user of the store that a command signs again with -K
/// (edit user, or add user with the user's own key, as a rename does) when
/// that changes which key signs it, naming the old and the new signer by
/// scope: a role, the account's own key or a plain signing key.
void NoteNewSigners(Plan& plan, const Store& store, const std::string& keyFlag);

}  // namespace corvane::nsc
