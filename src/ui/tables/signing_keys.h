#pragma once
// The cells of the signing keys table that need no Model: a scope's template
// summary, whether a key's private key is here, and the row style.

#include <string>

#include "jwt/claims.h"
#include "nsc/store.h"
#include "term/style.h"

namespace corvane::ui {

/// The template of a scope in a few words ("pub a.>, limits, bearer"); a
/// template that allows nothing gives "(empty template: ...)". Plain text:
/// the table draws it in its style.
std::string scopeSummary(const jwt::UserScope& scope);

/// "yes" when nsc lists the key with a valid key file, else "no".
std::string storedYN(const nsc::Store& store, const std::string& key);

/// The warning style when the key's private key is not here, else null (plain).
const term::Style* keyStyle(const nsc::Store& store, const std::string& key);

}  // namespace corvane::ui
