// Look-ups over a loaded store: entities by name or public key, key names,
// and the keystore paths derived from nsc's key listing.

#include <algorithm>

#include "nsc/claims.h"
#include "nsc/filepath.h"
#include "nsc/store.h"

namespace corvane::nsc {

const User* Account::FindUser(const std::string& name) const {
  for (const User& user : Users) {
    if (user.Name == name) return &user;
  }
  return nullptr;
}

size_t Operator::UserCount() const {
  size_t n = 0;
  for (const Account& acct : Accounts) n += acct.Users.size();
  return n;
}

const Account* Store::FindAccount(const std::string& name) const {
  if (!Op) return nullptr;
  for (const Account& acct : Op->Accounts) {
    if (acct.Name == name) return &acct;
  }
  return nullptr;
}

const Account* Store::AccountByKey(const std::string& key) const {
  if (!Op) return nullptr;
  for (const Account& acct : Op->Accounts) {
    if (acct.Claims && acct.Claims->Claims.Subject == key) return &acct;
  }
  return nullptr;
}

const User* Store::UserByKey(const std::string& key) const {
  if (!Op) return nullptr;
  for (const Account& acct : Op->Accounts) {
    for (const User& user : acct.Users) {
      if (user.Claims && user.Claims->Claims.Subject == key) return &user;
    }
  }
  return nullptr;
}

std::string Store::NameOf(const std::string& key) const {
  if (Op && Op->Claims && Op->Claims->Claims.Subject == key) return Op->Name;
  if (const Account* acct = AccountByKey(key)) return acct->Name;
  if (const User* user = UserByKey(key)) return user->Name;
  auto it = Keys.find(key);
  if (it != Keys.end() && !it->second.Name.empty()) {
    return it->second.Signing ? it->second.Name + " (signing key)" : it->second.Name;
  }
  return ShortKey(key);
}

std::string Store::KeystoreRoot() const {
  for (const auto& [pub, key] : Keys) {
    if (key.KeyPath.empty()) continue;
    std::string dir = filepath::Dir(key.KeyPath);  // keys/<kind>/<xx>
    for (int up = 0; up < 3; ++up) dir = filepath::Dir(dir);
    return dir;
  }
  return {};
}

std::string Store::CredsDir() const {
  const std::string root = KeystoreRoot();
  if (root.empty() || !Op) return {};
  return filepath::Join(filepath::Join(root, "creds"), Op->Name);
}

std::vector<std::string> Store::StoredKeyPaths() const {
  std::vector<std::string> paths;
  for (const auto& [pub, key] : Keys) {
    if (key.Stored()) paths.push_back(key.KeyPath);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace corvane::nsc
