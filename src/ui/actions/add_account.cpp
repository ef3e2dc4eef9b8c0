// "A" on the main screen: the dialog of a new account, with the account
// editor's rows below its name and key.
#include "nsc/edits/account.h"
#include "ui/actions/add_dialog.h"
#include "ui/actions/entity_editors.h"
#include "ui/actions/name_check.h"
#include "ui/app/model.h"

namespace corvane::ui {

term::Cmd Model::addAccount() {
  const nsc::AccountSpec base = nsc::AccountSpecFrom("", nullptr);
  // The account editor's rows follow, without its heading and its name row.
  // A name the operator or its accounts directory holds is refused here: nsc
  // would refuse it only once run, or write into what is left there.
  Validator nameCheck = validNewName;
  if (store && store->Op) nameCheck = accountNameCheck(*store->Op);
  std::vector<Field> rows =
      addDialogRows("New account", std::move(nameCheck),
                    "an existing account public key (A…) to use as identity; blank generates a new "
                    "key pair",
                    jwt::KeyRole::Account, accountFields(nullptr, base), 2);
  openEditor(newEditor("Add account", std::move(rows), width, height),
             [base](Model& m, Editor& ed) {
               nsc::AccountSpec spec = accountFromEditor(ed, base);
               spec.Name = ed.str("name");
               return m.runPlan(nsc::AddAccount(spec, ed.str("key")));
             });
  return nullptr;
}

}  // namespace corvane::ui
