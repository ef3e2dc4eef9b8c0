// The scope editor of an account's signing key: role, description and the
// template users signed with the key receive. It also makes a new scoped key.
#include "nsc/claims.h"
#include "nsc/edits/signing_keys.h"
#include "nsc/ip_text.h"
#include "ui/actions/editor_sections.h"
#include "ui/app/model.h"

namespace corvane::ui {

namespace {

constexpr char kNeedsRole[] =
    "A generated key needs a role here; use the account editor's signing key list for a plain key";

// What the role row does to this key, as nsc does it: "--sk generate" makes a
// scoped key even without a role, a template set on a plain key scopes it,
// and a scoped key stays scoped whatever its role.
std::string roleNote(const nsc::SigningKeySpec& spec, bool scoped) {
  const std::string scopes =
      "naming a role makes the key scoped: users signed with it get the template below instead of "
      "their own permissions";
  if (spec.Key == "generate") {
    return scopes +
           "; a new key needs one here (a plain key is added in the account editor's "
           "signing key list)";
  }
  if (scoped) {
    return "users signed with this key get the template below instead of their own permissions; "
           "blank leaves it scoped without a role (nsc cannot make a scoped key plain again)";
  }
  return scopes +
         " (blank: it stays a plain signing key, as long as the template is left as it "
         "is)";
}

// nsc leaves a template limit of 0 out of the JWT, which nsc and servers
// read as no limit at all: a 0 would let through what it seems to stop.
std::optional<std::string> notZero(const std::string& text) {
  auto value = nsc::ParseBytes(text);
  if (!value || *value != 0) return std::nullopt;
  return "a template cannot hold 0: nsc leaves it out of the JWT and servers then apply no "
         "limit (forbid with the permissions, or give 1 or more)";
}

std::vector<Field> scopeFields(const nsc::SigningKeySpec& spec, bool scoped) {
  const bool generate = spec.Key == "generate";
  Validator needsRole;
  // Checked in the editor, so a refused new key keeps what was typed.
  if (generate) {
    needsRole = [](const std::string& text) -> std::optional<std::string> {
      if (text.find_first_not_of(" \t") == std::string::npos) return kNeedsRole;
      return std::nullopt;
    };
  }
  std::vector<Field> rows{
      section("Signing key"),
      infoField("Key", generate ? "generated when the plan runs" : spec.Key),
      infoField("Account", spec.Account),
      textField("role", "Role", spec.Role, roleNote(spec, scoped),
                generate || scoped ? "(no role)" : "(not scoped)", needsRole),
      textField("description", "Description", spec.Description, "", "(none)"),
  };
  for (Field& f : permFields("Template permissions", spec)) rows.push_back(std::move(f));
  Field payload =
      bytesField("payload", "Max message payload", spec.Payload, "-1 unlimited; k/m/g units");
  Field data = bytesField("data", "Max data", spec.Data, "-1 unlimited");
  Field subs = intField("subs", "Max subscriptions", spec.Subs, "-1 unlimited");
  payload.validate = data.validate = subs.validate = notZero;
  Field src = listField("src", "Source networks", spec.Src,
                        "CIDRs the users may connect from, comma-separated (blank: any)");
  // nsc stores any text; the server then refuses every user of the key.
  src.validate = nsc::CheckSourceNetworks;
  for (Field& f : std::vector<Field>{
           section("Template limits"),
           boolField("bearer",
                     "Bearer token (users signed with this key need no connect challenge)",
                     spec.Bearer, ""),
           payload,
           data,
           subs,
           src,
           textField("times", "Times", nsc::Times(spec.Times),
                     "hh:mm:ss-hh:mm:ss ranges, comma-separated (blank: any)", "(any)", checkTimes),
           textField("locale", "Time zone", spec.Locale,
                     "IANA name for the times, e.g. Europe/Rome", "(UTC)",
                     timeZoneCheck(spec.Locale)),
           listField("conn", "Connection types", spec.ConnTypes,
                     "STANDARD, WEBSOCKET, LEAFNODE, LEAFNODE_WS, MQTT, MQTT_WS, IN_PROCESS "
                     "(blank: all)"),
       }) {
    rows.push_back(std::move(f));
  }
  rows.back().validate = checkConnTypes;
  return rows;
}

}  // namespace

term::Cmd Model::editSigningKey(const std::string& account, const std::string& key,
                                const std::optional<jwt::UserScope>& scope) {
  const nsc::SigningKeySpec loaded = nsc::SigningKeySpecFrom(account, key, scope);
  const std::string title = key == "generate" ? "New scoped signing key for " + account
                                              : "Scope of signing key " + nsc::ShortKey(key);
  openEditor(newEditor(title, scopeFields(loaded, scope.has_value()), width, height),
             [loaded](Model& m, Editor& ed) -> term::Cmd {
               // The rows' own checks have passed; these only guard the reads.
               auto limits = permLimitsFromEditor(ed, loaded);
               if (!limits) {
                 m.setError(limits.error().Message());
                 return nullptr;
               }
               nsc::SigningKeySpec edited = loaded;
               static_cast<nsc::PermLimits&>(edited) = std::move(*limits);
               edited.Role = ed.str("role");
               edited.Description = ed.str("description");
               if (edited.Key == "generate" && edited.Role.empty()) {
                 m.setError(kNeedsRole);
                 return nullptr;
               }
               return m.runPlan(nsc::EditSigningKey(loaded, edited));
             });
  return nullptr;
}

}  // namespace corvane::ui
