/*
 * Turns a decoded JWT payload into operator, account or user claims. Each *FromJson makes one
 * ParseState, wraps the payload in a Fields view at path "" and hands the "nats" object and its
 * nested objects to the read helpers. The helpers report errors into that shared state instead of
 * returning them, so reading goes on past a bad key. finish then yields either the record or the
 * state's error. Parse* run ParseJson on the text first and return its error unchanged.
 */
#include "jwt/claims_json.h"

#include <algorithm>
#include <cctype>

#include "jwt/decode.h"
#include "jwt/json_fields.h"

namespace corvane::jwt {

namespace {

// Older tokens carry the claim type and tags at the top level.
void readCommon(const Fields& top, const Fields& nats, Common& c) {
  top.str("jti", c.ID);
  top.i64("iat", c.IssuedAt);
  top.str("iss", c.Issuer);
  top.str("name", c.Name);
  top.str("sub", c.Subject);
  top.str("aud", c.Audience);
  top.i64("exp", c.Expires);
  top.i64("nbf", c.NotBefore);
  nats.strings("tags", c.Tags);
  nats.str("type", c.Type);
  nats.i32("version", c.Version);
  // A non-empty top-level "type" marks a v1 token: it replaces nats.type, top-level tags are read
  // into the same Tags, and Version becomes 1 whatever nats.version said.
  std::string v1Type;
  top.str("type", v1Type);
  if (!v1Type.empty()) {
    c.Type = v1Type;
    top.strings("tags", c.Tags);
    c.Version = 1;
  }
}

void readPermission(const Fields& f, Permission& p) {
  f.strings("allow", p.Allow);
  f.strings("deny", p.Deny);
}

void readPermissions(const Fields& f, Permissions& p) {
  readPermission(f.object("pub"), p.Pub);
  readPermission(f.object("sub"), p.Sub);
  // Resp is set only when a "resp" object is present, so an absent one stays nullopt rather than a
  // zero limit.
  Fields resp = f.object("resp");
  if (resp.present()) {
    ResponsePermission r;
    resp.i32("max", r.MaxMsgs);
    resp.i64("ttl", r.TTLNanos);
    p.Resp = r;
  }
}

// Source networks are a list, or one comma-separated text that is lower-cased,
// trimmed and stripped of empty and repeated entries.
void readSrc(const Fields& f, std::vector<std::string>& out) {
  const json* v = f.get("src");
  if (v == nullptr) return;
  // A list, or any other non-string value, goes to the strings reader, which reports its own type
  // errors.
  if (!v->is_string()) return f.strings("src", out);
  std::string text = v->get<std::string>();
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  out.clear();
  size_t start = 0;
  // The bound is "<=" so the text after the last comma is read too. For example "A, a,,b" becomes
  // "a, a,,b" and then the items "a", "a" (a repeat, skipped), "" (skipped) and "b", giving ["a",
  // "b"]. An empty text yields one empty item and an empty list.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    std::string item = text.substr(start, comma - start);
    size_t b = item.find_first_not_of(" \t\r\n\v\f");
    size_t e = item.find_last_not_of(" \t\r\n\v\f");
    item = b == std::string::npos ? "" : item.substr(b, e - b + 1);
    if (!item.empty() && std::find(out.begin(), out.end(), item) == out.end()) {
      out.push_back(item);
    }
    start = comma + 1;
  }
}

void readUserPermissionLimits(const Fields& f, UserPermissionLimits& u) {
  // Permissions and limits sit side by side in the one object f, so all of these readers share it.
  readPermissions(f, u.Perms);
  readSrc(f, u.Limits.Src);
  for (const json* t : f.array("times")) {
    // Each element gets its own view, with ".times" added to the path so that errors name the key.
    Fields tf(f.state(), t, f.path() + ".times");
    TimeRange r;
    tf.str("start", r.Start);
    tf.str("end", r.End);
    u.Limits.Times.push_back(r);
  }
  f.str("times_location", u.Limits.Locale);
  f.i64("subs", u.Limits.Subs);
  f.i64("data", u.Limits.Data);
  f.i64("payload", u.Limits.Payload);
  f.boolean("bearer_token", u.BearerToken);
  f.strings("allowed_connection_types", u.AllowedConnectionTypes);
}

void readJetStream(const Fields& f, JetStreamLimits& js) {
  f.i64("mem_storage", js.MemoryStorage);
  f.i64("disk_storage", js.DiskStorage);
  f.i64("streams", js.Streams);
  f.i64("consumer", js.Consumer);
  f.i64("max_ack_pending", js.MaxAckPending);
  f.i64("mem_max_stream_bytes", js.MemoryMaxStreamBytes);
  f.i64("disk_max_stream_bytes", js.DiskMaxStreamBytes);
  f.boolean("max_bytes_required", js.MaxBytesRequired);
}

void readLimits(const Fields& f, OperatorLimits& l) {
  f.i64("subs", l.Subs);
  f.i64("data", l.Data);
  f.i64("payload", l.Payload);
  f.i64("imports", l.Imports);
  f.i64("exports", l.Exports);
  f.boolean("wildcards", l.WildcardExports);
  f.boolean("disallow_bearer", l.DisallowBearer);
  f.i64("conn", l.Conn);
  f.i64("leaf", l.LeafNodeConn);
  readJetStream(f, l.JetStream);
  Fields tiers = f.object("tiered_limits");
  for (const auto& [name, value] : tiers.entries()) {
    // operator[] creates the tier before it is read, so a tier whose fields are wrong still leaves
    // an entry.
    readJetStream(Fields(f.state(), value, tiers.path() + "." + name), l.JetStreamTiered[name]);
  }
  // Tiers replace the flat JetStream limits, as the published library reads them.
  if (!l.JetStreamTiered.empty()) l.JetStream = JetStreamLimits{};
}

// Export and import types are the names of Go's enumeration; nothing else reads.
void readExportType(const Fields& f, std::string& out) {
  const json* v = f.get("type");
  if (v == nullptr) return;
  // On a non-string value or an unknown name, out keeps its prior value and the error goes to the
  // state. Imports use this reader too.
  if (!v->is_string()) return f.state().typeError(*v, f.path() + ".type", "string");
  const auto& s = v->get_ref<const std::string&>();
  if (s != "stream" && s != "service") return f.state().fail("unknown export type " + Quote(s));
  out = s;
}

// Sampling is a percentage, or "headers" (any case) for header-triggered tracking.
void readSampling(const Fields& f, int& out) {
  const json* v = f.get("sampling");
  if (v == nullptr) return;
  // Only a string can be "headers", in any case: "Headers" becomes -1. Any other string, and every
  // number, is left to i32.
  if (v->is_string()) {
    std::string s = v->get<std::string>();
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    if (s == "headers") {
      out = -1;
      return;
    }
  }
  f.i32("sampling", out);
}

Export readExport(const Fields& f) {
  Export e;
  f.str("name", e.Name);
  f.str("subject", e.Subject);
  readExportType(f, e.Type);
  f.boolean("token_req", e.TokenReq);
  f.i64Map("revocations", e.Revocations);
  f.str("response_type", e.ResponseType);
  f.i64("response_threshold", e.ResponseThreshold);
  // Latency is set only when "service_latency" is present, with Sampling read through
  // readSampling.
  Fields lat = f.object("service_latency");
  if (lat.present()) {
    ServiceLatency sl;
    readSampling(lat, sl.Sampling);
    lat.str("results", sl.Results);
    e.Latency = sl;
  }
  f.u32("account_token_position", e.AccountTokenPosition);
  f.boolean("advertise", e.Advertise);
  f.boolean("allow_trace", e.AllowTrace);
  f.str("description", e.Description);
  f.str("info_url", e.InfoURL);
  return e;
}

Import readImport(const Fields& f) {
  Import i;
  f.str("name", i.Name);
  f.str("subject", i.Subject);
  f.str("account", i.Account);
  f.str("token", i.Token);
  f.str("to", i.To);
  f.str("local_subject", i.LocalSubject);
  readExportType(f, i.Type);
  f.boolean("share", i.Share);
  f.boolean("allow_trace", i.AllowTrace);
  return i;
}

// Signing keys mix plain keys and scope objects; other elements are skipped,
// as the published library does.
void readSigningKeys(const Fields& nats, std::map<std::string, std::optional<UserScope>>& out) {
  std::string path = nats.path() + ".signing_keys";
  for (const json* e : nats.array("signing_keys")) {
    if (e->is_string()) {
      // A key given both plain and as a scope keeps whichever element comes later.
      out[e->get<std::string>()] = std::nullopt;
      continue;
    }
    if (!e->is_object()) continue;
    Fields f(nats.state(), e, path);
    const json* kind = f.get("kind");
    // A missing kind, a non-string kind or any kind other than "user_scope" records a failure and
    // ends the loop, so later elements are not read.
    if (kind == nullptr || !kind->is_string() || *kind != "user_scope") {
      std::string name = kind != nullptr && kind->is_string() ? kind->get<std::string>() : "";
      nats.state().fail("unknown signing key scope " + Quote(name));
      return;
    }
    UserScope s;
    // A template without limits means no limits, not zero.
    s.Template.Limits.Subs = s.Template.Limits.Data = s.Template.Limits.Payload = -1;
    f.str("kind", s.Kind);
    f.str("key", s.Key);
    f.str("role", s.Role);
    f.str("description", s.Description);
    readUserPermissionLimits(f.object("template"), s.Template);
    // The entry is keyed by the scope's own "key" field, not by its position in the list.
    out[s.Key] = std::move(s);
  }
}

// Claims that were read only in part are dropped once any reader has recorded an error.
template <typename Claims>
Expected<Claims> finish(ParseState& state, Claims claims) {
  if (state.err) return std::unexpected(*state.err);
  return claims;
}

}  // namespace

