// The dialog that imports a user from its JWT or creds file.
#include "nsc/edits/jwt_files.h"
#include "ui/actions/file_checks.h"
#include "ui/app/model.h"

namespace corvane::ui {

term::Cmd Model::importUser() {
  std::vector<Field> fields = {
      section("Import a user"),
      textField("file", "JWT or creds file", "",
                "the account that issued the user must already be in the store; a creds file "
                "brings its private key in too",
                "required", importableJWT),
      boolField("overwrite", "Overwrite the user if one of that name is already there", false, ""),
      boolField("skip", "Import despite validation issues", false, ""),
  };
  openEditor(newEditor("Import user", std::move(fields), width, height),
             [](Model& m, Editor& ed) -> term::Cmd {
               // Read again here and checked on these very bytes: the file
               // may have been replaced since the form checked it.
               auto file = importFile(ed.str("file"));
               if (!file) {
                 m.setError(file.error());
                 return nullptr;
               }
               auto plan = linksJudged(m.store.get(), *file, false,
                                       nsc::ImportUser(*file, ed.on("overwrite"), ed.on("skip")));
               if (!plan) {
                 m.setError(plan.error());
                 return nullptr;
               }
               return m.runPlan(*plan);
             });
  return nullptr;
}

}  // namespace corvane::ui
