// The dialog that imports an account from its JWT file.
#include "nsc/edits/jwt_files.h"
#include "ui/actions/file_checks.h"
#include "ui/app/model.h"

namespace corvane::ui {

term::Cmd Model::importAccount() {
  std::vector<Field> fields = {
      section("Import an account"),
      textField("file", "JWT file", "",
                "an account JWT; a self-signed one is re-signed with this operator", "required",
                importableJWT),
      boolField("overwrite", "Overwrite the account if one of that name is already there", false,
                ""),
      boolField("force", "Import even when another operator signed it", false, ""),
      boolField("skip", "Import despite validation issues (edit them out before pushing)", false,
                ""),
  };
  openEditor(newEditor("Import account", std::move(fields), width, height),
             [](Model& m, Editor& ed) -> term::Cmd {
               // Read again here and checked on these very bytes: the file
               // may have been replaced since the form checked it.
               auto file = importFile(ed.str("file"));
               if (!file) {
                 m.setError(file.error());
                 return nullptr;
               }
               auto plan = linksJudged(
                   m.store.get(), *file, true,
                   nsc::ImportAccount(*file, ed.on("overwrite"), ed.on("force"), ed.on("skip")));
               if (!plan) {
                 m.setError(plan.error());
                 return nullptr;
               }
               return m.runPlan(*plan);
             });
  return nullptr;
}

}  // namespace corvane::ui
