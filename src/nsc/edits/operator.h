#pragma once
// The editable form of the operator and the plans that act on the operator as
// a whole and on nsc's environment: edit, push, pull, add, init, select and
// delete. Builders are pure; only the delete-operator steps touch files, and
// only when the plan runs.

#include <map>
#include <string>

#include "jwt/claims.h"
#include "nsc/flags.h"
#include "nsc/plan.h"
#include "nsc/store.h"

namespace corvane::nsc {

/// The operator as its editor shows it.
struct OperatorSpec {
  std::string Name;
  std::string AccountServerURL;  // empty for none
  StringList ServiceURLs;
  std::string SystemAccount;  // an account name or public key; empty for none
  bool RequireSigningKeys = false;
  StringList SigningKeys;  // public keys, or "generate" for a new pair
  StringList Tags;
  std::string Expiry;  // as --expiry takes it; empty keeps the current one
  std::string Start;   // as --start takes it; empty keeps the current one
  bool operator==(const OperatorSpec&) const = default;
};

/// The record of the operator as loaded; a non-empty systemAccount replaces
/// the claims' system account.
OperatorSpec OperatorSpecFrom(const std::string& name, const jwt::OperatorClaims* claims,
                              const std::string& systemAccount);

/// One "apply the changes" command, or none when nothing changed; a cleared
/// system account only gets a note.
Plan EditOperator(const OperatorSpec& oldSpec, const OperatorSpec& newSpec);

/// Sends account JWTs to the account server: all, the named one, or nsc's default.
Plan Push(const std::string& account, bool all, bool force);
/// Fetches account JWTs from the account server.
Plan Pull(const std::string& account, bool all, bool overwriteNewer);
/// The operator (null: none) has an account server URL to push to and pull from.
bool HasAccountServer(const Operator* op);
/// The account server URL names NATS servers (nats://, tls://, ws://, wss://,
/// in any letter case), whose resolver gives nsc only all accounts at once.
bool ResolverURL(const std::string& url);

/// Creates an operator, or imports one from a URL or file (then only the name
/// goes with it and a note says what was not applied).
Plan AddOperator(const std::string& name, bool generateSigningKey, bool systemAccount,
                 const std::string& importFrom, const std::string& expiry);

/// A new environment: operator, system account, account and user; a given
/// account server URL is set on the new operator afterwards.
Plan Init(const std::string& name, const std::string& dir, const std::string& accountServerURL);

/// Makes the operator nsc's current one.
Plan SelectOperator(const std::string& name);
/// Makes the account nsc's current one.
Plan SelectAccount(const std::string& name);

/// Removes the store's current operator directory and, when asked, its creds
/// directory and stored keys, as in-process steps. Every path is checked to
/// lie inside its directory when the step runs; nothing outside is removed.
/// A key that a JWT of another operator in the store still uses stays, and a
/// note names it (who uses which key is known from the load). Its checks
/// refuse it, when it is confirmed, if the operator has accounts or users on
/// disk the store did not show, or a JWT written since the load uses a key
/// it removes.
Plan DeleteOperator(const Store& store, bool rmCreds, bool rmKeys);

/// The stored private keys that deleting the current operator with its keys
/// removes, and the ones it keeps because another operator's JWT uses them,
/// as the load found them.
struct OperatorKeys {
  // The key paths nsc lists name no one keystore: no key is removed.
  bool Disagree = false;
  std::vector<std::string> Paths;              // the key files removed, sorted
  std::vector<std::string> Kept;               // each "<short key> of <name> (used by <who>)"
  std::map<std::string, std::string> Removed;  // the keys of Paths: "<short key> of <name>"
};
OperatorKeys OperatorKeysOf(const Store& store);

/// Says that the keystore lies outside the store's directory, where other
/// stores may share it and their use of a key is not seen; empty when it
/// lies inside or is not known.
std::string SharedKeystoreNote(const Store& store);

}  // namespace corvane::nsc
