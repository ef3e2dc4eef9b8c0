#pragma once
// JSON payloads into typed claims, shared by Parse* and the decoder so that a
// token's payload is parsed only once.

#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "jwt/claims.h"
#include "jwt/json_text.h"

namespace corvane::jwt {

/// The claims of a parsed payload; fails when it is not an object or a known
/// key holds a value of the wrong type.
Expected<OperatorClaims> OperatorFromJson(const nlohmann::json& payload);
Expected<AccountClaims> AccountFromJson(const nlohmann::json& payload);
Expected<UserClaims> UserFromJson(const nlohmann::json& payload);

}  // namespace corvane::jwt
