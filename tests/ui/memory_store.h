#pragma once
// Stores built in memory for tests of the tree and the details: entities with
// claims set directly, no files and no nsc. Keys are fake but well formed
// (prefix letter and 56 characters).

#include <memory>
#include <string>

#include "nsc/store.h"

namespace corvane::testing {

/// A 56-character key with the prefix letter, unique for each seed.
inline std::string FakeKey(char prefix, const std::string& seed) {
  std::string key(1, prefix);
  for (char c : seed) key += static_cast<char>('A' + static_cast<unsigned char>(c) % 26);
  while (key.size() < 56) key += static_cast<char>('A' + key.size() % 26);
  return key.substr(0, 56);
}

/// Claims whose subject is key and issuer issuer (the subject when empty).
template <typename Claims>
Claims ClaimsFor(const std::string& name, const std::string& key, const std::string& issuer = "") {
  Claims c;
  c.Claims.Name = name;
  c.Claims.Subject = key;
  c.Claims.Issuer = issuer.empty() ? key : issuer;
  c.Claims.IssuedAt = 1700000000;
  return c;
}

/// Sets every parent pointer; call after the last account or user was added.
inline void Link(nsc::Store& store) {
  if (!store.Op) return;
  for (nsc::Account& acct : store.Op->Accounts) {
    acct.Op = store.Op.get();
    for (nsc::User& user : acct.Users) user.Acct = &acct;
  }
}

/// A store with an operator "op" with verified claims, a stored key, a whole
/// key listing (a key not in Keys is not stored), and
/// the store directory "/store".
inline std::unique_ptr<nsc::Store> NewStore(const std::string& opName = "op") {
  auto store = std::make_unique<nsc::Store>();
  store->Env.StoreDir = "/store";
  store->KeysListed = true;  // as after a whole key listing: a key not in Keys is not stored
  store->Operators = {opName};
  store->Op = std::make_unique<nsc::Operator>();
  nsc::Operator& op = *store->Op;
  op.Name = opName;
  op.Dir = "/store/" + opName;
  op.Path = op.Dir + "/" + opName + ".jwt";
  const std::string key = FakeKey('O', opName);
  op.Claims = ClaimsFor<jwt::OperatorClaims>(opName, key);
  op.Verified = true;
  store->Keys[key] = nsc::KeyInfo{opName, key, "", false, false, "/keys/" + key + ".nk", false, ""};
  return store;
}

/// Adds a verified account with claims issued by the operator and a stored key.
inline nsc::Account& AddAccount(nsc::Store& store, const std::string& name) {
  nsc::Operator& op = *store.Op;
  nsc::Account& acct = op.Accounts.emplace_back();
  acct.Name = name;
  acct.Dir = op.Dir + "/accounts/" + name;
  acct.Path = acct.Dir + "/" + name + ".jwt";
  const std::string key = FakeKey('A', name);
  acct.Claims = ClaimsFor<jwt::AccountClaims>(name, key, op.Claims->Claims.Subject);
  acct.Verified = true;
  store.Keys[key] = nsc::KeyInfo{name, key, "", false, false, "/keys/" + key + ".nk", false, ""};
  return acct;
}

/// Adds a verified user with claims issued by the account, unlimited limits
/// and a stored key.
inline nsc::User& AddUser(nsc::Store& store, nsc::Account& acct, const std::string& name) {
  nsc::User& user = acct.Users.emplace_back();
  user.Name = name;
  user.Path = acct.Dir + "/users/" + name + ".jwt";
  const std::string key = FakeKey('U', acct.Name + "/" + name);
  user.Claims = ClaimsFor<jwt::UserClaims>(name, key, acct.Claims->Claims.Subject);
  user.Claims->User.Limits.Subs = -1;
  user.Claims->User.Limits.Data = -1;
  user.Claims->User.Limits.Payload = -1;
  user.Verified = true;
  store.Keys[key] = nsc::KeyInfo{name, key, "", false, false, "/keys/" + key + ".nk", false, ""};
  return user;
}

}  // namespace corvane::testing
