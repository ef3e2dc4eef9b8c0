// Describing a JWT or creds file (or the URL of one) without importing it: a
// read-only nsc run shown on the text screen.
#include "ui/actions/expand_path.h"
#include "ui/actions/file_checks.h"
#include "ui/app/model.h"

namespace corvane::ui {

term::Cmd Model::describeJWT() {
  std::vector<Field> fields = {
      section("Describe a JWT"),
      textField("file", "JWT or creds file", "",
                "an operator, account, user or activation JWT, a creds file, or the URL of one; "
                "the store is not touched",
                "required", jwtSource),
      boolField("json", "Show the JWT body as JSON instead of the report", false, ""),
  };
  openEditor(newEditor("Describe a JWT", std::move(fields), width, height),
             [](Model& m, Editor& ed) -> term::Cmd {
               const std::string typed = ed.str("file");
               nsc::ArgList args = {"describe", "jwt", "-f",
                                    webAddress(typed) ? typed : expandPath(typed)};
               if (ed.on("json")) args.push_back("--json");
               return m.runText("Describe " + typed, args);
             });
  return nullptr;
}

}  // namespace corvane::ui
