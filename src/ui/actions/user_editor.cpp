// "e" on a user: the editor of its permissions, limits and validity, saved as
// the EditUser plan.
#include "ui/actions/user_editor.h"

#include "nsc/claims.h"
#include "nsc/edits/user.h"
#include "nsc/ip_text.h"
#include "ui/actions/editor_sections.h"
#include "ui/app/model.h"
#include "ui/tree/summary.h"

namespace corvane::ui {

namespace {

void append(std::vector<Field>& rows, std::vector<Field> more) {
  for (Field& f : more) rows.push_back(std::move(f));
}

}  // namespace

std::vector<Field> Model::userFields(const jwt::UserClaims* claims, const nsc::UserSpec& spec,
                                     const jwt::UserScope* scope) const {
  std::vector<Field> rows = {section("User"), infoField("Name", spec.Name),
                             infoField("Account", spec.Account)};
  if (claims != nullptr) rows.push_back(infoField("Public key", claims->Claims.Subject));
  if (scope != nullptr && claims != nullptr) {
    // nsc refuses to edit a scoped user's permissions, limits, bearer flag or
    // connection types, after the user confirmed: offer what it keeps.
    rows.push_back(infoField(
        "Scope", scopeName(*scope) + " of signing key " + nsc::ShortKey(claims->Claims.Issuer)));
    rows.push_back(
        infoField("Permissions and limits",
                  "the scope's template, not the user's own: s on the account edits it"));
    rows.push_back(listField("tags", "Tags", spec.Tags, "comma-separated"));
    append(rows, validityFields(&claims->Claims));
    return rows;
  }
  rows.push_back(boolField("bearer",
                           "Bearer token (no connect challenge: the JWT alone authenticates)",
                           spec.Bearer, ""));
  rows.push_back(listField("tags", "Tags", spec.Tags, "comma-separated"));
  append(rows, permFields("Permissions", spec));
  rows.push_back(section("Limits"));
  rows.push_back(
      bytesField("payload", "Max message payload", spec.Payload, "-1 unlimited; k/m/g units"));
  rows.push_back(bytesField("data", "Max data", spec.Data, "-1 unlimited"));
  rows.push_back(intField("subs", "Max subscriptions", spec.Subs, "-1 unlimited"));
  Field src = listField("src", "Source networks", spec.Src,
                        "CIDRs the user may connect from, comma-separated (blank: any)");
  // nsc stores any text; the server then refuses the user from everywhere.
  src.validate = nsc::CheckSourceNetworks;
  rows.push_back(std::move(src));
  rows.push_back(textField("times", "Times", nsc::Times(spec.Times),
                           "hh:mm:ss-hh:mm:ss ranges, comma-separated (blank: any)", "(any)",
                           checkTimes));
  rows.push_back(textField("locale", "Time zone", spec.Locale,
                           "IANA name for the times, e.g. Europe/Rome", "(UTC)",
                           timeZoneCheck(spec.Locale)));
  Field conn = listField("conn", "Connection types", spec.ConnTypes,
                         "STANDARD, WEBSOCKET, LEAFNODE, LEAFNODE_WS, MQTT, MQTT_WS, IN_PROCESS "
                         "(blank: all)");
  // Checked in the row, so that a typo keeps the editor open with what was typed.
  conn.validate = checkConnTypes;
  rows.push_back(std::move(conn));
  append(rows, validityFields(claims ? &claims->Claims : nullptr));
  return rows;
}

Expected<nsc::UserSpec> userFromEditor(const Editor& ed, const nsc::UserSpec& base) {
  nsc::UserSpec spec = base;
  // A scoped user's editor has no permission or limit rows: base keeps them.
  if (!ed.get("bearer").key.empty()) {
    auto limits = permLimitsFromEditor(ed, base);
    if (!limits) return std::unexpected(limits.error());
    static_cast<nsc::PermLimits&>(spec) = std::move(*limits);
  }
  spec.Tags = ed.list("tags");
  spec.Expiry = ed.str("expiry");
  spec.Start = ed.str("start");
  return spec;
}

term::Cmd Model::editUser(const nsc::User& user) {
  const std::string account = user.Acct ? user.Acct->Name : "";
  const jwt::UserClaims* claims = user.Claims ? &*user.Claims : nullptr;
  const nsc::UserSpec loaded = nsc::UserSpecFrom(account, user.Name, claims);
  // Any edit reissues the JWT, which a revocation older than it no longer holds.
  const std::string revokedKey = nsc::RevokedBy(user) ? claims->Claims.Subject : std::string();
  const nsc::StoredUser kept = store ? nsc::StoredUserOf(*store, user)
                                     : nsc::StoredUser{.Name = user.Name, .Token = user.Token};
  openEditor(newEditor("Edit user " + user.Name + " of account " + account,
                       userFields(claims, loaded, userScope(user)), width, height),
             [loaded, revokedKey, kept](Model& m, Editor& ed) -> term::Cmd {
               auto edited = userFromEditor(ed, loaded);
               if (!edited) {
                 m.setError(edited.error().Message());
                 return nullptr;
               }
               nsc::Plan plan = nsc::EditUser(loaded, *edited);
               if (!revokedKey.empty()) nsc::KeepRevoked(plan, loaded.Account, kept, revokedKey);
               return m.runPlan(plan);
             });
  return nullptr;
}

term::Cmd Model::editEntity(const Node& row) {
  if (row.kind == nsc::KindUser && row.user != nullptr) return editUser(*row.user);
  if (row.kind == nsc::KindAccount && row.acct != nullptr) return editAccount(*row.acct);
  if (row.op != nullptr) return editOperator(*row.op);
  return nullptr;
}

}  // namespace corvane::ui
