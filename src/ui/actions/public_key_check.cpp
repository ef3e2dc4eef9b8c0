#include "ui/actions/public_key_check.h"

#include "base/strings.h"

namespace corvane::ui {

Validator publicKeyCheck(jwt::KeyRole role) {
  const std::string kind = role == jwt::KeyRole::Account ? "an account" : "a user";
  const std::string message = kind + " public key is 56 characters starting with " +
                              std::string(1, static_cast<char>(role));
  return [role, message](const std::string& text) -> std::optional<std::string> {
    const std::string_view key = base::TrimSpace(text);
    if (key.empty() || jwt::IsPublicKey(key, role)) return std::nullopt;
    return message;
  };
}

}  // namespace corvane::ui
