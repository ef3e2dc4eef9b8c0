#pragma once
// The editable form of an account's signing key with its scope, and the plan
// that scopes, edits or generates it.

#include <optional>
#include <string>

#include "jwt/claims.h"
#include "nsc/flags.h"
#include "nsc/plan.h"

namespace corvane::nsc {

/// One signing key of an account and its scope's template.
struct SigningKeySpec : PermLimits {
  std::string Account;
  std::string Key;          // public key; "generate" asks nsc for a new pair
  std::string Role;         // empty for a plain (unscoped) key
  std::string Description;  // the scope's description
};

/// The record of the key: a plain key without a scope (limits -1), otherwise
/// the scope's role, description and template as stored.
SigningKeySpec SigningKeySpecFrom(const std::string& account, const std::string& key,
                                  const std::optional<jwt::UserScope>& scope);

/// The commands that turn the key as loaded into the key as edited; empty
/// when nothing differs (unless a key is to be generated).
Plan EditSigningKey(const SigningKeySpec& oldSpec, const SigningKeySpec& newSpec);

}  // namespace corvane::nsc
