// The delete-operator dialog. nsc has no command for it, so the plan removes
// files itself; the operator's name has to be typed to confirm.
#include "base/strings.h"
#include "nsc/edits/operator.h"
#include "ui/app/model.h"

namespace corvane::ui {
// Without a loaded store, no dialog opens.
term::Cmd Model::deleteOperator(const nsc::Operator& op) {
  if (!store) return nullptr;
  const std::string name = op.Name;
  // The guard makes an empty operator list give 0 instead of wrapping the unsigned subtraction.
  const size_t others = store->Operators.size() > 0 ? store->Operators.size() - 1 : 0;
  const std::string credsDir = store->CredsDir();
  // The same count the plan removes: keys other operators use stay.
  const nsc::OperatorKeys keys = nsc::OperatorKeysOf(*store);

  // Fixed information rows come first, then the conditional rows, and the confirmation comes last,
  // which is why the save message speaks of the last field.
  std::vector<Field> rows = {
      section("Delete operator " + name),
      infoField("This removes", "the operator JWT, its " + std::to_string(op.Accounts.size()) +
                                    " account(s) and " + std::to_string(op.UserCount()) +
                                    " user(s)"),
      infoField("Directory", op.Dir),
      infoField("Not through nsc",
                "nsc has no delete operator: the files are removed directly and nothing can undo "
                "it"),
      infoField("Keep a copy",
                "I on an entity writes its JWT to a file, and the keys can be exported first"),
  };
  // With exactly one operator the store ends up empty. Otherwise the count of the rest is shown;
  // for example, three operators show 2.
  if (store->Operators.size() == 1) {
    rows.push_back(infoField(
        "Last operator", "the store is left empty; O can initialize a new environment afterwards"));
  } else {
    rows.push_back(infoField(
        "Afterwards",
        std::to_string(others) + " other operator(s) stay in the store; nsc selects one of them"));
  }
  // Each optional row appears only when it has content: an empty creds directory name, no key
  // paths, no kept keys or no disagreement leaves that row out.
  if (!credsDir.empty()) {
    rows.push_back(
        boolField("creds", "Also delete the credentials directory " + credsDir, false, ""));
  }
  if (!keys.Paths.empty()) {
    rows.push_back(boolField("keys",
                             "Also delete the " + std::to_string(keys.Paths.size()) +
                                 " private key(s) of the operator, its accounts and its users",
                             false, "without this they stay in the keystore as unreferenced keys"));
  }
  // Kept keys are only reported; no row offers to delete them.
  if (!keys.Kept.empty()) {
    rows.push_back(infoField("Keys kept", std::to_string(keys.Kept.size()) +
                                              " private key(s) stay in any case: other operators "
                                              "use them"));
  }
  if (keys.Disagree) {
    rows.push_back(infoField("Private keys",
                             "the key paths nsc lists do not agree on one keystore, so they stay"));
  }
  // The shared-keystore note shows only when it is non-empty and there are key paths that would be
  // deleted.
  if (const std::string shared = nsc::SharedKeystoreNote(*store);
      !shared.empty() && !keys.Paths.empty()) {
    rows.push_back(infoField("Shared keystore", shared));
  }
  rows.push_back(textField("confirm", "Type " + name + " to confirm", "",
                           "the name of the operator, exactly", "",
                           [name](const std::string& text) -> std::optional<std::string> {
                             // The live check ignores surrounding spaces; any other difference
                             // from the name keeps the message shown.
                             if (base::TrimSpace(text) == name) return std::nullopt;
                             return "type " + name + " to confirm";
                           }));

  // The plan is built from the store as it was when the dialog opened, which
  // is the store the confirmation was typed against.
  std::shared_ptr<const nsc::Store> opened = store;
  openEditor(newEditor("Delete operator " + name, std::move(rows), width, height),
             [name, opened](Model& m, Editor& ed) -> term::Cmd {
               // On OK the row's text is compared again with the name, this time without trimming.
               if (ed.str("confirm") != name) {
                 m.setError("Type " + name + " in the last field to confirm");
                 return nullptr;
               }
               return m.runPlan(nsc::DeleteOperator(*opened, ed.on("creds"), ed.on("keys")));
             });
  return nullptr;
}

}  // namespace corvane::ui
