// "S" on the main screen: makes the row's operator, or the account of an
// account or user row, nsc's current one.
#include "nsc/edits/operator.h"
#include "ui/app/model.h"

namespace corvane::ui {

term::Cmd Model::selectEntity(const Node& row) {
  if (row.op != nullptr) return runPlan(nsc::SelectOperator(row.op->Name));
  const nsc::Account* acct = row.account();
  if (acct == nullptr) return nullptr;
  return runPlan(nsc::SelectAccount(acct->Name));
}

}  // namespace corvane::ui
