#pragma once
// Plans that revoke users of an account (by name or key) and importing
// accounts' activations of an export, and that take such revocations back.

#include <string>

#include "nsc/plan.h"

namespace corvane::nsc {

/// The command that revokes every credential of the key (or of every user,
/// for "*") in the account issued before now.
ArgList RevokeKeyArgs(const std::string& account, const std::string& key);
/// Revokes every credential of the user issued before now: by its public key
/// when known (one user for sure, and nsc need not read every user to find
/// it), else by its name.
Plan RevokeUser(const std::string& account, const std::string& user, const std::string& key);
/// Revokes every credential of the user key issued before now.
Plan RevokeKey(const std::string& account, const std::string& key);
/// Ends a plan that reissues the JWT of a user whose current one is revoked
/// with a command that revokes the user's key again, and a note: the new JWT
/// is newer than the revocation, which servers would then no longer apply to
/// it. A plan without commands is left as it is.
void RevokeAgain(Plan& plan, const std::string& account, const std::string& key);
/// Removes the revocation of the user key.
Plan UnrevokeKey(const std::string& account, const std::string& key);
/// Revokes the importing account's activations of the export.
Plan RevokeActivation(const std::string& account, const std::string& subject,
                      const std::string& target, bool service);
/// Removes the revocation of the importing account's activations.
Plan UnrevokeActivation(const std::string& account, const std::string& subject,
                        const std::string& target, bool service);

}  // namespace corvane::nsc
