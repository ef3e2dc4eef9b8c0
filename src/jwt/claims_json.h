#pragma once
// JSON payloads into typed claims, shared by Parse* and the decoder so that a
// token's payload is parsed only once.

#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "jwt/claims.h"

namespace corvane::jwt {

/// The JSON value of a text; fails with the parser's message (invalid UTF-8 included).
Expected<nlohmann::json> ParseJson(std::string_view text);

/// The claims of a parsed payload; fails when it is not an object or a known
/// key holds a value of the wrong type.
Expected<OperatorClaims> OperatorFromJson(const nlohmann::json& payload);
Expected<AccountClaims> AccountFromJson(const nlohmann::json& payload);
Expected<UserClaims> UserFromJson(const nlohmann::json& payload);

}  // namespace corvane::jwt
