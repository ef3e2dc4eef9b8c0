// Writing the JWT of the operator, an account or a user to a file, through a
// one-command plan. The path may not lie inside the store or the keystore,
// whose own files it would overwrite, and replacing a file is marked dangerous.
#include <filesystem>

#include "nsc/edits/jwt_files.h"
#include "nsc/plan_checks.h"
#include "ui/actions/expand_path.h"
#include "ui/actions/output_file.h"
#include "ui/app/model.h"

namespace corvane::ui {

term::Cmd Model::exportJWT(const Node& row) {
  const nsc::Kind kind = row.kind;
  const std::string name = row.name();
  const std::string account =
      kind == nsc::KindUser && row.user->Acct != nullptr ? row.user->Acct->Name : "";
  const std::string kindWord = nsc::KindString(kind);

  std::vector<nsc::Protected> keep = protectedDirs(store.get(), dirs);
  Validator check = requiredOutputPath(keep);
  formVals.str.clear();
  Form f = defaultForm("Write the JWT of " + name + " to",
                       "The " + kindWord +
                           " JWT is written as it is signed (nsc describe --raw); the file is "
                           "overwritten.",
                       name + ".jwt", std::move(check));
  return openForm(std::move(f), [kind, account, name, keep](Model& m) -> term::Cmd {
    const std::string path = fullPath(m.formVals.str);
    nsc::Plan plan = nsc::ExportJWT(kind, account, name, path);
    // A link or a hard link to a file of the store may be put there after the preview.
    plan.Checks.push_back(nsc::OutputFileCheck(path, keep));
    std::error_code ec;
    if (!plan.Empty() && std::filesystem::exists(path, ec)) {
      plan.Cmds.front().Danger = true;
      plan.Notes.push_back(path + " is already there: nsc overwrites it");
    }
    return m.runPlan(plan);
  });
}

}  // namespace corvane::ui
