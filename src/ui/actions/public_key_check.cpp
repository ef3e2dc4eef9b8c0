/*
 * Builds the check of a public key typed into an add dialog; its refusal message is composed once,
 * when the check is made.
 */
#include "ui/actions/public_key_check.h"

#include "base/strings.h"
#include "ui/actions/key_list.h"

namespace corvane::ui {

Validator publicKeyCheck(jwt::KeyRole role) {
  // The role's value, cast to char, serves as the prefix letter the message names.
  const std::string message =
      keyKindMessage(role == jwt::KeyRole::Account ? "account public key" : "user public key",
                     static_cast<char>(role));
  return [role, message](const std::string& text) -> std::optional<std::string> {
    const std::string_view key = base::TrimSpace(text);
    // Surrounding blanks are trimmed before the test, so a key pasted with spaces still passes.
    if (key.empty() || jwt::IsPublicKey(key, role)) return std::nullopt;
    return message;
  };
}

}  // namespace corvane::ui
