// "a" on an account or user row: the dialog of a new user of that account,
// with the user editor's rows below its name and key.
#include "nsc/edits/user.h"
#include "ui/actions/add_dialog.h"
#include "ui/actions/name_check.h"
#include "ui/actions/user_editor.h"
#include "ui/app/model.h"

namespace corvane::ui {
namespace {

// Reads the dialog and previews the plan. What the rows' own checks cannot
// see fails here, and the dialog stays open with the message.
term::Cmd saveNewUser(Model& m, Editor& ed, const nsc::UserSpec& base) {
  Expected<nsc::UserSpec> spec = userFromEditor(ed, base);
  if (!spec) {
    m.setError(spec.error().Message());
    return nullptr;
  }
  spec->Name = ed.str("name");
  return m.runPlan(nsc::AddUser(*spec, ed.str("key")));
}

}  // namespace

term::Cmd Model::addUser(const nsc::Account* acct) {
  if (acct == nullptr) {
    return pickAccount("Add a user to which account?",
                       [](Model& m, const nsc::Account& chosen) { return m.addUser(&chosen); });
  }
  const nsc::UserSpec base = nsc::UserSpecFrom(acct->Name, "", nullptr);
  // The user editor's rows follow, without its heading and its name and account rows.
  // A name the account or its users directory holds is refused here: nsc
  // would refuse it only once run, or write through a link left there.
  std::vector<Field> rows = addDialogRows(
      "New user in account " + acct->Name, userNameCheck(*acct),
      "an existing user public key (U…) as identity; blank generates a key pair and a "
      "creds file",
      jwt::KeyRole::User, userFields(nullptr, base), 3);
  openEditor(newEditor("Add user to " + acct->Name, std::move(rows), width, height),
             [base](Model& m, Editor& ed) { return saveNewUser(m, ed, base); });
  return nullptr;
}

}  // namespace corvane::ui
