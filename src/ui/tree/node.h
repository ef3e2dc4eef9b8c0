#pragma once
// One row of the operator tree: its kind and the entity it stands for. Rows
// point into the Store that was current when they were built.

#include <optional>
#include <string>

#include "base/error.h"
#include "jwt/claims.h"
#include "nsc/store.h"

namespace corvane::ui {

struct Node {
  nsc::Kind kind = nsc::KindOperator;
  const nsc::Operator* op = nullptr;   // set on the operator row only
  const nsc::Account* acct = nullptr;  // set on an account row only
  const nsc::User* user = nullptr;     // set on a user row only

  /// No row: kind operator and nothing set.
  bool empty() const { return op == nullptr && acct == nullptr && user == nullptr; }
  /// The entity's name; "" for the empty node.
  std::string name() const;
  /// The common part of the decoded claims; null without claims.
  const jwt::Common* claims() const;
  /// The claims' subject (public key); "" without claims.
  std::string pub() const;
  /// The entity's load or verification error.
  std::optional<Error> err() const;
  bool verified() const;
  /// The account of an account row, the parent account of a user row, else null.
  const nsc::Account* account() const;
};

}  // namespace corvane::ui
