// Reading the other operators' JWTs just far enough to see their keys: the
// payload is parsed, the signature is not checked.

#include "nsc/key_uses.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/strings.h"
#include "jwt/decode.h"
#include "nsc/claims_file.h"
#include "nsc/fileio.h"
#include "nsc/filepath.h"
#include "nsc/parallel.h"

namespace corvane::nsc {
namespace {

// A key and who uses it, in the order found.
using Uses = std::vector<std::pair<std::string, std::string>>;

void common(Uses& uses, const jwt::Common& claims, const std::string& who) {
  for (const std::string* key : {&claims.Subject, &claims.Issuer}) {
    if (!key->empty()) uses.emplace_back(*key, who);
  }
}

void accountKeys(Uses& uses, const jwt::AccountClaims& acct, const std::string& who) {
  common(uses, acct.Claims, who);
  for (const auto& [key, scope] : acct.SigningKeys) uses.emplace_back(key, who);
  if (!acct.Authorization.XKey.empty()) uses.emplace_back(acct.Authorization.XKey, who);
}

Uses accountUses(const std::string& dir, const std::string& name, const std::string& of) {
  Uses uses;
  const std::string who = "account " + name + " of operator " + of;
  auto acct = ClaimsInFile(dir + "/" + name + ".jwt", jwt::ParseAccount);
  if (acct) accountKeys(uses, *acct, who);
  auto files = ListDir(dir + "/users");
  if (!files) return uses;
  std::vector<std::string> users;
  for (const DirEntry& e : *files) {
    if (!e.dir && e.name.size() > 4 && e.name.ends_with(".jwt")) users.push_back(e.name);
  }
  std::sort(users.begin(), users.end());
  for (const std::string& file : users) {
    auto user = ClaimsInFile(dir + "/users/" + file, jwt::ParseUser);
    if (!user) continue;
    common(uses, user->Claims, "user " + file.substr(0, file.size() - 4) + " of " + who);
  }
  return uses;
}

}  // namespace

KeyUses KeysOutside(const Store& store, const Account* acct, const User* user) {
  Uses uses;
  if (store.Op) {
    const Operator& op = *store.Op;
    if (op.Claims) {
      common(uses, op.Claims->Claims, "operator " + op.Name);
      for (const std::string& key : op.Claims->SigningKeys) {
        uses.emplace_back(key, "operator " + op.Name);
      }
    }
    for (const Account& a : op.Accounts) {
      if (&a == acct) continue;
      const std::string who = "account " + a.Name;
      if (a.Claims) accountKeys(uses, *a.Claims, who);
      for (const User& u : a.Users) {
        if (&u != user && u.Claims) common(uses, u.Claims->Claims, "user " + u.Name + " of " + who);
      }
    }
  }
  KeyUses out;
  for (auto& [key, who] : uses) out.emplace(std::move(key), std::move(who));
  for (auto& [key, who] : KeysOfOtherOperators(store)) out.emplace(key, std::move(who));
  return out;
}

KeyUses KeysOfOtherOperators(const Store& store) {
  KeyUses out;
  const auto record = [&out](Uses uses) {
    for (auto& [key, who] : uses) out.emplace(std::move(key), std::move(who));
  };
  for (const std::string& name : store.Operators) {
    if (store.Op && name == store.Op->Name) continue;
    const std::string dir = filepath::Join(store.Env.StoreDir, name);
    Uses own;
    if (auto op = ClaimsInFile(dir + "/" + name + ".jwt", jwt::ParseOperator)) {
      common(own, op->Claims, "operator " + name);
      for (const std::string& key : op->SigningKeys) own.emplace_back(key, "operator " + name);
    }
    record(std::move(own));
    const std::string accountsDir = dir + "/accounts";
    const std::vector<std::string> accounts = SubdirNames(accountsDir);
    std::vector<Uses> found(accounts.size());
    parallelFor(
        accounts.size(),
        [&](size_t i) {
          found[i] = accountUses(accountsDir + "/" + accounts[i], accounts[i], name);
        },
        8);
    for (Uses& uses : found) record(std::move(uses));
  }
  return out;
}

}  // namespace corvane::nsc
