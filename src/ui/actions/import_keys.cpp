// The key import dialog: every nkey of a directory copied into the keystore.
#include "nsc/edits/keys.h"
#include "ui/actions/expand_path.h"
#include "ui/actions/file_checks.h"
#include "ui/app/model.h"

namespace corvane::ui {

// Opens the editor and returns no command at once; the import plan runs only when OK calls the
// callback, after the nonEmpty check on the directory has passed.
term::Cmd Model::importKeysFromDir() {
  std::vector<Field> fields = {
      section("Import keys into the keystore"),
      textField("dir", "Directory", "",
                "every nkey found there is copied into the keystore (nsc import keys)", "required",
                nonEmpty("directory")),
      boolField("recurse", "Look in subdirectories too", false, ""),
  };
  openEditor(newEditor("Import keys", std::move(fields), width, height),
             [](Model& m, Editor& ed) -> term::Cmd {
               // The directory text goes through expandPath before nsc::ImportKeys, and the
               // recurse toggle is passed exactly as it reads at OK.
               return m.runPlan(nsc::ImportKeys(expandPath(ed.str("dir")), ed.on("recurse")));
             });
  return nullptr;
}

}  // namespace corvane::ui
