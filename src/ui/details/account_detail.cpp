// An account's own sections: limits, default permissions, JetStream, exports,
// imports, mappings, signing keys, revocations, callout and tracing.
#include <algorithm>

#include "base/printable.h"

#include "ui/details/sections.h"
#include "ui/styles/palette.h"
#include "ui/tree/summary.h"

namespace corvane::ui {
namespace {

std::string yesNo(bool on) {
  return on ? "yes" : "no";
}

// Keeps the singular for one: 1 gives "1 replica", 3 gives "3 replicas".
std::string replicas(int n) {
  return n == 1 ? "1 replica" : std::to_string(n) + " replicas";
}

// Any type other than stream or service is shown as "unknown", so an unexpected value from the
// claims is not printed as it stands.
std::string typeName(const std::string& type) {
  return type == "stream" || type == "service" ? type : "unknown";
}

// Joins the parts with two spaces, with nothing before the first; an empty list gives an empty
// string.
std::string joinParts(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i > 0 ? "  " : "") + parts[i];
  return out;
}

// Counts go through nsc::Limit and sizes through nsc::Bytes; the two flags show as yes or no.
void limitsSection(DetailWriter& w, const jwt::OperatorLimits& l) {
  w.section("Limits");
  w.row("Connections", nsc::Limit(l.Conn));
  w.row("Leaf node connections", nsc::Limit(l.LeafNodeConn));
  w.row("Data", nsc::Bytes(l.Data));
  w.row("Message payload", nsc::Bytes(l.Payload));
  w.row("Subscriptions", nsc::Limit(l.Subs));
  w.row("Imports", nsc::Limit(l.Imports));
  w.row("Exports", nsc::Limit(l.Exports));
  w.row("Wildcard exports", yesNo(l.WildcardExports));
  w.row("Disallow bearer tokens", yesNo(l.DisallowBearer));
}

// With tiers, writes one section per tier number: tiers {1, 3} give "JetStream tier R1 (1
// replica)" and "JetStream tier R3 (3 replicas)". A tier number absent from JetStreamTiered shows
// default-constructed limits. Without tiers, the global limits are shown instead, and zero memory
// and zero disk storage read as not enabled.
void jetStreamSections(DetailWriter& w, const jwt::AccountClaims& c) {
  const std::vector<int> tiers = nsc::TierNumbers(&c);
  for (int n : tiers) {
    w.section("JetStream tier R" + std::to_string(n) + " (" + replicas(n) + ")");
    auto it = c.Limits.JetStreamTiered.find("R" + std::to_string(n));
    jsDetail(w, it != c.Limits.JetStreamTiered.end() ? it->second : jwt::JetStreamLimits{});
  }
  // The tiered and the global layouts never appear together.
  if (!tiers.empty()) return;
  w.section("JetStream");
  const jwt::JetStreamLimits& js = c.Limits.JetStream;
  if (js.MemoryStorage == 0 && js.DiskStorage == 0) {
    w.row("Enabled", "no");
    return;
  }
  w.row("Enabled", "yes (global tier)");
  jsDetail(w, js);
}

}  // namespace

// The rows are indented by two spaces so they read as part of the heading above them.
void jsDetail(DetailWriter& w, const jwt::JetStreamLimits& js) {
  w.row("  Memory storage", nsc::Bytes(js.MemoryStorage));
  w.row("  Disk storage", nsc::Bytes(js.DiskStorage));
  w.row("  Streams", nsc::Limit(js.Streams));
  w.row("  Consumers", nsc::Limit(js.Consumer));
  w.row("  Max ack pending", nsc::Limit(js.MaxAckPending));
  w.row("  Max memory stream", nsc::Bytes(js.MemoryMaxStreamBytes));
  w.row("  Max disk stream", nsc::Bytes(js.DiskMaxStreamBytes));
  w.row("  Max bytes required", yesNo(js.MaxBytesRequired));
}

// The parts are the type, the subject and public or private (from TokenReq), then only what is
// set. For example, a service export on "foo.>" that requires a token and has response type
// "Stream" gives "service  foo.>  private  Stream". A response type is shown only for services,
// and the token position only when it is above 0.
std::string exportLine(const jwt::Export& e) {
  std::vector<std::string> parts = {typeName(e.Type), e.Subject, e.TokenReq ? "private" : "public"};
  if (e.Type == "service" && !e.ResponseType.empty()) parts.push_back(e.ResponseType);
  if (e.Latency) parts.push_back("latency " + e.Latency->Results);
  if (e.AccountTokenPosition > 0) {
    parts.push_back("token pos " + std::to_string(e.AccountTokenPosition));
  }
  if (!e.Revocations.empty()) parts.push_back(std::to_string(e.Revocations.size()) + " revoked");
  if (e.AllowTrace) parts.push_back("trace");
  return joinParts(parts);
}

