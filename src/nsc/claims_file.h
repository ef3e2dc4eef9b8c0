#pragma once
// The claims of a JWT file read without checking its signature: for the
// checks that only need to know whom a file on disk names, whoever signed it.

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/strings.h"
#include "jwt/decode.h"
#include "nsc/fileio.h"

namespace corvane::nsc {

/// The claims parse reads from the JWT in the file at path (jwt::ParseUser,
/// jwt::ParseAccount, jwt::ParseOperator); none when the file cannot be read
/// or holds no such claims.
template <typename Claims>
std::optional<Claims> ClaimsInFile(const std::string& path,
                                   Expected<Claims> (*parse)(std::string_view)) {
  auto content = ReadFile(path);
  if (!content) return std::nullopt;
  auto body = jwt::Payload(base::TrimSpace(*content));
  if (!body) return std::nullopt;
  auto claims = parse(*body);
  if (!claims) return std::nullopt;
  return std::move(*claims);
}

}  // namespace corvane::nsc
