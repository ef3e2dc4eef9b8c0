#pragma once
// The editable form of an account and the plans that edit, add, delete and
// rename accounts. Builders are pure: they compare records and never fail.

#include <cstdint>
#include <string>
#include <vector>

#include "jwt/claims.h"
#include "nsc/flags.h"
#include "nsc/plan.h"

namespace corvane::nsc {

/// One account as the editors show it; its default permissions are embedded.
struct AccountSpec : Perms {
  std::string Name;
  std::string Description;
  std::string InfoURL;
  StringList Tags;
  int64_t Conns = -1;  // -1 unlimited, like every limit below
  int64_t LeafConns = -1;
  int64_t Data = -1;
  int64_t Payload = -1;
  int64_t Subs = -1;
  int64_t Imports = -1;
  int64_t Exports = -1;
  bool WildcardExports = true;
  bool DisallowBearer = false;
  JSSpec JS;                 // the global JetStream limits
  std::vector<int> Tiers;    // replication factors of tiered limits, ascending; read-only here
  StringList SigningKeys;    // sorted
  std::string TraceSubject;  // empty for no tracing
  int TraceSampling = 0;     // percent, 0 for none
  std::string Expiry;        // as --expiry takes it; empty keeps the current one
  std::string Start;         // as --start takes it; empty keeps the current one
};

/// The record of an account as loaded; null claims give the defaults.
AccountSpec AccountSpecFrom(const std::string& name, const jwt::AccountClaims* claims);

/// The commands that turn the account as loaded into the account as edited;
/// none when nothing differs.
Plan EditAccount(const AccountSpec& oldSpec, const AccountSpec& newSpec);

/// The commands that create the account; key is an account public key to
/// reuse, or empty for a new one.
Plan AddAccount(const AccountSpec& spec, const std::string& key);

/// The dangerous command that deletes the account and its users. nsc revokes
/// them only in the JWT it deletes: with revoke and an account server
/// (accountServer) the plan first revokes every user issued before now and
/// pushes the account, and when the push fails the revocation goes again
/// (one of every user at allRevokedAt, Unix seconds, 0 for none, comes
/// back); an expired account, which nsc does not push, and an account
/// without a server get a note instead.
Plan DeleteAccount(const std::string& name, bool revoke, bool rmCreds, bool rmNkey, bool force,
                   bool accountServer = false, bool expired = false, int64_t allRevokedAt = 0);

/// Renames the account in place (same key); selectNew also makes the new name
/// nsc's current account.
Plan RenameAccount(const std::string& oldName, const std::string& newName, bool selectNew);

}  // namespace corvane::nsc
