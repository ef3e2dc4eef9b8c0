// The "Add operator" dialog, reached from the operator switcher.
#include "nsc/claims.h"
#include "nsc/edits/operator.h"
#include "ui/actions/name_check.h"
#include "ui/app/model.h"

namespace corvane::ui {

// Opens a dialog whose rows feed the arguments of nsc::AddOperator. Nothing runs until the
// editor's OK callback fires.
term::Cmd Model::addOperator() {
  // Both boolean rows start checked. "url" has no check, while "expiry" is checked by
  // nsc::ValidExpiry.
  std::vector<Field> rows = {
      section("New operator"),
      textField("name", "Name", "", "", "required", validNewName),
      boolField("sk", "Generate a signing key too", true,
                "accounts are then signed with the signing key, not the identity key"),
      boolField("sys", "Create the system account (SYS) and a user for it", true,
                "needed for nsc push/pull with the nats resolver and for monitoring"),
      textField(
          "url", "Import from URL / file", "",
          "instead of creating a key: a JWT server URL, a file, or a well-known operator name",
          "(create new)"),
      textField("expiry", "Expiry", "", "0 = never, yyyy-mm-dd, or 30d / 2w / 6M / 1y", "(never)",
                nsc::ValidExpiry),
  };
  // The callback reads the rows by key, so each key used here must match a row above: "sk" and
  // "sys" as booleans, the others as text.
  openEditor(newEditor("Add operator", std::move(rows), width, height), [](Model& m, Editor& ed) {
    return m.runPlan(nsc::AddOperator(ed.str("name"), ed.on("sk"), ed.on("sys"), ed.str("url"),
                                      ed.str("expiry")));
  });
  // No command is returned; the editor opened above drives what follows.
  return nullptr;
}

}  // namespace corvane::ui
