#pragma once
// The editable form of a user and the plans that edit, add, delete and rename
// users. Builders are pure: they compare records and never fail.

#include <string>

#include "jwt/claims.h"
#include "nsc/flags.h"
#include "nsc/plan.h"
#include "nsc/store.h"

namespace corvane::nsc {

/// One user as the editors show it; the permissions and limits are embedded.
struct UserSpec : PermLimits {
  std::string Account;  // nsc's -a
  std::string Name;     // nsc's -n
  StringList Tags;
  std::string Expiry;  // as --expiry takes it; empty keeps the current one
  std::string Start;   // as --start takes it; empty keeps the current one
};

/// The permissions and limits of a user without claims: limits -1, nothing else.
PermLimits NoLimits();

/// The record of a user as loaded; null claims give NoLimits and no tags.
UserSpec UserSpecFrom(const std::string& account, const std::string& name,
                      const jwt::UserClaims* claims);

/// The commands that turn the user as loaded into the user as edited; none
/// when nothing differs.
Plan EditUser(const UserSpec& oldSpec, const UserSpec& newSpec);

/// The commands that create the user; key is a user public key to reuse, or
/// empty for a new key pair.
Plan AddUser(const UserSpec& spec, const std::string& key);

/// The one dangerous command that deletes the user.
Plan DeleteUser(const std::string& account, const std::string& name, bool revoke, bool rmCreds,
                bool rmNkey);

/// The key that signed a user, as a rename must sign it again.
struct UserSigner {
  std::string Key;      // one of the account's signing keys; empty: the account's own key
  bool Scoped = false;  // the key has a scope, whose template applies instead of the user's own
  bool Stored = false;  // the keystore holds the key's private part
  bool AccountStored = false;  // the keystore holds the account's own private key
  // nsc's key listing failed before it listed a key read as not stored above:
  // the keystore may hold it after all.
  bool KeysUnknown = false;
};

/// The signer of a user of the store: its issuer when that is one of its
/// account's signing keys, else the account's own key (an empty Key); a key
/// whose state the store does not know (Store::KeyStored) reads as not
/// stored, with KeysUnknown set.
UserSigner SignerOf(const Store& store, const User& user);

/// The user as stored, which a rename puts back when adding it again fails.
struct StoredUser {
  std::string Name;            // its file's name, which nsc's delete goes by
  std::string Token;           // its JWT as loaded
  std::string Path = {};       // its JWT file; empty when unknown
  std::string CredsPath = {};  // its creds file, empty when it has none
  // The keystore holds the user's private key, so nsc can write its creds
  // file again (and writes one when it edits the user): without it a creds
  // file may hold the only copy of the key.
  bool KeyStored = false;
  std::string NscCredsPath = {};  // where nsc writes its creds file; empty when unknown
  bool operator==(const StoredUser&) const = default;
};

/// Whether the user's JWT has the form nsc gives a user of a scoped signing
/// key: signed by a signing key (issuer_account set) and holding no
/// permissions or limits at all, where the scope supplies them. Its absent
/// limits are the scope's, not limits of 0.
bool ScopedForm(const jwt::UserClaims& claims);

/// The stored form of a user of the store.
StoredUser StoredUserOf(const Store& store, const User& user);

/// Ends the edit plan of a user whose current JWT is revoked with a command
/// that revokes it again (RevokeAgain). Should a command after the first
/// fail, that one included (it needs an operator key), the user's JWT and
/// creds file as stored are put back over the edited ones, revoked as before,
/// from a copy the plan writes before its first command (Plan::Copies).
/// A plan without commands is left as it is.
void KeepRevoked(Plan& plan, const std::string& account, const StoredUser& user,
                 const std::string& key);

/// Deletes the user and adds it again under the new name with the same key,
/// signed by the same signing key when the keystore holds it; the claims are
/// the user's decoded claims. When a command after the delete fails, the
/// user comes back as stored: its JWT through `nsc import user` from a copy
/// the plan writes before the delete (Plan::Copies), its creds file written
/// again; an add that failed after it wrote the new JWT has that JWT
/// deleted first. Fails, with nothing to run, when no key in the
/// keystore can sign the new user, or when a scoped signing key that the
/// keystore does not hold signed it: another key would drop the scope's
/// restrictions. A user in the scoped form (ScopedForm) whose signing key the
/// account no longer has is added with no limits stated (nsc's unlimited)
/// by a step marked dangerous, and a note says that it loses the scope and
/// what it may do instead.
Expected<Plan> RenameUser(const std::string& account, const StoredUser& user,
                          const std::string& newName, const jwt::UserClaims& claims,
                          const UserSigner& signer);

}  // namespace corvane::nsc