Expected<OperatorClaims> OperatorFromJson(const json& payload) {
  ParseState state;
  OperatorClaims c;
  Fields top(state, &payload, "");
  Fields nats = top.object("nats");
  readCommon(top, nats, c.Claims);
  nats.strings("signing_keys", c.SigningKeys);
  nats.str("account_server_url", c.AccountServerURL);
  nats.strings("operator_service_urls", c.OperatorServiceURLs);
  nats.str("system_account", c.SystemAccount);
  nats.str("assert_server_version", c.AssertServerVersion);
  nats.boolean("strict_signing_key_usage", c.StrictSigningKeyUsage);
  return finish(state, std::move(c));
}

Expected<AccountClaims> AccountFromJson(const json& payload) {
  ParseState state;
  AccountClaims c;
  Fields top(state, &payload, "");
  Fields nats = top.object("nats");
  readCommon(top, nats, c.Claims);
  for (const json* e : nats.array("imports")) {
    // The path is fixed at "nats.imports", and elements that are not present() are skipped.
    Fields f(state, e, "nats.imports");
    if (f.present()) c.Imports.push_back(readImport(f));
  }
  for (const json* e : nats.array("exports")) {
    Fields f(state, e, "nats.exports");
    if (f.present()) c.Exports.push_back(readExport(f));
  }
  readLimits(nats.object("limits"), c.Limits);
  readSigningKeys(nats, c.SigningKeys);
  nats.i64Map("revocations", c.Revocations);
  readPermissions(nats.object("default_permissions"), c.DefaultPermissions);
  Fields mappings = nats.object("mappings");
  for (const auto& [subject, value] : mappings.entries()) {
    std::string path = mappings.path() + "." + subject;
    // The subject's entry is created before its value is checked. A null value leaves an empty
    // list, and a value that is neither an array nor null records a type error and stops reading
    // the remaining mappings.
    auto& targets = c.Mappings[subject];
    if (!value->is_array() && !value->is_null()) {
      state.typeError(*value, path, "array");
      break;
    }
    if (value->is_null()) continue;
    for (const json& m : *value) {
      Fields f(state, &m, path);
      WeightedMapping w;
      f.str("subject", w.Subject);
      f.u8("weight", w.Weight);
      f.str("cluster", w.Cluster);
      targets.push_back(w);
    }
  }
  Fields auth = nats.object("authorization");
  auth.strings("auth_users", c.Authorization.AuthUsers);
  auth.strings("allowed_accounts", c.Authorization.AllowedAccounts);
  auth.str("xkey", c.Authorization.XKey);
  Fields trace = nats.object("trace");
  // Trace stays nullopt unless "trace" is present.
  if (trace.present()) {
    MsgTrace t;
    trace.str("dest", t.Destination);
    trace.i32("sampling", t.Sampling);
    c.Trace = t;
  }
  nats.str("cluster_traffic", c.ClusterTraffic);
  nats.str("description", c.Description);
  nats.str("info_url", c.InfoURL);
  return finish(state, std::move(c));
}

