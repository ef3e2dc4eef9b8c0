// The nkey generation dialog: a key of one kind, printed or kept in the keystore.
#include "nsc/edits/keys.h"
#include "ui/app/model.h"

namespace corvane::ui {

term::Cmd Model::generateNkey() {
  std::vector<Field> fields = {
      section("Generate an nkey"),
      choiceField("kind", "Kind", {"operator", "account", "user", "curve"}, "user",
                  "operator (O), account (A), user (U) or curve (X); the prefix says what the key "
                  "may be used for"),
      boolField("store", "Put the private key in the keystore", false,
                "otherwise the seed is only printed, and this screen is the only place it exists"),
  };
  openEditor(newEditor("Generate an nkey", std::move(fields), width, height),
             [](Model& m, Editor& ed) -> term::Cmd {
               return m.runPlan(nsc::GenerateNkey(ed.choice("kind"), ed.on("store")));
             });
  return nullptr;
}

}  // namespace corvane::ui
