#pragma once
// Plans that revoke users of an account (by name or key) and importing
// accounts' activations of an export, and that take such revocations back.

#include <string>

#include "nsc/plan.h"

namespace corvane::nsc {

/// Revokes every credential of the named user issued before now.
Plan RevokeUser(const std::string& account, const std::string& user);
/// Revokes every credential of the user key issued before now.
Plan RevokeKey(const std::string& account, const std::string& key);
/// Removes the revocation of the user key.
Plan UnrevokeKey(const std::string& account, const std::string& key);
/// Revokes the importing account's activations of the export.
Plan RevokeActivation(const std::string& account, const std::string& subject,
                      const std::string& target, bool service);
/// Removes the revocation of the importing account's activations.
Plan UnrevokeActivation(const std::string& account, const std::string& subject,
                        const std::string& target, bool service);

}  // namespace corvane::nsc
