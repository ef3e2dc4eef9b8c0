/*
 * Supplies the row sets and checks that the entity editors share: validity rows, permission rows
 * with response limits, and subject, connection-type, time and time-zone checks. Each check
 * returns nullopt to accept or a message to refuse. permFields and permsFromEditor agree on the
 * row keys, such as pub_allow and resp_max. permLimitsFromEditor adds the limit fields, reading
 * rows named bearer, payload, data, subs, src, times, locale and conn by key.
 */
#include "ui/actions/editor_sections.h"

#include <algorithm>
#include <cctype>

#include "base/quote.h"
#include "base/strings.h"
#include "nsc/claims.h"
#include "nsc/subjects.h"
#include "nsc/time_zone.h"

namespace corvane::ui {

namespace {

constexpr char kExpiryHint[] =
    "0 = never, yyyy-mm-dd, or 30d / 2w / 6M / 1y (m = minutes, h = hours); blank keeps the "
    "current value";
constexpr char kTTLWithoutMax[] =
    "a TTL goes only with \"Responses per request\": set a count there, or clear the TTL";
constexpr char kStartHint[] =
    "0 = now, yyyy-mm-dd, or a relative amount; blank keeps the current value";

// Blank means no response permission. Otherwise, text that does not parse, or parses below 1 (such
// as 0), is refused.
std::optional<std::string> checkRespMax(const std::string& text) {
  if (text.empty()) return std::nullopt;
  auto n = nsc::ParseLimit(text);
  if (!n || *n < 1) return "a count of 1 or more, or blank";
  return std::nullopt;
}

// Casts through unsigned char, since std::toupper is undefined for negative char values.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// A function-local static, so the list is built once and shared by the check and its message.
const std::vector<std::string>& knownConnTypes() {
  static const std::vector<std::string> types = {
      "STANDARD", "WEBSOCKET", "LEAFNODE", "LEAFNODE_WS", "MQTT", "MQTT_WS", "IN_PROCESS"};
  return types;
}

// Null claims or an Expires of 0 show "never". The expiry and start rows start blank and show
// (keep).
std::vector<Field> validityFields(const jwt::Common* claims) {
  const bool expires = claims != nullptr && claims->Expires != 0;
  return {
      section("Validity"),
      infoField("Expires now", expires ? nsc::Date(nsc::ExpiresAt(claims)) : "never"),
      textField("expiry", "New expiry", "", kExpiryHint, "(keep)", nsc::ValidExpiry),
      textField("start", "New start", "", kStartHint, "(keep)", nsc::ValidExpiry),
  };
}

// Unlike the optional checks below, this one does not trim: blank or all-whitespace text counts as
// missing, and any space or tab, at the edges or inside, is refused before CheckSubject runs.
std::optional<std::string> validSubject(const std::string& text) {
  if (text.find_first_not_of(" \t") == std::string::npos) return "a subject is required";
  if (text.find_first_of(" \t") != std::string::npos) return "no spaces in a subject";
  return nsc::CheckSubject(text);
}

// Blank after trimming is accepted; otherwise the trimmed text must pass the literal-subject
// check.
std::optional<std::string> optionalLiteralSubject(const std::string& text) {
  const std::string subject(base::TrimSpace(text));
  if (subject.empty()) return std::nullopt;
  return nsc::CheckLiteralSubject(subject);
}

std::optional<std::string> optionalSubject(const std::string& text) {
  const std::string subject(base::TrimSpace(text));
  if (subject.empty()) return std::nullopt;
  return nsc::CheckSubject(subject);
}

// Checks each comma-separated entry in turn and returns the first failure. queue is true for the
// subscribe rows, whose entries may carry a queue group.
Validator checkPermissions(bool queue) {
  return [queue](const std::string& text) -> std::optional<std::string> {
    for (const std::string& entry : nsc::SplitList(text)) {
      if (auto bad = nsc::CheckPermission(entry, queue)) return bad;
    }
    return std::nullopt;
  };
}

std::vector<Field> permFields(const std::string& title, const nsc::Perms& perms) {
  std::vector<Field> rows = {
      section(title),
      listField("pub_allow", "Publish allow", perms.PubAllow,
                "subjects, comma-separated (wildcards * and > allowed)"),
      listField("pub_deny", "Publish deny", perms.PubDeny, "subjects, comma-separated"),
      listField("sub_allow", "Subscribe allow", perms.SubAllow,
                "subjects, comma-separated; \"subject queue\" restricts a queue group"),
      listField("sub_deny", "Subscribe deny", perms.SubDeny, "subjects, comma-separated"),
      textField("resp_max", "Responses per request",
                perms.RespMax > 0 ? std::to_string(perms.RespMax) : "",
                "allow publishing replies to requests: how many (blank: no response permission)",
                "(none)", checkRespMax),
      textField("resp_ttl", "Response TTL", perms.RespTTL,
                "how long a reply may be published after the request (5s, 2m…); blank: no limit",
                "(none)", nsc::ValidTTL),
  };
  // Only the four list rows get the permission check; the rows whose keys start with "sub" also
  // allow a queue part.
  for (Field& row : rows) {
    if (row.kind == fieldList) row.validate = checkPermissions(row.key.starts_with("sub"));
  }
  // nsc would take a TTL alone as a response permission of its default count,
  // which the row above says is none: refused on OK, said while typing.
  const auto ttlWithoutMax = [](const Editor& ed) -> std::optional<std::string> {
    if (ed.str("resp_ttl").empty() || !ed.str("resp_max").empty()) return std::nullopt;
    return kTTLWithoutMax;
  };
  // Attached to the TTL row, which is the last one. The same check gives both the refusal on OK
  // and the remark shown while editing, which is empty when all is fine.
  rows.back().checkRows = ttlWithoutMax;
  rows.back().remark = [ttlWithoutMax](const Editor& ed) { return ttlWithoutMax(ed).value_or(""); };
  return rows;
}

nsc::Perms permsFromEditor(const Editor& ed) {
  nsc::Perms p;
  p.PubAllow = ed.list("pub_allow");
  p.PubDeny = ed.list("pub_deny");
  p.SubAllow = ed.list("sub_allow");
  p.SubDeny = ed.list("sub_deny");
  // The TTL is read only together with a count, so a TTL alone is dropped here as well.
  if (!ed.str("resp_max").empty()) {
    // The row's check has already accepted the text.
    p.RespMax = ed.int64("resp_max").value_or(1);
    p.RespTTL = ed.str("resp_ttl");
  }
  return p;
}

// Upper-cases each item before the lookup, so "mqtt" is stored as "MQTT". The first unknown item
// stops the loop with a message that names every known type.
Expected<std::vector<std::string>> connTypes(const std::vector<std::string>& items) {
  const std::vector<std::string>& known = knownConnTypes();
  std::vector<std::string> out;
  for (const std::string& item : items) {
    std::string type = upper(item);
    if (std::find(known.begin(), known.end(), type) == known.end()) {
      return std::unexpected(
          Error("connection type " + base::Quote(type) + ": use " + base::Join(known, ", ")));
    }
    out.push_back(std::move(type));
  }
  return out;
}

// Runs the same conversion the save uses, as a row check, and keeps only its verdict.
std::optional<std::string> checkConnTypes(const std::string& text) {
  auto types = connTypes(nsc::SplitList(text));
  if (!types) return types.error().Message();
  return std::nullopt;
}

std::optional<std::string> checkTimes(const std::string& text) {
  auto times = nsc::ParseTimes(text);
  if (!times) return times.error().Message();
  return std::nullopt;
}

// The zone the editor opened with is accepted as it is, without CheckTimeZone. Any other text is
// checked after trimming.
Validator timeZoneCheck(const std::string& kept) {
  return [kept](const std::string& text) -> std::optional<std::string> {
    const std::string zone(base::TrimSpace(text));
    if (zone == kept) return std::nullopt;
    return nsc::CheckTimeZone(zone);
  };
}

Expected<nsc::PermLimits> permLimitsFromEditor(const Editor& ed, nsc::PermLimits base) {
  // Overwrites only the Perms part of base through the reference cast; the limit fields are set
  // below.
  static_cast<nsc::Perms&>(base) = permsFromEditor(ed);
  base.Bearer = ed.on("bearer");
  // The rows' own checks have accepted these texts.
  base.Payload = ed.bytes("payload").value_or(-1);
  base.Data = ed.bytes("data").value_or(-1);
  base.Subs = ed.int64("subs").value_or(-1);
  base.Src = ed.list("src");
  // Times and connection types are parsed again here, and a failure returns the error instead of a
  // spec.
  auto times = nsc::ParseTimes(ed.str("times"));
  if (!times) return std::unexpected(times.error());
  base.Times = std::move(*times);
  base.Locale = ed.str("locale");
  auto conn = connTypes(ed.list("conn"));
  if (!conn) return std::unexpected(conn.error());
  base.ConnTypes = std::move(*conn);
  return base;
}

}  // namespace corvane::ui
