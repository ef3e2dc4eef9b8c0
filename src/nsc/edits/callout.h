#pragma once
// The editable form of an account's authorization callout, its one check and
// the plan that enables, changes or disables it.

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "jwt/claims.h"
#include "nsc/plan.h"

namespace corvane::nsc {

/// An account's authorization callout as its editor shows it.
struct AuthCalloutSpec {
  std::string Account;
  bool Enabled = false;                      // as loaded: some auth user is named
  std::vector<std::string> AuthUsers;        // user keys that bypass the callout
  std::vector<std::string> AllowedAccounts;  // account keys, or the single "*"
  std::string Curve;                         // X key; empty for none; "generate" for a new one
  bool operator==(const AuthCalloutSpec&) const = default;
};

/// The record of the account's callout; absent claims give a disabled one.
AuthCalloutSpec AuthCalloutSpecFrom(const std::string& account, const jwt::AccountClaims* claims);

/// The error an enabled callout without auth users, or with "*" beside named
/// accounts, gives; none otherwise.
std::optional<Error> ValidateAuthCallout(const AuthCalloutSpec& spec);

/// One command that disables the callout, or one with every change; empty
/// when nothing differs.
Plan EditAuthCallout(const AuthCalloutSpec& oldSpec, const AuthCalloutSpec& newSpec);

}  // namespace corvane::nsc
