// Decoding that keeps what it can: a JWT that fails its checks still shows
// its claims, marked unverified, so the entity stays visible and explainable.

#include "jwt/decode.h"
#include "nsc/store.h"

namespace corvane::nsc {
namespace {

// Tries the full check first. When that fails, it parses the payload unchecked, so claims may be
// present with verified false and err set to the check's error. When even the payload cannot be
// extracted, claims stay empty and err is the payload's error.
template <typename Claims, typename DecodeFn, typename ParseFn>
Decoded<Claims> keepWhatYouCan(const std::string& token, DecodeFn decode, ParseFn parse) {
  Decoded<Claims> out;
  auto checked = decode(token);
  if (checked) {
    out.claims = std::move(*checked);
    out.verified = true;
    return out;
  }
  // Kept before the fallback, because the error reported is the check's, not the parse's.
  Error decodeErr = checked.error();
  auto body = jwt::Payload(token);
  if (!body) {
    out.err = body.error();
    return out;
  }
  auto unchecked = parse(*body);
  // A failed unchecked parse leaves claims empty but still reports the check's error.
  if (unchecked) out.claims = std::move(*unchecked);
  out.err = std::move(decodeErr);
  return out;
}

}  // namespace

// Each decoder pairs the checked decode with the unchecked parse of the same claims type.
Decoded<jwt::OperatorClaims> DecodeOperator(const std::string& token) {
  return keepWhatYouCan<jwt::OperatorClaims>(
      token, [](std::string_view t) { return jwt::DecodeOperator(t); },
      [](std::string_view j) { return jwt::ParseOperator(j); });
}

Decoded<jwt::AccountClaims> DecodeAccount(const std::string& token) {
  return keepWhatYouCan<jwt::AccountClaims>(
      token, [](std::string_view t) { return jwt::DecodeAccount(t); },
      [](std::string_view j) { return jwt::ParseAccount(j); });
}

Decoded<jwt::UserClaims> DecodeUser(const std::string& token) {
  return keepWhatYouCan<jwt::UserClaims>(
      token, [](std::string_view t) { return jwt::DecodeUser(t); },
      [](std::string_view j) { return jwt::ParseUser(j); });
}

}  // namespace corvane::nsc
