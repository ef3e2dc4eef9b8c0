/*
 * Builds the opening rows that the add dialogs share: a heading, a required name row and an
 * optional public-key row, then the borrowed editor rows after the first skip.
 */
#include "ui/actions/add_dialog.h"

#include "ui/actions/public_key_check.h"

namespace corvane::ui {

std::vector<Field> addDialogRows(const std::string& heading, Validator nameCheck,
                                 const std::string& keyDesc, jwt::KeyRole role,
                                 std::vector<Field> editorRows, size_t skip) {
  std::vector<Field> rows = {
      section(heading),
      textField("name", "Name", "", "", "required", std::move(nameCheck)),
      textField("key", "Public key", "", keyDesc, "(generate)", publicKeyCheck(role)),
  };
  // When skip is at least the row count, nothing is appended. For example, skip 3 on three rows
  // leaves only the opening rows.
  if (editorRows.size() > skip) {
    rows.insert(rows.end(), std::make_move_iterator(editorRows.begin() + skip),
                std::make_move_iterator(editorRows.end()));
  }
  return rows;
}

}  // namespace corvane::ui
