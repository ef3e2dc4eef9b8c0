// Building the dump record from a store, writing it as JSON, and the -json /
// -tree entry that main calls.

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
  auto key = store.Keys.find(c.Subject);
  if (key != store.Keys.end() && key->second.Stored()) {
    e.KeyStored = true;
    e.KeyPath = key->second.KeyPath;
  }
}

// The payload exactly as signed, so "claims" keeps the token's own key order.
std::string payloadOf(const std::string& token) {
  auto body = jwt::Payload(token);
  return body ? std::move(*body) : std::string();
}

template <typename Entity>
void fillBase(EntityDump& e, const Entity& entity, const char* kind) {
  e.Name = entity.Name;
  e.Kind = kind;
  e.Verified = entity.Verified;
  e.JWTPath = entity.Path;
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
  if (!e.Claims.empty()) {
    if (auto claims = jwt::ParseOrderedJson(e.Claims)) j["claims"] = std::move(*claims);
  }
  return j;
}

}  // namespace

void EntityDump::fill(const Store& store, const jwt::Common& claims, Time now, Duration window) {
  fillEntity(*this, store, claims, now, window,
             [&store](const std::string& key) { return store.NameOf(key); });
}

Dump BuildDump(const Store& store, Time now, Duration window) {
  Dump d;
  d.SoonWithin =
      std::to_string(std::chrono::duration_cast<std::chrono::hours>(window).count() / 24) + "d";
  d.StoreDir = store.Env.StoreDir;
  d.Operator = store.Env.Operator;
  d.CurrentAccount = store.Env.Account;
  d.Operators = store.Operators;
  d.Warnings = store.Warnings;
  if (!store.Op) return d;

  std::unordered_map<std::string, std::string> names;
  auto nameOf = [&](const std::string& key) -> const std::string& {
    auto it = names.find(key);
    if (it == names.end()) it = names.emplace(key, store.NameOf(key)).first;
    return it->second;
  };

  const Operator& op = *store.Op;
  EntityDump& oe = d.Entity.emplace();
  fillBase(oe, op, "operator");
  if (op.Claims) {
    fillEntity(oe, store, op.Claims->Claims, now, window, nameOf);
    oe.Tags = op.Claims->Claims.Tags;
    oe.Claims = payloadOf(op.Token);
  }
  const std::string systemKey = op.Claims ? op.Claims->SystemAccount : std::string();

  d.Accounts.reserve(op.Accounts.size());
  for (const Account& acct : op.Accounts) {
    AccountDump& ae = d.Accounts.emplace_back();
    fillBase(ae, acct, "account");
    if (acct.Claims) {
      fillEntity(ae, store, acct.Claims->Claims, now, window, nameOf);
      ae.Tags = acct.Claims->Claims.Tags;
      ae.Claims = payloadOf(acct.Token);
      // An operator that names no system account has none, even for an
      // account whose claims lack a subject.
      ae.SystemAccount = !systemKey.empty() && acct.Claims->Claims.Subject == systemKey;
    }
    ae.Users.reserve(acct.Users.size());
    for (const User& user : acct.Users) {
      EntityDump& ue = ae.Users.emplace_back();
      fillBase(ue, user, "user");
      if (!user.Claims) continue;
      const jwt::Common& c = user.Claims->Claims;
      fillEntity(ue, store, c, now, window, nameOf);
      ue.Tags = c.Tags;
      ue.Claims = payloadOf(user.Token);
      auto creds = store.Creds.find(c.Subject);
      if (creds != store.Creds.end()) ue.Creds = creds->second;
      if (acct.Claims) ue.Revoked = acct.Claims->Revocations.contains(c.Subject);
    }
  }
  return d;
}

std::string Dump::JSON() const {
  ojson j = ojson::object();
  j["store_dir"] = StoreDir;
  j["operator"] = Operator;
  if (!CurrentAccount.empty()) j["current_account"] = CurrentAccount;
  j["operators"] = Operators;
  j["expires_soon_within"] = SoonWithin;
  if (Entity) j["operator_jwt"] = entityJSON(*Entity);
  ojson accounts = ojson::array();
  for (const AccountDump& a : Accounts) {
    ojson aj = entityJSON(a);
    if (a.SystemAccount) aj["system_account"] = true;
    ojson users = ojson::array();
    for (const EntityDump& u : a.Users) users.push_back(entityJSON(u));
    aj["users"] = std::move(users);
    accounts.push_back(std::move(aj));
  }
  j["accounts"] = std::move(accounts);
  if (!Warnings.empty()) j["warnings"] = Warnings;
  // Names come from directory entries and need not be UTF-8; never throw on them.
  return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

int dump(const Runner& runner, bool json, std::ostream& out, std::ostream& err) {
  Loaded loaded = Load(runner);
  if (!loaded.store) {
    err << "corvane: "
        << base::Printable(loaded.err ? loaded.err->Message() : std::string("no store")) << "\n";
    return 1;
  }
  if (loaded.err) err << "corvane: warning: " << base::Printable(loaded.err->Message()) << "\n";

  const Time now = Now();
  const Dump d = BuildDump(*loaded.store, now, std::chrono::hours(720));
  errno = 0;
  if (json) {
    out << d.JSON() << "\n";
  } else {
    out << d.Tree(now);
  }
  out.flush();
  if (!out) {
    std::string reason = errno != 0 ? std::strerror(errno) : "output stream failed";
    if (reason[0] >= 'A' && reason[0] <= 'Z') reason[0] += 'a' - 'A';
    err << "corvane: write: " << reason << "\n";
    return 1;
  }
  return 0;
}

}  // namespace corvane::nsc
