#pragma once
// Whether a JWT whose signature checks out was issued by a key its parent
// trusts, as nsc validate and the server judge it: a good signature by any
// other key is still a JWT nobody accepts.

#include <optional>
#include <string>

#include "base/error.h"
#include "jwt/claims.h"

namespace corvane::nsc {

/// Whether the key is one of the operator's signing keys.
bool OperatorSigningKey(const jwt::OperatorClaims& op, const std::string& key);

/// Why the operator is not trusted: issued by neither its own key nor one of
/// its signing keys; none when it is.
std::optional<Error> UntrustedOperator(const jwt::OperatorClaims& op);

/// Why the account is not trusted by its operator (null: the operator's
/// claims are unknown): issued by neither the operator nor one of its signing
/// keys, or by the operator's own key while it requires signing keys.
std::optional<Error> UntrustedAccount(const jwt::AccountClaims& acct,
                                      const jwt::OperatorClaims* op);

/// Why the user is not trusted by its account (null: the account's claims
/// are unknown): issued by neither the account nor one of its signing keys
/// naming it as issuer account, or by the account's own key while the
/// operator (null: unknown, not strict) requires signing keys.
std::optional<Error> UntrustedUser(const jwt::UserClaims& user, const jwt::AccountClaims* acct,
                                   const jwt::OperatorClaims* op);

}  // namespace corvane::nsc
