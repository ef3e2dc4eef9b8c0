// The three key lists and what each offers: signing keys (of an account or
// of the operator), the auth users and the allowed accounts of a callout.
#include <set>

#include "nsc/claims.h"
#include "ui/actions/key_list.h"
#include "ui/app/model.h"

namespace corvane::ui {

namespace {

// Identity keys sign nothing on another's behalf: never signing-key candidates.
std::set<std::string> identityKeys(const nsc::Store& store) {
  std::set<std::string> keys;
  // Without an operator there are no identity keys, so every key of the right kind passes this
  // filter.
  if (!store.Op) return keys;
  if (store.Op->Claims) keys.insert(store.Op->Claims->Claims.Subject);
  for (const nsc::Account& acct : store.Op->Accounts) {
    if (acct.Claims) keys.insert(acct.Claims->Claims.Subject);
  }
  return keys;
}

}  // namespace

// Walks the operator's accounts in order and returns the first scope nsc::Scoped finds for key
// among that account's signing keys. Accounts without claims are skipped, and a store with no
// operator gives none.
std::optional<jwt::UserScope> scopeIn(const nsc::Store& store, const std::string& key) {
  if (!store.Op) return std::nullopt;
  for (const nsc::Account& acct : store.Op->Accounts) {
    if (!acct.Claims) continue;
    if (auto scope = nsc::Scoped(acct.Claims->SigningKeys, key)) return scope;
  }
  return std::nullopt;
}

std::optional<jwt::UserScope> Model::scopeOf(const std::string& key) const {
  // With no loaded store there is no scope, and scopeIn is not called.
  return store ? scopeIn(*store, key) : std::nullopt;
}

term::Cmd Model::pickSigningKeys(const Field& field, char prefix) {
  // Only 'O' selects operator keys; any other prefix takes the account case for the key kind, the
  // typing label and the prompt.
  const bool op = prefix == 'O';
  // The generate entry always comes first, whatever the store holds, and its value is the literal
  // "generate" that the row then holds.
  std::vector<PickItem> candidates{
      {padded("generate", 24) + " a new key pair, created when the plan runs", "generate"}};
  if (store) {
    const std::set<std::string> identity = identityKeys(*store);
    // nsc lists an account's curve key as an account key, but refuses it as
    // a signing key; the operator signs only with operator keys.
    for (const auto& [pub, info] : store->Keys) {
      // Keeps only keys whose expected kind matches this list and drops curve keys, which nsc
      // refuses as signing keys.
      if (info.ExpectedKind != (op ? "operator" : "account") || info.Curve) continue;
      // An empty key is skipped before pub[0] is read; the operator's and accounts' identity keys
      // are left out even when the keystore holds them.
      if (pub.empty() || pub[0] != prefix || identity.contains(pub)) continue;
      std::string name = info.Name;
      // Example: a key that an account scopes with role "admin" is labelled "name (admin)"; an
      // empty role gives "name ()".
      if (auto scope = scopeOf(pub)) name += " (" + scope->Role + ")";
      candidates.push_back({padded(name, 24) + " " + pub, pub});
    }
  }
  KeyList list{"Signing keys",
               "Keys that may sign on behalf of this entity; s manages the account ones with "
               "their scopes.",
               field.key,
               op ? "type an operator public key (a key held elsewhere)…"
                  : "type an account public key (a key held elsewhere)…",
               op ? "Operator public key" : "Account public key",
               prefix};
  return pickKeyList(list, candidates);
}

term::Cmd Model::pickUserKey(const std::string& account, const Field& field) {
  // Users of the named account come first with no suffix, then every other account's users tagged
  // with their account; users without claims are not offered.
  std::vector<PickItem> candidates;
  if (store && store->Op) {
    auto add = [&](const nsc::Account& acct, bool own) {
      for (const nsc::User& user : acct.Users) {
        if (!user.Claims) continue;
        const std::string& sub = user.Claims->Claims.Subject;
        candidates.push_back(
            {own ? padded(user.Name, 20) + " " + sub
                 : padded(user.Name, 20) + " " + sub + "   (account " + acct.Name + ")",
             sub});
      }
    };
    // If FindAccount finds nothing, only the other accounts' users are listed.
    if (const nsc::Account* own = store->FindAccount(account)) add(*own, true);
    for (const nsc::Account& acct : store->Op->Accounts) {
      // Skipping by name keeps the account's own users from being listed a second time.
      if (acct.Name != account) add(acct, false);
    }
  }
  KeyList list{"Auth users",
               "The authorization service connects as this user; its key does not have to be in "
               "this store.",
               field.key,
               "type a user public key (a service whose key lives elsewhere)…",
               "User public key",
               'U'};
  return pickKeyList(list, candidates);
}

term::Cmd Model::pickAccountKey(const Field& field) {
  // The "*" wildcard always comes first; keyNames later shows it as any account rather than as a
  // missing key.
  std::vector<PickItem> candidates{
      {"*   — any account the service can issue users for (cannot be combined with keys)", "*"}};
  if (store && store->Op) {
    for (const nsc::Account& acct : store->Op->Accounts) {
      // An account without loaded claims has no public key to offer, so it is skipped.
      if (!acct.Claims) continue;
      const std::string& sub = acct.Claims->Claims.Subject;
      candidates.push_back({padded(acct.Name, 20) + " " + sub, sub});
    }
  }
  KeyList list{"Allowed accounts",
               "The accounts the authorization service may bind the users it issues to.",
               field.key,
               "type an account public key (an account managed elsewhere)…",
               "Account public key",
               'A'};
  // pickKeyList marks the candidates the row already holds and appends the row's keys that no
  // candidate offers.
  return pickKeyList(list, candidates);
}

}  // namespace corvane::ui
