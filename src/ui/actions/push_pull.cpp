// Pushing account JWTs to the operator's account server and pulling them back.
#include "base/strings.h"
#include "nsc/claims.h"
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
  nsc::Plan plan = nsc::Push(acct ? acct->Name : "", acct == nullptr, false);
  // nsc refuses to push an expired account JWT ("claim is expired"), and
  // with one among all of them it pushes none. Judged now: an account may
  // have expired since the load.
  now = nsc::Now();
  std::vector<std::string> expired;
  for (const nsc::Account& a : store->Op->Accounts) {
    if ((acct == nullptr || acct == &a) && a.Claims && nsc::Expired(&a.Claims->Claims, now)) {
      expired.push_back(a.Name);
    }
  }
  if (acct != nullptr && !expired.empty()) {
    plan.Notes.push_back("account " + acct->Name +
                         " has expired: nsc refuses to push it (\"claim is expired\")");
  } else if (!expired.empty()) {
    plan.Notes.push_back(
        "nsc pushes no account while one has expired (\"claim is expired\"), "
        "and these have: " +
        base::Join(expired, ", "));
  }
  return runPlan(plan);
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
