#pragma once
// One row of the operator tree: its kind and the operator, account or user it
// stands for. Rows point into the store that was current when they were built
// and are rebuilt after every load; the empty node stands for no row.

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "jwt/claims.h"
#include "nsc/store.h"

namespace corvane::ui {

struct Node {
  nsc::Kind kind = nsc::KindOperator;
  const nsc::Operator* op = nullptr;   // set on the operator row only
  const nsc::Account* acct = nullptr;  // set on an account row only
  const nsc::User* user = nullptr;     // set on a user row only

  /// Whether the node stands for no row (kind operator with nothing set).
  bool empty() const { return op == nullptr && acct == nullptr && user == nullptr; }
  /// The entity's name; empty for the empty node.
  const std::string& name() const;
  /// The common part of the decoded claims, or null without claims.
  const jwt::Common* claims() const;
  /// The claims' subject, or the empty text without claims.
  const std::string& pub() const;
  /// The load or verification error, or null.
  const Error* err() const;
  bool verified() const;
  /// Its signature checks out, but its parent does not trust the key that made it.
  bool untrusted() const;
  /// The account of an account row, the parent of a user row, null otherwise.
  const nsc::Account* account() const;
  /// A user whose current JWT its account's revocations refuse (nsc::RevokedBy).
  bool revoked() const;
  /// The name inside an account's or user's JWT when nsc would write the
  /// entity under it instead of its own; none otherwise.
  std::optional<std::string> misnamedAs() const;
  /// The warning about that name, or empty.
  std::string misnamedWarning() const;
  /// What the entity's JWT file links to when it is a symbolic link; empty otherwise.
  const std::string& linkTarget() const;
  /// The operator's or account's own directory that is a symbolic link (its
  /// directory, or its accounts or users directory); empty for a user or none.
  const nsc::SymLink& linkedDir() const;
  /// What linkedDir is to the entity ("directory", "users directory" ...).
  std::string linkedDirName() const;
  /// The warning about the link the entity's JWT file is reached through
  /// when that is not its own linkedDir (told by linkedDirWarning); empty
  /// when there is none.
  std::string jwtLinkWarning() const;
  /// The warning about linkedDir; empty when there is none.
  std::string linkedDirWarning() const;
  /// The tags of the entity's claims; empty without claims.
  const std::vector<std::string>& tags() const;

  static Node Of(const nsc::Operator& op) { return {nsc::KindOperator, &op, nullptr, nullptr}; }
  static Node Of(const nsc::Account& acct) { return {nsc::KindAccount, nullptr, &acct, nullptr}; }
  static Node Of(const nsc::User& user) { return {nsc::KindUser, nullptr, nullptr, &user}; }
};

}  // namespace corvane::ui
