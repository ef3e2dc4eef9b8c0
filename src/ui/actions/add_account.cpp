// "A" on the main screen: the dialog of a new account, with the account
// editor's rows below its name and key.
#include "nsc/edits/account.h"
#include "ui/actions/entity_editors.h"
#include "ui/actions/name_check.h"
#include "ui/actions/public_key_check.h"
#include "ui/app/model.h"

namespace corvane::ui {

term::Cmd Model::addAccount() {
  const nsc::AccountSpec base = nsc::AccountSpecFrom("", nullptr);
  std::vector<Field> rows = {
      section("New account"),
      textField("name", "Name", "", "", "required", validName),
      textField("key", "Public key", "",
                "an existing account public key (A…) to use as identity; blank generates a new key "
                "pair",
                "(generate)", publicKeyCheck(jwt::KeyRole::Account)),
  };
  // The account editor's rows without its heading and its name row.
  std::vector<Field> editorRows = accountFields(nullptr, base);
  if (editorRows.size() > 2) rows.insert(rows.end(), editorRows.begin() + 2, editorRows.end());
  openEditor(newEditor("Add account", std::move(rows), width, height),
             [base](Model& m, Editor& ed) {
               nsc::AccountSpec spec = accountFromEditor(ed, base);
               spec.Name = ed.str("name");
               return m.runPlan(nsc::AddAccount(spec, ed.str("key")));
             });
  return nullptr;
}

}  // namespace corvane::ui
