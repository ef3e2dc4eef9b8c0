// The operator editor: servers, system account, signing and validity, saved
// through the operator plan.
#include "nsc/claims.h"
#include "nsc/edits/operator.h"
#include "nsc/operator_urls.h"
#include "ui/actions/editor_sections.h"
#include "ui/actions/entity_editors.h"
#include "ui/app/model.h"

namespace corvane::ui {

namespace {

constexpr char kNone[] = "(none)";

// The system account's row. The exact name wins over a case-insensitive one,
// so accounts "SYS" and "sys" never swap on a save; a system account whose
// key no account here holds stays a choice of its own, so an unrelated save
// keeps it instead of trying to clear it.
Field systemAccountField(const nsc::Operator& op, const std::string& current) {
  std::vector<std::string> choices{kNone};
  bool known = current.empty();
  for (const nsc::Account& acct : op.Accounts) {
    choices.push_back(acct.Name);
    known = known || acct.Name == current;
  }
  if (!known) choices.push_back(current);
  Field f = choiceField("sys", "System account", choices, current.empty() ? kNone : current,
                        "the account for $SYS services (nsc cannot unset it once set)");
  for (size_t i = 0; i < choices.size(); ++i) {
    if (choices[i] == current) f.choice = static_cast<int>(i);
  }
  return f;
}

// nsc checks what it is given: a URL kept as loaded is never sent.
Validator accountServerURLCheck(const std::string& kept) {
  return [kept](const std::string& text) -> std::optional<std::string> {
    if (text == kept) return std::nullopt;
    return nsc::CheckAccountServerURL(text);
  };
}

Field serviceURLsField(const std::vector<std::string>& kept) {
  Field f = listField("urls", "Service URLs", kept,
                      "where clients connect (nats://, tls://, ws://, wss://), comma-separated");
  f.validate = [kept](const std::string& text) { return nsc::CheckServiceURLs(text, kept); };
  return f;
}

}  // namespace

term::Cmd Model::editOperator(const nsc::Operator& op) {
  const jwt::OperatorClaims* claims = op.Claims ? &*op.Claims : nullptr;
  std::string sysName;
  if (claims && !claims->SystemAccount.empty()) {
    for (const nsc::Account& acct : op.Accounts) {
      if (acct.Claims && acct.Claims->Claims.Subject == claims->SystemAccount) {
        sysName = acct.Name;
        break;
      }
    }
  }
  const nsc::OperatorSpec loaded = nsc::OperatorSpecFrom(op.Name, claims, sysName);
  std::vector<Field> rows{section("Operator"), infoField("Name", op.Name)};
  if (claims) rows.push_back(infoField("Public key", claims->Claims.Subject));
  for (Field& f : std::vector<Field>{
           listField("tags", "Tags", loaded.Tags, "comma-separated"),
           section("Servers"),
           textField("asu", "Account server URL", loaded.AccountServerURL,
                     "where nsc push/pull sends account JWTs: nats://host:4222 (nats resolver) or "
                     "http(s)://host/jwt/v1 (account server); blank removes it",
                     "(none)", accountServerURLCheck(loaded.AccountServerURL)),
           serviceURLsField(loaded.ServiceURLs),
           systemAccountField(op, loaded.SystemAccount),
           section("Signing"),
           boolField("req_sk",
                     "Require signing keys (accounts and users must be signed with a signing key)",
                     loaded.RequireSigningKeys, ""),
           signingKeyField(store, loaded.SigningKeys,
                           "public keys, comma-separated; add \"generate\" for a new key pair",
                           'O'),
       }) {
    rows.push_back(std::move(f));
  }
  if (claims) {
    for (Field& f : validityFields(&claims->Claims)) rows.push_back(std::move(f));
  }
  openEditor(newEditor("Edit operator " + op.Name, std::move(rows), width, height),
             [loaded](Model& m, Editor& ed) {
               nsc::OperatorSpec edited = loaded;
               edited.Tags = ed.list("tags");
               edited.AccountServerURL = ed.str("asu");
               edited.ServiceURLs = ed.list("urls");
               const std::string sys = ed.choice("sys");
               edited.SystemAccount = sys == kNone ? "" : sys;
               edited.RequireSigningKeys = ed.on("req_sk");
               edited.SigningKeys = ed.list("sk");
               edited.Expiry = ed.str("expiry");
               edited.Start = ed.str("start");
               return m.runPlan(nsc::EditOperator(loaded, edited));
             });
  return nullptr;
}

}  // namespace corvane::ui
