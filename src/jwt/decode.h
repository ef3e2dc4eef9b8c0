#pragma once
// Decoding NATS JWT v2 tokens: the header, the claim type and the issuer's
// Ed25519 signature are checked; a failure is always a value, whatever the bytes.

#include <string>
#include <string_view>

#include "base/error.h"
#include "jwt/claims.h"

namespace corvane::jwt {

/// The decoded middle part of a token; fails with "not a JWT (%d parts)" unless
/// the token has exactly three dot-separated parts, with the base64 error, or
/// with "token too large" past the size the decoder accepts.
Expected<std::string> Payload(std::string_view token);

/// The claims of a JSON payload read without any check; fails on JSON that is
/// not an object or holds a value of the wrong type for a known key.
Expected<OperatorClaims> ParseOperator(std::string_view json);
Expected<AccountClaims> ParseAccount(std::string_view json);
Expected<UserClaims> ParseUser(std::string_view json);

/// The claims of a token whose header, claim type and signature all check out;
/// fails with the first check that does not hold.
Expected<OperatorClaims> DecodeOperator(std::string_view token);
Expected<AccountClaims> DecodeAccount(std::string_view token);
Expected<UserClaims> DecodeUser(std::string_view token);

}  // namespace corvane::jwt
