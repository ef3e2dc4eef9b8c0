// The account editor: its rows, the reader back into an AccountSpec, and the
// save that hands the account plan to the preview.
#include "nsc/claims.h"
#include "ui/actions/editor_sections.h"
#include "ui/actions/entity_editors.h"
#include "ui/actions/js_fields.h"
#include "ui/app/model.h"

namespace corvane::ui {

namespace {

// A blank value is accepted; otherwise the value nsc::ParseLimit reads must be from 1 to 100. The
// returned text is the error message: "0" fails and "50" passes.
std::optional<std::string> checkSampling(const std::string& text) {
  if (text.empty()) return std::nullopt;
  auto n = nsc::ParseLimit(text);
  if (!n || *n < 1 || *n > 100) return "1 to 100";
  return std::nullopt;
}

// What a switched-on JetStream asks for unless other limits are typed; shown
// with the toggle off.
nsc::JSSpec unlimitedOffJS() {
  // This is a copy of unlimitedJS with Enabled off.
  nsc::JSSpec js = unlimitedJS();
  js.Enabled = false;
  return js;
}

std::string tierList(const std::vector<int>& tiers) {
  std::vector<std::string> names;
  // Example: {1, 3} gives "R1" and "R3", joined by nsc::JoinList.
  for (int t : tiers) names.push_back("R" + std::to_string(t));
  return nsc::JoinList(names);
}

void append(std::vector<Field>& rows, std::vector<Field> more) {
  for (Field& f : more) rows.push_back(std::move(f));
}

}  // namespace

bool Model::isSystemAccount(const jwt::AccountClaims* claims) const {
  // Every link must exist, and an empty operator SystemAccount never matches, so an account with
  // an empty subject is not taken for the system account.
  return claims && store && store->Op && store->Op->Claims &&
         !store->Op->Claims->SystemAccount.empty() &&
         store->Op->Claims->SystemAccount == claims->Claims.Subject;
}

// accountFromEditor reads rows back by these keys, so a renamed key here has to change there too.
// A null claims drops the public key row and counts as not the system account.
std::vector<Field> Model::accountFields(const jwt::AccountClaims* claims,
                                        const nsc::AccountSpec& spec) const {
  std::vector<Field> rows{section("Account"), infoField("Name", spec.Name)};
  if (claims) rows.push_back(infoField("Public key", claims->Claims.Subject));
  rows.push_back(textField("description", "Description", spec.Description, "", "(none)"));
  rows.push_back(textField("info_url", "Info URL", spec.InfoURL, "", "(none)"));
  rows.push_back(listField("tags", "Tags", spec.Tags, "comma-separated"));
  append(rows, permFields("Default permissions (for users without their own)", spec));
  append(
      rows,
      {
          section("Limits"),
          intField("conns", "Max connections", spec.Conns, "-1 unlimited"),
          intField("leaf", "Max leaf node connections", spec.LeafConns, "-1 unlimited"),
          bytesField("data", "Max data", spec.Data, "-1 unlimited; k/m/g units"),
          bytesField("payload", "Max message payload", spec.Payload, "-1 unlimited"),
          intField("subs", "Max subscriptions", spec.Subs, "-1 unlimited"),
          intField("imports", "Max imports", spec.Imports, "-1 unlimited"),
          intField("exports", "Max exports", spec.Exports, "-1 unlimited"),
          boolField("wildcards", "Exports may contain wildcards", spec.WildcardExports, ""),
          boolField("disallow_bearer", "Disallow bearer tokens for users", spec.DisallowBearer, ""),
      });
  // Exactly one of the three JetStream sections is built, and only the global tier adds the "js"
  // row.
  if (!spec.Tiers.empty()) {
    append(rows, {section("JetStream (tiered)"), infoField("Tiers", tierList(spec.Tiers)),
                  infoField("Edited with",
                            "T on the account row; an account with replication tiers cannot "
                            "also carry the global limits")});
  } else if (isSystemAccount(claims)) {
    // nsc refuses JetStream limits on the system account, and stores nothing
    // for unlimited ones while reporting success: offer nothing to change.
    append(rows, {section("JetStream (system account)"),
                  infoField("JetStream",
                            "not available: nsc keeps no JetStream limits on the "
                            "system account")});
  } else {
    rows.push_back(section("JetStream (global tier)"));
    rows.push_back(boolField("js", "JetStream enabled", spec.JS.Enabled,
                             "off: every JetStream limit is removed (nsc --js-disable)"));
    // While JetStream is off, the rows show unlimited values rather than the stored ones.
    append(rows, jsLimitFields(spec.JS.Enabled ? spec.JS : unlimitedOffJS()));
  }
  rows.push_back(section("Signing keys"));
  rows.push_back(signingKeyField(store, spec.SigningKeys,
                                 "public keys, comma-separated; add \"generate\" for a new key "
                                 "pair — s opens the signing keys screen instead",
                                 'A'));
  append(rows, {
                   section("Message tracing"),
                   textField("trace", "Trace subject", spec.TraceSubject,
                             "subject the server sends W3C trace context to (blank: disabled)",
                             "(disabled)", optionalLiteralSubject),
                   textField("trace_pct", "Trace sampling %",
                             spec.TraceSampling > 0 ? std::to_string(spec.TraceSampling) : "",
                             "1-100 (blank: 100)", "100", checkSampling),
               });
  append(rows, validityFields(claims ? &claims->Claims : nullptr));
  return rows;
}

// base is taken by value, so anything without a row, such as Name and Tiers, keeps its loaded
// value. A blank or unreadable number becomes -1.
nsc::AccountSpec accountFromEditor(const Editor& ed, nsc::AccountSpec base) {
  base.Description = ed.str("description");
  base.InfoURL = ed.str("info_url");
  base.Tags = ed.list("tags");
  // Casting to the Perms base replaces only the permission members of base.
  static_cast<nsc::Perms&>(base) = permsFromEditor(ed);
  base.Conns = ed.int64("conns").value_or(-1);
  base.LeafConns = ed.int64("leaf").value_or(-1);
  base.Subs = ed.int64("subs").value_or(-1);
  base.Imports = ed.int64("imports").value_or(-1);
  base.Exports = ed.int64("exports").value_or(-1);
  base.Data = ed.bytes("data").value_or(-1);
  base.Payload = ed.bytes("payload").value_or(-1);
  base.WildcardExports = ed.on("wildcards");
  base.DisallowBearer = ed.on("disallow_bearer");
  // The key check tells whether the "js" row exists. Tiered and system accounts have no such row
  // and keep base.JS as loaded.
  if (base.Tiers.empty() && ed.get("js").key == "js") {
    nsc::JSSpec js = jsLimitsFromEditor(ed, base.JS);
    js.Enabled = ed.on("js");
    // Turning JetStream on with both storage limits at 0 makes both unlimited (-1).
    if (js.Enabled && js.MemStorage == 0 && js.DiskStorage == 0)
      js.MemStorage = js.DiskStorage = -1;
    base.JS = js;
  }
  base.SigningKeys = ed.list("sk");
  base.TraceSubject = ed.str("trace");
  const std::string pct = ed.str("trace_pct");
  // A blank value or an unreadable one both store 0.
  base.TraceSampling = pct.empty() ? 0 : static_cast<int>(ed.int64("trace_pct").value_or(0));
  base.Expiry = ed.str("expiry");
  base.Start = ed.str("start");
  return base;
}

term::Cmd Model::editAccount(const nsc::Account& acct) {
  const jwt::AccountClaims* claims = acct.Claims ? &*acct.Claims : nullptr;
  const nsc::AccountSpec loaded = nsc::AccountSpecFrom(acct.Name, claims);
  openEditor(newEditor("Edit account " + acct.Name, accountFields(claims, loaded), width, height),
             [loaded](Model& m, Editor& ed) {
               return m.runPlan(nsc::EditAccount(loaded, accountFromEditor(ed, loaded)));
             });
  // No command is returned here; the work happens when the editor saves.
  return nullptr;
}

}  // namespace corvane::ui
