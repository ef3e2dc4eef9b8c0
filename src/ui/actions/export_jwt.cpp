// Writing the JWT of the operator, an account or a user to a file, as every
// output is written (outputPlan). The path may not lie inside the store or
// the keystore, whose own files it would overwrite, and replacing a file is
// marked dangerous.
#include "nsc/edits/jwt_files.h"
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
    const nsc::Plan made = nsc::ExportJWT(kind, account, name, path);
    if (made.Empty()) return m.runPlan(made);
    const nsc::Command& write = made.Cmds.front();
    return m.runPlan(outputPlan(made.Title, write.Desc, write.Args, path, false, keep));
  });
}

}  // namespace corvane::ui
