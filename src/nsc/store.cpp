// Load: nsc's environment, the operator names, the current operator, the
// keys nsc lists (on a worker of its own) and the users' creds files.

#include "nsc/store.h"

#include <future>
#include <system_error>

#include "nsc/claims.h"
#include "nsc/fileio.h"
#include "nsc/filepath.h"
#include "nsc/key_list.h"

namespace corvane::nsc {
namespace {

// nsc lists no key at all once one JWT of the operator fails to decode or
// verify, and does not say which: name the ones the load found, so the user
// knows what to mend.
std::string brokenJWTs(const Store& store) {
  if (!store.Op) return "";
  std::vector<std::string> names;
  if (!store.Op->Verified) names.push_back("operator " + store.Op->Name);
  for (const Account& acct : store.Op->Accounts) {
    if (!acct.Verified) names.push_back("account " + acct.Name);
    for (const User& user : acct.Users) {
      if (!user.Verified) names.push_back("user " + user.Name + " of account " + acct.Name);
    }
  }
  if (names.empty()) return "";
  constexpr size_t kNamed = 3;
  const size_t more = names.size() > kNamed ? names.size() - kNamed : 0;
  names.resize(names.size() - more);
  std::string text =
      (names.size() + more > 1 ? " (broken JWTs: " : " (broken JWT: ") + JoinList(names);
  if (more > 0) text += " and " + std::to_string(more) + " more";
  return text + ")";
}

void readKeys(Store& store, const Result& listed) {
  if (!listed.OK()) {
    store.Warnings.push_back("list keys: " + listed.Message() + brokenJWTs(store));
    return;
  }
  KeyList list = ReadKeyList(jsonOf(listed));
  for (KeyInfo& key : list.records) {
    std::string pub = key.Pub;
    store.Keys.insert_or_assign(std::move(pub), std::move(key));
  }
  if (list.err) store.Warnings.push_back("list keys: " + list.err->Message());
}

// A user's creds file is ROOT/creds/OP/ACC/USER.creds; only users with claims
// can be keyed by their public key.
void findCreds(Store& store) {
  if (!store.Op) return;
  const std::string root = store.KeystoreRoot();
  if (root.empty()) return;
  const std::string opDir = filepath::Join(filepath::Join(root, "creds"), store.Op->Name);
  for (const Account& acct : store.Op->Accounts) {
    const std::string acctDir = filepath::Join(opDir, acct.Name);
    for (const User& user : acct.Users) {
      if (!user.Claims) continue;
      std::string path = acctDir + "/" + user.Name + ".creds";
      if (Exists(path)) store.Creds[user.Claims->Claims.Subject] = std::move(path);
    }
  }
}

}  // namespace

std::string KindString(int kind) {
  switch (kind) {
    case KindOperator:
      return "operator";
    case KindAccount:
      return "account";
    case KindUser:
      return "user";
    default:
      return "?";
  }
}

std::string jsonOf(const Result& result) {
  if (result.Stdout.find_first_of("{[") != std::string::npos) return result.Stdout;
  return result.Stderr;
}

Loaded Load(const Runner& runner) {
  Loaded out;
  auto env = LoadEnv(runner);
  if (!env) {
    out.err = env.error();
    return out;
  }
  out.store = std::make_unique<Store>();
  Store& store = *out.store;
  store.Env = std::move(*env);

  auto operators = ListOperators(store.Env.StoreDir);
  if (!operators) {
    out.err = operators.error();
    return out;
  }
  store.Operators = std::move(*operators);

  if (store.Env.Operator.empty()) {
    if (!store.Operators.empty()) {
      out.err =
          Error("no current operator (" + std::to_string(store.Operators.size()) +
                " in the store: " + JoinList(store.Operators) + "); use `nsc select operator`");
    }
    return out;
  }

  LoadedOperator op = LoadOperator(store.Env.StoreDir, store.Env.Operator);
  store.Op = std::move(op.op);
  if (op.err) {
    out.err = std::move(op.err);
    return out;
  }

  // The key listing is the one slow nsc run of a load; it gets a worker of
  // its own, and the load waits for it right away.
  auto listKeys = [&runner] { return runner.Run({"list", "keys", "-A", "-J"}); };
  Result listed;
  try {
    listed = std::async(std::launch::async, listKeys).get();
  } catch (const std::system_error&) {
    listed = listKeys();  // no thread to be had: run it here rather than fail the load
  }
  readKeys(store, listed);
  findCreds(store);
  return out;
}

}  // namespace corvane::nsc
