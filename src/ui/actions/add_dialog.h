#pragma once
// The rows that open the add-account and add-user dialogs, above the rows
// they borrow from the entity's own editor.

#include <string>
#include <vector>

#include "jwt/nkeys.h"
#include "ui/editor/field.h"
#include "ui/forms/form.h"

namespace corvane::ui {

/// The heading, the "name" row (checked by nameCheck) and the "key" row (a
/// public key of the role or nothing) with its description, then editorRows
/// without their first skip rows (the editor's heading and information rows).
std::vector<Field> addDialogRows(const std::string& heading, Validator nameCheck,
                                 const std::string& keyDesc, jwt::KeyRole role,
                                 std::vector<Field> editorRows, size_t skip);

}  // namespace corvane::ui
