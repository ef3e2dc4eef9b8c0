// "O": the operator switcher. It lists the store's operators and ends with the
// entries that add an operator or initialise a new environment.
#include "nsc/edits/operator.h"
#include "ui/app/model.h"

namespace corvane::ui {
namespace {

// A NUL first so that no operator name can be mistaken for an action entry.
const std::string kAddValue = std::string(1, '\0') + "add";
const std::string kInitValue = std::string(1, '\0') + "init";

}  // namespace

term::Cmd Model::switchOperator() {
  if (!store) return nullptr;
  const std::string current = store->Op ? store->Op->Name : std::string();
  std::vector<PickItem> items;
  for (const std::string& name : store->Operators) {
    items.push_back({name == current ? name + "   (current)" : name, name});
  }
  items.push_back({"» add an operator…", kAddValue});
  items.push_back(
      {"» initialize a new environment (operator + system account + account + user)…", kInitValue});
  openPicker("Operators in " + store->Env.StoreDir,
             "Selecting one makes it nsc's current operator (nsc select operator).", current,
             std::move(items), [current](Model& m, const std::string& value) -> term::Cmd {
               if (value == kAddValue) return m.addOperator();
               if (value == kInitValue) return m.initEnv();
               if (value == current) return nullptr;
               return m.runPlan(nsc::SelectOperator(value));
             });
  return nullptr;
}

}  // namespace corvane::ui
