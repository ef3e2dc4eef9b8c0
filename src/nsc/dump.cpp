// Building the dump records from a store, writing them as JSON, and the
// -json / -tree entry that main calls.

#include "nsc/dump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <unordered_map>

#include "base/printable.h"
#include "jwt/decode.h"
#include "nsc/dump_json.h"
#include "nsc/parallel.h"
#include "nsc/plan_targets.h"

namespace corvane::nsc {
namespace {

// What "issuer_name" is made of; BuildDump memoises it, since every user of an
// account names the same issuer and NameOf scans the whole store. findKey
// finds a listed key by its public key, or gives null.
template <typename NameFn, typename KeyFn>
void fillEntity(EntityDump& e, const Store& store, const jwt::Common& c, Time now, Duration window,
                NameFn&& nameOf, KeyFn&& findKey) {
  e.PublicKey = c.Subject;
  e.Issuer = c.Issuer;
  e.IssuerName = c.Issuer != c.Subject ? nameOf(c.Issuer) : std::string();
  e.IssuedAt = c.IssuedAt;
  e.Expires = c.Expires;
  e.NotBefore = c.NotBefore;
  e.Expired = nsc::Expired(&c, now);
  e.ExpiresSoon = ExpiresWithin(&c, now, window);
  // Store::KeyStored, with the one look-up of the key it makes.
  const KeyInfo* key = findKey(c.Subject);
  e.KeyKnown = key != nullptr || store.KeysListed;
  if (key != nullptr && key->Stored()) {
    e.KeyStored = true;
    e.KeyPath = key->KeyPath;
  }
}

// The payload exactly as signed, so "claims" keeps the token's own key order.
std::string payloadOf(const std::string& token) {
  auto body = jwt::Payload(token);
  return body ? std::move(*body) : std::string();
}

template <typename Entity>
void fillBase(EntityDump& e, const Store& store, const Entity& entity, const char* kind) {
  e.Name = entity.Name;
  // Without a public key nothing is known of the key, but that nsc lists
  // none; without a whole listing not even that.
  e.KeyKnown = store.KeysListed;
  e.Kind = kind;
  e.Verified = entity.Verified;
  e.JWTPath = entity.Path;
  e.JWTLink = entity.LinkTarget;
  if (entity.Err) e.Error = entity.Err->Message();
}

// A listed key through the store's own map.
auto keyOf(const Store& store) {
  return [&store](const std::string& pub) -> const KeyInfo* {
    auto it = store.Keys.find(pub);
    return it != store.Keys.end() ? &it->second : nullptr;
  };
}

}  // namespace

void EntityDump::fill(const Store& store, const jwt::Common& claims, Time now, Duration window) {
  fillEntity(
      *this, store, claims, now, window,
      [&store](const std::string& key) { return store.NameOf(key); }, keyOf(store));
}

IssuerNames NamesOfIssuers(const Store& store) {
  IssuerNames names;
  if (!store.Op) return names;
  auto note = [&names](const jwt::Common& c) {
    if (c.Issuer != c.Subject) names.try_emplace(c.Issuer);
  };
  const Operator& op = *store.Op;
  if (op.Claims) note(op.Claims->Claims);
  for (const Account& acct : op.Accounts) {
    if (acct.Claims) note(acct.Claims->Claims);
    for (const User& user : acct.Users) {
      if (user.Claims) note(user.Claims->Claims);
    }
  }
  // Each distinct issuer once: a signing key's name is a look-up in the key
  // map, which would otherwise be made for every user it issued.
  std::vector<IssuerNames::value_type*> slots;
  slots.reserve(names.size());
  for (auto& entry : names) slots.push_back(&entry);
  parallelFor(slots.size(), [&](size_t i) { slots[i]->second = store.NameOf(slots[i]->first); });
  return names;
}

Dump DumpHead(const Store& store, Time now, Duration window) {
  Dump d;
  d.SoonWithin =
      std::to_string(std::chrono::duration_cast<std::chrono::hours>(window).count() / 24) + "d";
  d.StoreDir = store.Env.StoreDir;
  d.Operator = store.Env.Operator;
  d.CurrentAccount = store.Env.Account;
  d.Operators = store.Operators;
  d.Warnings = store.Warnings;
  if (!store.Op) return d;

  const Operator& op = *store.Op;
  EntityDump& oe = d.Entity.emplace();
  fillBase(oe, store, op, "operator");
  oe.LinkedDir = op.LinkedDir;
  oe.LinkedDirName = LinkedDirName(op);
  if (op.Claims) {
    fillEntity(
        oe, store, op.Claims->Claims, now, window,
        [&store](const std::string& key) { return store.NameOf(key); }, keyOf(store));
    oe.Tags = op.Claims->Claims.Tags;
    oe.Claims = payloadOf(op.Token);
  }
  return d;
}

DumpLookups LookupsOf(const Store& store) {
  DumpLookups l;
  // Three tables, each on a core of its own.
  parallelFor(
      3,
      [&](size_t table) {
        if (table == 0) {
          l.names = NamesOfIssuers(store);
        } else if (table == 1) {
          l.keys.reserve(store.Keys.size());
          for (const auto& [pub, key] : store.Keys) l.keys.emplace(pub, &key);
        } else {
          l.creds.reserve(store.Creds.size());
          for (const auto& [pub, path] : store.Creds) l.creds.emplace(pub, &path);
        }
      },
      1);
  return l;
}

AccountDump DumpAccount(const Store& store, const Account& acct, Time now, Duration window,
                        const DumpLookups& lookups, bool withClaims) {
  auto nameOf = [&](const std::string& key) {
    auto it = lookups.names.find(key);
    return it != lookups.names.end() ? it->second : store.NameOf(key);
  };
  auto findKey = [&](const std::string& pub) -> const KeyInfo* {
    auto it = lookups.keys.find(pub);
    return it != lookups.keys.end() ? it->second : nullptr;
  };
  const std::string systemKey =
      store.Op && store.Op->Claims ? store.Op->Claims->SystemAccount : std::string();

  AccountDump ae;
  fillBase(ae, store, acct, "account");
  ae.LinkedDir = acct.LinkedDir;
  ae.LinkedDirName = LinkedDirName(acct);
  if (acct.Claims) {
    fillEntity(ae, store, acct.Claims->Claims, now, window, nameOf, findKey);
    ae.Tags = acct.Claims->Claims.Tags;
    if (withClaims) ae.Claims = payloadOf(acct.Token);
    // An operator that names no system account has none, even for an
    // account whose claims lack a subject.
    ae.SystemAccount = !systemKey.empty() && acct.Claims->Claims.Subject == systemKey;
  }
  ae.Users.reserve(acct.Users.size());
  for (const User& user : acct.Users) {
    EntityDump& ue = ae.Users.emplace_back();
    fillBase(ue, store, user, "user");
    if (!user.Claims) continue;
    const jwt::Common& c = user.Claims->Claims;
    fillEntity(ue, store, c, now, window, nameOf, findKey);
    ue.Tags = c.Tags;
    if (withClaims) ue.Claims = payloadOf(user.Token);
    auto creds = lookups.creds.find(c.Subject);
    if (creds != lookups.creds.end()) ue.Creds = *creds->second;
    ue.Revoked = RevokedBy(user).has_value();
  }
  return ae;
}

Dump BuildDump(const Store& store, Time now, Duration window) {
  Dump d = DumpHead(store, now, window);
  if (!store.Op) return d;
  const DumpLookups lookups = LookupsOf(store);
  d.Accounts.reserve(store.Op->Accounts.size());
  for (const Account& acct : store.Op->Accounts) {
    d.Accounts.push_back(DumpAccount(store, acct, now, window, lookups));
  }
  return d;
}

std::string Dump::JSON() const {
  std::string text;
  WriteJSON(
      *this, Accounts.size(), [this](size_t i) { return Accounts[i]; },
      [&text](std::string_view piece) {
        text.append(piece);
        return true;
      });
  return text;
}

bool WriteJSON(const Dump& head, size_t count, const std::function<AccountDump(size_t)>& accountAt,
               const TextSink& sink) {
  if (!sink(HeadJSON(head))) return false;
  if (count == 0) {
    if (!sink("[]")) return false;
  } else {
    if (!sink("[\n")) return false;
    const bool written = writeInOrder(
        count,
        [&accountAt](size_t i) {
          return (i == 0 ? "    " : ",\n    ") + AccountJSON(accountAt(i));
        },
        sink);
    if (!written || !sink("\n  ]")) return false;
  }
  return sink(TailJSON(head));
}

int dump(const Runner& runner, bool json, std::ostream& out, std::ostream& err,
         std::unique_ptr<Store>* keep) {
  Loaded loaded = Load(runner, LoadFor::Dump);
  if (!loaded.store) {
    err << "corvane: "
        << base::Printable(loaded.err ? loaded.err->Message() : std::string("no store")) << "\n";
    return 1;
  }
  if (loaded.err) err << "corvane: warning: " << base::Printable(loaded.err->Message()) << "\n";

  std::unique_ptr<Store> own;
  std::unique_ptr<Store>& holder = keep != nullptr ? *keep : own;
  holder = std::move(loaded.store);
  const Store& store = *holder;
  // The JSON document carries the warnings; the tree has only standard error.
  if (!json) {
    for (const std::string& warning : store.Warnings) {
      err << "corvane: warning: " << base::Printable(warning) << "\n";
    }
  }
  const Time now = Now();
  const Duration window = std::chrono::hours(720);
  const Dump head = DumpHead(store, now, window);
  const DumpLookups lookups = LookupsOf(store);
  const size_t count = store.Op ? store.Op->Accounts.size() : 0;
  auto accountAt = [&](size_t i) {
    return DumpAccount(store, store.Op->Accounts[i], now, window, lookups, json);
  };
  // errno is cleared before each write, so a failure names the write's own error.
  int failure = 0;
  auto sink = [&](std::string_view text) {
    errno = 0;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) failure = errno;
    return static_cast<bool>(out);
  };
  bool written = json ? WriteJSON(head, count, accountAt, sink) && sink("\n")
                      : WriteTree(head, count, accountAt, now, sink);
  if (written) {
    errno = 0;
    out.flush();
    if (!out) failure = errno;
    written = static_cast<bool>(out);
  }
  if (!written) {
    std::string reason = failure != 0 ? std::strerror(failure) : "output stream failed";
    if (reason[0] >= 'A' && reason[0] <= 'Z') reason[0] += 'a' - 'A';
    err << "corvane: write: " << reason << "\n";
    return 1;
  }
  return 0;
}

}  // namespace corvane::nsc
