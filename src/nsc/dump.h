#pragma once
// The non-interactive modes: the whole store as one JSON document (-json) or
// the current operator's accounts and users as a text tree (-tree). Both are
// written from one Dump record, so the two outputs always agree.

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "jwt/claims.h"
#include "nsc/claims.h"
#include "nsc/runner.h"
#include "nsc/store.h"

namespace corvane::nsc {

/// One operator, account or user as the dump shows it. Times are Unix seconds,
/// 0 when the claim is not set; empty texts are left out of the JSON.
struct EntityDump {
  std::string Name;
  std::string Kind;  // "operator", "account" or "user"
  std::string PublicKey;
  std::string Issuer;
  std::string IssuerName;  // set only when the issuer is not the subject
  int64_t IssuedAt = 0;
  int64_t Expires = 0;
  int64_t NotBefore = 0;
  bool Expired = false;
  bool ExpiresSoon = false;
  bool Verified = false;
  std::string Error;
  bool KeyStored = false;
  std::string KeyPath;
  std::string Creds;
  bool Revoked = false;
  std::vector<std::string> Tags;
  std::string JWTPath;
  std::string Claims;  // the token's payload as it was signed; empty without claims

  /// Fills the keys that come from the claims: key, issuer, times, expiry
  /// marks and whether the subject's key is stored.
  void fill(const Store& store, const jwt::Common& claims, Time now, Duration window);
};

/// An account entry: its own keys, then whether it is the system account and
/// its users.
struct AccountDump : EntityDump {
  bool SystemAccount = false;
  std::vector<EntityDump> Users;
};

/// The whole document that -json writes and -tree draws from.
struct Dump {
  std::string StoreDir;
  std::string Operator;        // nsc's current operator, possibly empty
  std::string CurrentAccount;  // left out when empty
  std::vector<std::string> Operators;
  std::string SoonWithin;            // the window in whole days, "30d"
  std::optional<EntityDump> Entity;  // "operator_jwt"; none without an operator
  std::vector<AccountDump> Accounts;
  std::vector<std::string> Warnings;  // left out when empty

  /// The document as JSON text, indented by two spaces, without a final newline.
  std::string JSON() const;
  /// The operator, its accounts and their users, one line each, indented by depth.
  std::string Tree(Time now) const;
};

/// The dump of a store at a given time, with the expiring-soon window.
Dump BuildDump(const Store& store, Time now, Duration window);

/// Loads the store through the runner and writes the JSON document (json on)
/// or the tree to out, load problems to err; returns the exit status (0 or 1).
int dump(const Runner& runner, bool json, std::ostream& out, std::ostream& err);

}  // namespace corvane::nsc
