// The "Initialize" dialog: nsc init of a new operator, system account,
// account and user, reached from the operator switcher.
#include "base/strings.h"
#include "nsc/edits/operator.h"
#include "nsc/operator_urls.h"
#include "ui/actions/name_check.h"
#include "ui/app/model.h"

namespace corvane::ui {
namespace {

// Without -d nsc init writes into its default stores directory rather than
// the store corvane shows, where the new environment would never appear.
std::optional<std::string> requiredDir(const std::string& text) {
  if (base::TrimSpace(text).empty()) return "a store directory is required";
  return std::nullopt;
}

}  // namespace

term::Cmd Model::initEnv() {
  const std::string storeDir = store ? store->Env.StoreDir : std::string();
  std::vector<Field> rows = {
      section("Initialize an environment (nsc init)"),
      textField("name", "Name", "", "used for the operator, the account and the user", "required",
                validNewName),
      textField("dir", "Store directory", storeDir, "where the operator directory is created", "",
                requiredDir),
      textField("url", "Account server URL", "",
                "optional, e.g. nats://host:4222 or https://host/jwt/v1", "(none)",
                // Set by a second command: refused there, it would leave the
                // new environment without it.
                nsc::CheckAccountServerURL),
  };
  openEditor(newEditor("Initialize", std::move(rows), width, height), [](Model& m, Editor& ed) {
    return m.runPlan(nsc::Init(ed.str("name"), ed.str("dir"), ed.str("url")));
  });
  return nullptr;
}

}  // namespace corvane::ui
