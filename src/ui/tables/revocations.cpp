// The revoked users table of an account: one row per revoked key, taking a
// revocation back, and the picker and form that revoke a user.
#include <chrono>

#include "nsc/claims.h"
#include "nsc/edits/revocations.h"
#include "ui/actions/labels.h"
#include "ui/app/model.h"
#include "ui/styles/fit.h"
#include "ui/styles/palette.h"
#include "ui/tables/account_rows.h"

namespace corvane::ui {
namespace {

const char kManual[] = "\0manual";

std::optional<std::string> validUserKey(const std::string& text) {
  if (text.size() == 56 && text[0] == 'U') return std::nullopt;
  return "a user public key is 56 characters starting with U";
}

}  // namespace

term::Cmd Model::showRevocations(const nsc::Account* acct) {
  return showAccountTable(acct, "Revocations of which account?", &Model::revocationsTable);
}

Table Model::revocationsTable(const nsc::Account& acct) const {
  Table t = accountTable(tableRevocations, acct, store);
  t.title = "Revoked users of account " + acct.Name;
  t.desc =
      "Credentials of these keys issued before the time shown are rejected by servers once the "
      "account JWT is pushed.";
  t.help = {"a", "revoke a user", "d", "remove the revocation", "esc", "back"};
  t.empty = "no revocations (a revokes a user)";
  // The key takes what the other columns leave, so that they fit from 120
  // columns on (a date is 16 characters, "accepted: issued later" 22); a
  // narrower screen cuts the key, which then ends in "…".
  t.cols = {{"User", 20}, {"Public key", 0}, {"Issued before", 16}, {"Current JWT", 22}};
  if (!acct.Claims) return t;
  for (const nsc::Revocation& r : nsc::Revocations(acct.Claims->Revocations)) {
    // Servers judge the user's JWT by its issue time: one reissued after the
    // revocation is accepted although its key is listed.
    std::string current;
    const term::Style* style = nullptr;
    if (const nsc::User* user = store->UserOf(acct, r.Key)) {
      const bool refused = nsc::RevokedBy(*user).has_value();
      current = refused ? "refused" : "accepted: issued later";
      if (!refused) style = &palette().warnStyle;
    }
    t.rows.push_back({{store->NameOf(r.Key), r.Key,
                       nsc::Date(nsc::Time(std::chrono::seconds(r.At))), std::move(current)},
                      style,
                      r.Key});
  }
  return t;
}

term::Cmd Model::revocationKeys(const std::string& key) {
  const nsc::Account& acct = *tbl->acct;
  const std::string account = acct.Name;
  if (key == "a") {
    std::vector<PickItem> items;
    for (const nsc::User& u : acct.Users) {
      if (!u.Claims || nsc::RevokedBy(u)) continue;
      const std::string& pub = u.Claims->Claims.Subject;
      items.push_back({padRight(u.Name, 20) + " " + pub, pub});
    }
    const std::string manual(kManual, sizeof(kManual) - 1);
    items.push_back({"» type a user public key…", manual});
    openPicker("Revoke which user of " + account + "?",
               "Every credential issued before now stops working once the account is pushed.", "",
               std::move(items), [account, manual](Model& m, const std::string& value) {
                 if (value != manual) return m.runPlan(nsc::RevokeKey(account, value));
                 m.formVals.str.clear();
                 return m.openForm(inputForm("User public key", "", "U…", "", validUserKey),
                                   [account](Model& m2) {
                                     return m2.runPlan(nsc::RevokeKey(account, m2.formVals.str));
                                   });
               });
    return nullptr;
  }
  const std::string* revoked = tbl->selectedAs<std::string>();
  if (revoked == nullptr) return nullptr;
  if (key == "d" || key == "x" || key == "delete" || key == "enter") {
    return runPlan(nsc::UnrevokeKey(account, *revoked));
  }
  return nullptr;
}

}  // namespace corvane::ui
