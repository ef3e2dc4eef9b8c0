#pragma once
// The field sections several editors share: validity (expiry and start),
// permissions with their reader, and the check of connection types.

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "jwt/claims.h"
#include "nsc/flags.h"
#include "ui/editor/editor.h"

namespace corvane::ui {

/// The seven connection types nsc knows, in nsc's order.
const std::vector<std::string>& knownConnTypes();

/// The "Validity" heading, the current expiry ("never" without claims or
/// expiry) and the "expiry" and "start" rows, which open empty (keep).
std::vector<Field> validityFields(const jwt::Common* claims);

/// A heading with the title and the six permission rows filled from perms.
std::vector<Field> permFields(const std::string& title, const nsc::Perms& perms);

/// The permissions read back from permFields' rows; a time to live without a
/// response maximum is dropped.
nsc::Perms permsFromEditor(const Editor& ed);

/// The items upper-cased, or "connection type %q: use ..." naming the first
/// item that is not one of the seven known types.
Expected<std::vector<std::string>> connTypes(const std::vector<std::string>& items);

/// connTypes as a field check of a comma-separated text, so that an editor
/// stays open on an unknown type.
std::optional<std::string> checkConnTypes(const std::string& text);

}  // namespace corvane::ui