// Names the exporting account through the store. The local subject is preferred over To, and "as"
// is added only when that subject differs from the imported one.
std::string importLine(const nsc::Store& store, const jwt::Import& i) {
  std::vector<std::string> parts = {typeName(i.Type), i.Subject, "from " + store.NameOf(i.Account)};
  const std::string& local = i.LocalSubject.empty() ? i.To : i.LocalSubject;
  if (!local.empty() && local != i.Subject) parts.push_back("as " + local);
  if (!i.Token.empty()) parts.push_back("activation");
  if (i.Share) parts.push_back("share");
  if (i.AllowTrace) parts.push_back("trace");
  return joinParts(parts);
}

// An account whose claims did not decode shows only its directory and user count; every later
// section reads the claims.
void accountDetail(DetailWriter& w, const nsc::Store& store, const nsc::Account& acct) {
  const Palette& p = palette();
  w.section("Account");
  w.row("Directory", acct.Dir);
  w.row("Users", std::to_string(acct.Users.size()));
  if (!acct.Claims) return;
  const jwt::AccountClaims& c = *acct.Claims;

  // The role row appears only when the operator's claims name this account's subject as the system
  // account.
  if (store.Op && store.Op->Claims && store.Op->Claims->SystemAccount == c.Claims.Subject) {
    w.row("Role", "system account of the operator");
  }
  w.row("Description", c.Description);
  w.row("Info URL", c.InfoURL);
  w.rows("Tags", c.Claims.Tags);

  limitsSection(w, c.Limits);
  w.section("Default permissions (users without their own)");
  permDetail(w, c.DefaultPermissions);
  jetStreamSections(w, c);

  w.section("Exports (" + std::to_string(c.Exports.size()) + ")");
  for (const jwt::Export& e : c.Exports) w.row(e.Name, exportLine(e));
  // An empty row under an empty list's heading shows "(none)", because DetailWriter writes that
  // for an empty value.
  if (c.Exports.empty()) w.row("", "");
  w.section("Imports (" + std::to_string(c.Imports.size()) + ")");
  for (const jwt::Import& i : c.Imports) w.row(i.Name, importLine(store, i));
  if (c.Imports.empty()) w.row("", "");

  const std::vector<nsc::MappingEntry> mappings = nsc::MappingList(c.Mappings);
  if (!mappings.empty()) {
    w.section("Subject mappings (" + std::to_string(mappings.size()) + ")");
    for (const nsc::MappingEntry& m : mappings) {
      // A mapping to "bar" with weight 50 in cluster "east" reads "→ bar  50%  cluster east".
      std::string value = "→ " + m.To + "  " + std::to_string(m.Weight) + "%";
      if (!m.Cluster.empty()) value += "  cluster " + m.Cluster;
      w.row(m.From, value);
    }
  }

  w.section("Signing keys");
  const std::vector<std::string> keys = nsc::SigningKeyList(c.SigningKeys);
  // keyList returns one line per key in the same order, so lines[i] belongs to keys[i] and each
  // scope note is added to its own key's line.
  std::vector<std::string> lines = keyList(store, keys);
  for (size_t i = 0; i < keys.size(); ++i) {
    if (auto scope = nsc::Scoped(c.SigningKeys, keys[i])) {
      lines[i] += p.dimStyle.Render("  scoped: role " + base::Printable(scope->Role));
    }
  }
  w.styledRows("Keys", lines);

  if (!c.Revocations.empty()) {
    w.section("Revocations (" + std::to_string(c.Revocations.size()) + ")");
    for (const nsc::Revocation& r : nsc::Revocations(c.Revocations)) {
      const nsc::User* user = store.UserOf(acct, r.Key);
      // A revocation counts as lifted when the revoked key belongs to a user of this account and
      // RevokedBy does not hold for that user; the row then adds a warning.
      const bool lifted = user != nullptr && !nsc::RevokedBy(*user);
      // The key comes last: it is what a narrow pane cuts.
      w.styledRow(store.NameOf(r.Key),
                  "credentials issued before " + nsc::Date(time0(r.At)) + " are rejected" +
                      (lifted ? "  " + p.warnStyle.Render("(its JWT was issued later: accepted)")
                              : std::string()) +
                      "  " + p.dimStyle.Render(base::Printable(r.Key)));
    }
  }

  const jwt::ExternalAuthorization& auth = c.Authorization;
  // The callout section opens only when auth users or a curve key are set; allowed accounts alone
  // do not open it.
  if (!auth.AuthUsers.empty() || !auth.XKey.empty()) {
    w.section("Auth callout");
    w.styledRows("Auth users", labelKeys(store, auth.AuthUsers));
    w.styledRows("Allowed accounts", labelKeys(store, auth.AllowedAccounts));
    w.row("Curve key", auth.XKey);
  }

  // Tracing is optional in the claims; sampling is shown as a percentage.
  if (c.Trace) {
    w.section("Message tracing");
    w.row("Destination", c.Trace->Destination);
    w.row("Sampling", std::to_string(c.Trace->Sampling) + "%");
  }
}

}  // namespace corvane::ui
