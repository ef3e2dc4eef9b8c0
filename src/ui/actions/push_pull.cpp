// Pushing account JWTs to the operator's account server and pulling them back.
#include "nsc/edits/operator.h"
#include "ui/app/model.h"

namespace corvane::ui {

namespace {

// The account of an account or user row; null on the operator row (all accounts).
const nsc::Account* accountOf(const Node& row) {
  return row.kind == nsc::KindOperator ? nullptr : row.account();
}

}  // namespace

bool Model::needServer() {
  if (nsc::HasAccountServer(store ? store->Op.get() : nullptr)) return false;
  setError("the operator has no account server URL: set it with e on the operator first");
  return true;
}

term::Cmd Model::push(const Node& row) {
  if (row.empty() || needServer()) return nullptr;
  const nsc::Account* acct = accountOf(row);
  return runPlan(nsc::Push(acct ? acct->Name : "", acct == nullptr, false));
}

term::Cmd Model::pull(const Node& row) {
  if (row.empty() || needServer()) return nullptr;
  const nsc::Account* acct = accountOf(row);
  // nsc refuses "pull -a" there; pulling all is the operator row's choice.
  if (acct != nullptr && nsc::ResolverURL(store->Op->Claims->AccountServerURL)) {
    setError(
        "nsc pulls from a NATS resolver only all accounts at once: press P on the operator row");
    return nullptr;
  }
  return runPlan(nsc::Pull(acct ? acct->Name : "", acct == nullptr, false));
}

}  // namespace corvane::ui
