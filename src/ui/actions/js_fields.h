#pragma once
// The JetStream limit rows shared by the account editor and the tier limits
// editor, and their reader. Both editors show one set of limits the same way:
// seven limits and the max-bytes toggle, under keys the reader knows.

#include <vector>

#include "nsc/flags.h"
#include "ui/editor/editor.h"
#include "ui/editor/field.h"

namespace corvane::ui {

/// The eight rows of one set of limits, "js_mem" to "js_bytes_req", showing js.
std::vector<Field> jsLimitFields(const nsc::JSSpec& js);

/// base with its seven limits and max-bytes flag read from the rows of
/// jsLimitFields; Enabled is left as in base. An empty or unreadable row reads -1.
nsc::JSSpec jsLimitsFromEditor(const Editor& ed, nsc::JSSpec base);

}  // namespace corvane::ui
