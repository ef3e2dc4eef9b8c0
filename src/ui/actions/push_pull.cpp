// Pushing account JWTs to the operator's account server and pulling them back.
#include <cctype>

#include "nsc/edits/operator.h"
#include "ui/app/model.h"

namespace corvane::ui {

namespace {

// The account of an account or user row; null on the operator row (all accounts).
const nsc::Account* accountOf(const Node& row) {
  return row.kind == nsc::KindOperator ? nullptr : row.account();
}

// nsc's own test for an account server that is a NATS server, not an HTTP one.
bool resolverURL(std::string url) {
  for (char& c : url) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* scheme : {"nats://", "tls://", "ws://", "wss://"}) {
    if (url.starts_with(scheme)) return true;
  }
  return false;
}

}  // namespace

bool Model::needServer() {
  const nsc::Operator* op = store ? store->Op.get() : nullptr;
  if (op != nullptr && op->Claims && !op->Claims->AccountServerURL.empty()) return false;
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
  // nsc refuses to pull one account from a NATS resolver ("can only pull all jwt").
  if (acct != nullptr && resolverURL(store->Op->Claims->AccountServerURL)) {
    setError("nsc pulls only all accounts from a NATS server: use P on the operator row");
    return nullptr;
  }
  return runPlan(nsc::Pull(acct ? acct->Name : "", acct == nullptr, false));
}

}  // namespace corvane::ui
