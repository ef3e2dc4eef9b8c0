// The issuer rules of nsc validate (the published library's DidSign): checked
// with one look-up in the parent's signing keys, so loading stays linear.

#include "nsc/trust.h"

#include <algorithm>

#include "nsc/claims.h"

namespace corvane::nsc {
// Searches the operator's signing keys in order; the account checks below use contains on the
// account's keys instead.
bool OperatorSigningKey(const jwt::OperatorClaims& op, const std::string& key) {
  return std::find(op.SigningKeys.begin(), op.SigningKeys.end(), key) != op.SigningKeys.end();
}

namespace {

// rest completes the sentence "which is neither …", and the issuer is shortened by ShortKey.
Error issuedBy(const std::string& issuer, const std::string& rest) {
  return Error("issued by " + ShortKey(issuer) + ", which is neither " + rest);
}

}  // namespace

std::optional<Error> UntrustedOperator(const jwt::OperatorClaims& op) {
  const std::string& issuer = op.Claims.Issuer;
  // An operator may sign itself or be signed by one of its own signing keys; strict signing-key
  // usage plays no part here.
  if (issuer == op.Claims.Subject || OperatorSigningKey(op, issuer)) return std::nullopt;
  return issuedBy(issuer, "the operator nor one of its signing keys");
}

std::optional<Error> UntrustedAccount(const jwt::AccountClaims& acct,
                                      const jwt::OperatorClaims* op) {
  if (op == nullptr) {
    return Error("its operator's JWT could not be read, so its issuer cannot be checked");
  }
  const std::string& issuer = acct.Claims.Issuer;
  // A signing key is accepted before the own-key case, so strict mode only refuses the operator's
  // own key.
  if (OperatorSigningKey(*op, issuer)) return std::nullopt;
  if (issuer == op->Claims.Subject) {
    if (!op->StrictSigningKeyUsage) return std::nullopt;
    return Error("issued by the operator's own key, but the operator requires signing keys");
  }
  return issuedBy(issuer, "its operator nor one of the operator's signing keys");
}

std::optional<Error> UntrustedUser(const jwt::UserClaims& user, const jwt::AccountClaims* acct,
                                   const jwt::OperatorClaims* op) {
  if (acct == nullptr) {
    return Error("its account's JWT could not be read, so its issuer cannot be checked");
  }
  const std::string& issuer = user.Claims.Issuer;
  const std::string& account = acct->Claims.Subject;
  if (issuer == account) {
    // When the operator is unknown, the account's own key is accepted, as if the operator were not
    // strict.
    if (op == nullptr || !op->StrictSigningKeyUsage) return std::nullopt;
    return Error("issued by its account's own key, but the operator requires signing keys");
  }
  if (acct->SigningKeys.contains(issuer)) {
    // A user signed by an account signing key must also name that account as its issuer account;
    // an empty IssuerAccount is refused.
    if (user.IssuerAccount == account) return std::nullopt;
    return Error(
        "issued by one of its account's signing keys without naming the account as "
        "its issuer account");
  }
  return issuedBy(issuer, "its account nor one of the account's signing keys");
}

}  // namespace corvane::nsc
