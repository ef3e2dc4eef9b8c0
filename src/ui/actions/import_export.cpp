// The import/export menu of the main screen: one entry per way of moving a
// JWT or keys in or out of the store, for the row under the cursor.
#include "ui/app/model.h"

namespace corvane::ui {

term::Cmd Model::importExport(const Node& row) {
  std::vector<PickItem> items = {
      {"Export the JWT of " + nsc::KindString(row.kind) + " " + row.name() + " to a file…", "jwt"},
      {"Export keys to a directory (nsc export keys)…", "expkeys"},
      {"Import keys from a directory (nsc import keys)…", "impkeys"},
      {"Import an account from a JWT file (nsc import account)…", "impacct"},
      {"Import a user from a JWT or creds file (nsc import user)…", "impuser"},
      {"Describe a JWT or creds file, without importing it (nsc describe jwt)…", "descjwt"},
  };
  openPicker("Import / export",
             "JWTs travel as text and nkeys as .nk files; an operator JWT is read back with O → "
             "add operator from a URL or file.",
             "", std::move(items), [row](Model& m, const std::string& value) -> term::Cmd {
               if (value == "jwt") return m.exportJWT(row);
               if (value == "expkeys") return m.exportKeysToDir();
               if (value == "impkeys") return m.importKeysFromDir();
               if (value == "impacct") return m.importAccount();
               if (value == "impuser") return m.importUser();
               if (value == "descjwt") return m.describeJWT();
               return nullptr;
             });
  return nullptr;
}

}  // namespace corvane::ui
