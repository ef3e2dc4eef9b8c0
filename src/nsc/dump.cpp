// Building the dump records from a store, writing them as JSON, and the
// -json / -tree entry that main calls.

#include "nsc/dump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <ostream>
#include <unordered_map>

#include "base/printable.h"
#include "jwt/decode.h"
#include "jwt/json_text.h"
#include "nsc/calendar.h"
#include "nsc/parallel.h"
#include "nsc/plan_targets.h"

namespace corvane::nsc {
namespace {

using ojson = nlohmann::ordered_json;

// What "issuer_name" is made of; BuildDump memoises it, since every user of an
// account names the same issuer and NameOf scans the whole store.
template <typename NameFn>
void fillEntity(EntityDump& e, const Store& store, const jwt::Common& c, Time now, Duration window,
                NameFn&& nameOf) {
  e.PublicKey = c.Subject;
  e.Issuer = c.Issuer;
  e.IssuerName = c.Issuer != c.Subject ? nameOf(c.Issuer) : std::string();
  e.IssuedAt = c.IssuedAt;
  e.Expires = c.Expires;
  e.NotBefore = c.NotBefore;
  e.Expired = nsc::Expired(&c, now);
  e.ExpiresSoon = ExpiresWithin(&c, now, window);
  const std::optional<bool> stored = store.KeyStored(c.Subject);
  e.KeyKnown = stored.has_value();
  if (stored.value_or(false)) {
    e.KeyStored = true;
    e.KeyPath = store.Keys.find(c.Subject)->second.KeyPath;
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

// RFC 3339 in the local zone, "Z" for UTC, the way a JSON time is written.
// Its four-digit year cannot hold every claim time: one outside years 0 to
// 9999 is written as the nearest end of that range.
std::string rfc3339(int64_t unixSeconds) {
  CalendarTime t = Calendar(unixSeconds, false);
  if (t.Year < 0) return "0000-01-01T00:00:00Z";
  if (t.Year > 9999) return "9999-12-31T23:59:59Z";
  char clock[16];
  snprintf(clock, sizeof clock, "T%02d:%02d:%02d", t.Hour, t.Minute, t.Second);
  const std::string out = DayText(t) + clock;
  int64_t off = t.Offset;
  if (off == 0) return out + "Z";
  const char sign = off < 0 ? '-' : '+';
  if (off < 0) off = -off;
  char zone[16];
  snprintf(zone, sizeof zone, "%c%02d:%02d", sign, static_cast<int>(off / 3600),
           static_cast<int>(off % 3600 / 60));
  return out + zone;
}

ojson entityJSON(const EntityDump& e) {
  ojson j = ojson::object();
  j["name"] = e.Name;
  j["kind"] = e.Kind;
  if (!e.PublicKey.empty()) j["public_key"] = e.PublicKey;
  if (!e.Issuer.empty()) j["issuer"] = e.Issuer;
  if (!e.IssuerName.empty()) j["issuer_name"] = e.IssuerName;
  if (e.IssuedAt != 0) j["issued_at"] = rfc3339(e.IssuedAt);
  if (e.Expires != 0) j["expires"] = rfc3339(e.Expires);
  if (e.NotBefore != 0) j["not_before"] = rfc3339(e.NotBefore);
  j["expired"] = e.Expired;
  j["expires_soon"] = e.ExpiresSoon;
  j["verified"] = e.Verified;
  if (!e.Error.empty()) j["error"] = e.Error;
  j["key_stored"] = e.KeyStored;
  if (!e.KeyPath.empty()) j["key_path"] = e.KeyPath;
  if (!e.Creds.empty()) j["creds"] = e.Creds;
  if (e.Revoked) j["revoked"] = true;
  if (!e.Tags.empty()) j["tags"] = e.Tags;
  j["jwt_path"] = e.JWTPath;
  if (!e.JWTLink.empty()) j["jwt_link"] = e.JWTLink;
  if (!e.LinkedDir.empty()) {
    j["dir_link"] = {{"path", e.LinkedDir.Path}, {"target", e.LinkedDir.Target}};
  }
  if (!e.Claims.empty()) {
    if (auto claims = jwt::ParseOrderedJson(e.Claims)) j["claims"] = std::move(*claims);
  }
  return j;
}

std::string textOf(const ojson& j) {
  // Names come from directory entries and need not be UTF-8; never throw on them.
  return j.dump(2, ' ', false, ojson::error_handler_t::replace);
}

// A top-level text placed levels deep in the document: every line after the
// first moves right. Strings hold no raw newline, so each one ends a line.
std::string indented(const std::string& text, size_t levels) {
  const std::string pad(levels * 2, ' ');
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  size_t from = 0;
  for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', from)) {
    out.append(text, from, nl + 1 - from);
    out += pad;
    from = nl + 1;
  }
  out.append(text, from);
  return out;
}

// The document up to the accounts' array, which follows at once.
std::string headText(const Dump& d) {
  ojson j = ojson::object();
  j["store_dir"] = d.StoreDir;
  j["operator"] = d.Operator;
  if (!d.CurrentAccount.empty()) j["current_account"] = d.CurrentAccount;
  j["operators"] = d.Operators;
  j["expires_soon_within"] = d.SoonWithin;
  if (d.Entity) j["operator_jwt"] = entityJSON(*d.Entity);
  std::string text = textOf(j);
  text.resize(text.size() - 2);  // the closing "\n}" comes after the accounts
  return text + ",\n  \"accounts\": ";
}

// The document after the accounts' array.
std::string tailText(const Dump& d) {
  std::string text;
  if (!d.Warnings.empty()) text = ",\n  \"warnings\": " + indented(textOf(ojson(d.Warnings)), 1);
  return text + "\n}";
}

// An entry of the accounts' array, without its indent.
std::string accountText(const AccountDump& a) {
  ojson aj = entityJSON(a);
  if (a.SystemAccount) aj["system_account"] = true;
  ojson users = ojson::array();
  for (const EntityDump& u : a.Users) users.push_back(entityJSON(u));
  aj["users"] = std::move(users);
  return indented(textOf(aj), 2);
}

}  // namespace

void EntityDump::fill(const Store& store, const jwt::Common& claims, Time now, Duration window) {
  fillEntity(*this, store, claims, now, window,
             [&store](const std::string& key) { return store.NameOf(key); });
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
    fillEntity(oe, store, op.Claims->Claims, now, window,
               [&store](const std::string& key) { return store.NameOf(key); });
    oe.Tags = op.Claims->Claims.Tags;
    oe.Claims = payloadOf(op.Token);
  }
  return d;
}

AccountDump DumpAccount(const Store& store, const Account& acct, Time now, Duration window,
                        const IssuerNames& names, bool withClaims) {
  auto nameOf = [&](const std::string& key) {
    auto it = names.find(key);
    return it != names.end() ? it->second : store.NameOf(key);
  };
  const std::string systemKey =
      store.Op && store.Op->Claims ? store.Op->Claims->SystemAccount : std::string();

  AccountDump ae;
  fillBase(ae, store, acct, "account");
  ae.LinkedDir = acct.LinkedDir;
  ae.LinkedDirName = LinkedDirName(acct);
  if (acct.Claims) {
    fillEntity(ae, store, acct.Claims->Claims, now, window, nameOf);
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
    fillEntity(ue, store, c, now, window, nameOf);
    ue.Tags = c.Tags;
    if (withClaims) ue.Claims = payloadOf(user.Token);
    auto creds = store.Creds.find(c.Subject);
    if (creds != store.Creds.end()) ue.Creds = creds->second;
    ue.Revoked = RevokedBy(user).has_value();
  }
  return ae;
}

Dump BuildDump(const Store& store, Time now, Duration window) {
  Dump d = DumpHead(store, now, window);
  if (!store.Op) return d;
  const IssuerNames names = NamesOfIssuers(store);
  d.Accounts.reserve(store.Op->Accounts.size());
  for (const Account& acct : store.Op->Accounts) {
    d.Accounts.push_back(DumpAccount(store, acct, now, window, names));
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
  if (!sink(headText(head))) return false;
  if (count == 0) {
    if (!sink("[]")) return false;
  } else {
    if (!sink("[\n")) return false;
    const bool written = writeInOrder(
        count,
        [&accountAt](size_t i) {
          return (i == 0 ? "    " : ",\n    ") + accountText(accountAt(i));
        },
        sink);
    if (!written || !sink("\n  ]")) return false;
  }
  return sink(tailText(head));
}

int dump(const Runner& runner, bool json, std::ostream& out, std::ostream& err,
         std::unique_ptr<Store>* keep) {
  Loaded loaded = Load(runner);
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
  const IssuerNames names = NamesOfIssuers(store);
  const size_t count = store.Op ? store.Op->Accounts.size() : 0;
  auto accountAt = [&](size_t i) {
    return DumpAccount(store, store.Op->Accounts[i], now, window, names, json);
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
