// Look-ups over a loaded store: entities by name or public key, key names,
// and the keystore paths derived from nsc's key listing.

#include <algorithm>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "nsc/claims.h"
#include "nsc/filepath.h"
#include "nsc/keystore_root.h"
#include "nsc/store.h"

namespace corvane::nsc {

// Entity keys, for NameOf's order (the operator, the accounts, then the users,
// each in the store's order) and for finding an account's user by key.
struct Store::NameIndex {
  std::once_flag built;
  std::unordered_map<std::string_view, const std::string*> names;  // operator and accounts
  std::unordered_multimap<std::string_view, const User*> users;
  // Every key an account's JWT names (subject, issuer, signing keys, callout
  // key), and the users issued by none of their own account's keys: with
  // users, who uses any key.
  std::unordered_multimap<std::string_view, const Account*> accountKeys;
  std::unordered_multimap<std::string_view, const User*> strayIssuers;
};

// The keystore root, worked out once: a large store lists a hundred
// thousand key paths, and several checks of a plan ask for it.
struct Store::RootCache {
  std::once_flag known;
  std::string root;
};

namespace {

// The first user in the store's order: accounts and their users lie in
// vectors, so the order is that of their addresses.
bool before(const User* a, const User* b) {
  if (a->Acct != b->Acct) return std::less<const Account*>()(a->Acct, b->Acct);
  return std::less<const User*>()(a, b);
}

}  // namespace

Store::Store() : names_(std::make_unique<NameIndex>()), root_(std::make_unique<RootCache>()) {}
Store::~Store() = default;
Store::Store(Store&&) noexcept = default;
Store& Store::operator=(Store&&) noexcept = default;

void Store::IndexNames() const {
  if (!names_) return;
  std::call_once(names_->built, [this] {
    if (!Op) return;
    auto& names = names_->names;
    names.reserve(1 + Op->Accounts.size());
    if (Op->Claims) names.emplace(Op->Claims->Claims.Subject, &Op->Name);
    auto& users = names_->users;
    users.reserve(Op->UserCount());
    auto& keys = names_->accountKeys;
    // One pass over the accounts and their users builds every index.
    for (const Account& acct : Op->Accounts) {
      if (acct.Claims) {
        const jwt::AccountClaims& c = *acct.Claims;
        names.emplace(c.Claims.Subject, &acct.Name);
        for (const std::string* key :
             {&c.Claims.Subject, &c.Claims.Issuer, &c.Authorization.XKey}) {
          if (!key->empty()) keys.emplace(*key, &acct);
        }
        for (const auto& [key, scope] : c.SigningKeys) keys.emplace(key, &acct);
      }
      for (const User& user : acct.Users) {
        if (!user.Claims) continue;
        users.emplace(user.Claims->Claims.Subject, &user);
        const std::string& issuer = user.Claims->Claims.Issuer;
        if (issuer.empty()) continue;
        const bool own = acct.Claims && (acct.Claims->Claims.Subject == issuer ||
                                         acct.Claims->SigningKeys.contains(issuer));
        if (!own) names_->strayIssuers.emplace(issuer, &user);
      }
    }
  });
}

const User* Store::userByKey(std::string_view key, const Account* acct) const {
  if (!names_) return nullptr;
  IndexNames();
  const User* found = nullptr;
  for (auto [it, end] = names_->users.equal_range(key); it != end; ++it) {
    const User* user = it->second;
    if (acct != nullptr && user->Acct != acct) continue;
    if (found == nullptr || before(user, found)) found = user;
  }
  return found;
}

std::vector<const Account*> Store::AccountsNaming(std::string_view key) const {
  std::vector<const Account*> out;
  if (!names_) return out;
  IndexNames();
  for (auto [it, end] = names_->accountKeys.equal_range(key); it != end; ++it) {
    out.push_back(it->second);
  }
  std::sort(out.begin(), out.end(), std::less<const Account*>());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<const User*> Store::UsersNaming(std::string_view key) const {
  std::vector<const User*> out;
  if (!names_) return out;
  IndexNames();
  for (const auto* index : {&names_->users, &names_->strayIssuers}) {
    for (auto [it, end] = index->equal_range(key); it != end; ++it) out.push_back(it->second);
  }
  std::sort(out.begin(), out.end(), before);
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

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
  return userByKey(key, nullptr);
}

const User* Store::UserOf(const Account& acct, const std::string& key) const {
  return userByKey(key, &acct);
}

std::string Store::NameOf(const std::string& key) const {
  if (names_) {
    IndexNames();
    auto it = names_->names.find(key);
    if (it != names_->names.end()) return *it->second;
    if (const User* user = userByKey(key, nullptr)) return user->Name;
  }
  auto it = Keys.find(key);
  if (it != Keys.end() && !it->second.Name.empty()) {
    return it->second.Signing ? it->second.Name + " (signing key)" : it->second.Name;
  }
  return ShortKey(key);
}

const std::string& Store::KeystoreRoot() const {
  static const std::string kNone;
  if (!root_) return kNone;
  std::call_once(root_->known, [this] {
    KeystoreRootFinder finder;
    for (const auto& [pub, key] : Keys) {
      finder.Add(key.KeyPath);
      if (finder.Failed()) return;
    }
    root_->root = finder.Root();
  });
  return root_->root;
}

void Store::KnowKeystoreRoot(std::string root) const {
  if (root_) std::call_once(root_->known, [&] { root_->root = std::move(root); });
}

std::optional<bool> Store::KeyStored(const std::string& pub) const {
  // A record nsc did list tells, even from a listing cut short.
  if (auto it = Keys.find(pub); it != Keys.end()) return it->second.Stored();
  if (!KeysListed) return std::nullopt;
  return false;
}

std::string Store::CredsDir() const {
  const std::string& root = KeystoreRoot();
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