Expected<UserClaims> UserFromJson(const json& payload) {
  ParseState state;
  UserClaims c;
  Fields top(state, &payload, "");
  Fields nats = top.object("nats");
  readCommon(top, nats, c.Claims);
  readUserPermissionLimits(nats, c.User);
  nats.str("issuer_account", c.IssuerAccount);
  // This holds for a v1 token, and also when nats says version 1. The top-level issuer_account is
  // read after nats', so when it is present it wins.
  if (!c.Claims.Type.empty() && c.Claims.Version == 1) top.str("issuer_account", c.IssuerAccount);
  return finish(state, std::move(c));
}

// A JSON syntax error comes back as ParseJson's error, and the claims reader is never run.
Expected<OperatorClaims> ParseOperator(std::string_view text) {
  auto j = ParseJson(text);
  if (!j) return std::unexpected(j.error());
  return OperatorFromJson(*j);
}

Expected<AccountClaims> ParseAccount(std::string_view text) {
  auto j = ParseJson(text);
  if (!j) return std::unexpected(j.error());
  return AccountFromJson(*j);
}

Expected<UserClaims> ParseUser(std::string_view text) {
  auto j = ParseJson(text);
  if (!j) return std::unexpected(j.error());
  return UserFromJson(*j);
}

}  // namespace corvane::jwt
