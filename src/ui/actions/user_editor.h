#pragma once
// Reading the user editor's rows back into a user record; shared by the
// edit and add dialogs.

#include "base/error.h"
#include "nsc/edits/user.h"
#include "ui/editor/editor.h"

namespace corvane::ui {

/// base with every value the user rows hold read from the editor; fails with
/// the time ranges' or the connection types' message. Without permission and
/// limit rows (a scoped user) base's are kept.
Expected<nsc::UserSpec> userFromEditor(const Editor& ed, const nsc::UserSpec& base);

}  // namespace corvane::ui
