// "d" on the main screen: the delete dialogs of a user and of an account. The
// operator row goes on to the delete-operator dialog.
#include "nsc/claims.h"
#include "nsc/edits/account.h"
#include "nsc/edits/operator.h"
#include "nsc/edits/shared_keys.h"
#include "nsc/edits/user.h"
#include "ui/app/model.h"

namespace corvane::ui {
namespace {

// Shows three options that all start unchecked. On OK it builds the user's delete plan, which the
// shared-key helpers adjust when a store was open.
term::Cmd deleteUser(Model& m, const nsc::User& user) {
  const std::string name = user.Name;
  // A user with no account gets an empty account name, both in the title and in the plan.
  const std::string acct = user.Acct != nullptr ? user.Acct->Name : std::string();
  std::vector<Field> rows = {
      section("Delete user " + name + " of account " + acct),
      boolField("revoke",
                "Revoke the user first (its credentials stop working once the account is pushed)",
                false, ""),
      boolField("creds", "Delete its credentials file", false, ""),
      boolField("keys", "Delete its private key from the keystore", false, ""),
  };
  // The store the dialog opened on keeps the user alive for the plan.
  std::shared_ptr<const nsc::Store> opened = m.store;
  const nsc::User* shown = &user;
  m.openEditor(newEditor("Delete user " + name, std::move(rows), m.width, m.height),
               [name, acct, opened, shown](Model& model, Editor& ed) {
                 // The toggles go to DeleteUser in this order: revoke, creds, keys.
                 nsc::Plan plan =
                     nsc::DeleteUser(acct, name, ed.on("revoke"), ed.on("creds"), ed.on("keys"));
                 // Without a store, the plan from DeleteUser runs unchanged.
                 if (opened) {
                   nsc::KeepSharedKeys(plan, *opened, *shown);
                   nsc::NoteSharedRevocation(plan, *opened, *shown);
                 }
                 return model.runPlan(plan);
               });
  return nullptr;
}

// Has the same shape as deleteUser, but revoke starts checked and a force row is added. The plan
// also receives whether an account server exists, whether the account has expired, and the "*"
// revocation time.
term::Cmd deleteAccount(Model& m, const nsc::Account& acct) {
  const std::string name = acct.Name;
  // Only a push takes the revocations to servers before nsc deletes the JWT.
  const bool server = nsc::HasAccountServer(acct.Op);
  // Stays 0 when the account has no claims or no "*" revocation entry; otherwise it takes that
  // entry's value.
  int64_t allRevokedAt = 0;
  if (acct.Claims) {
    if (auto it = acct.Claims->Revocations.find("*"); it != acct.Claims->Revocations.end()) {
      allRevokedAt = it->second;
    }
  }
  std::vector<Field> rows = {
      section("Delete account " + name + " (" + std::to_string(acct.Users.size()) + " users)"),
      boolField("revoke",
                server ? "Revoke its users first (add them to the revocation list, then push)"
                       : "Revoke its users first (no account server: the revocations never leave "
                         "this machine)",
                true, ""),
      boolField("creds", "Delete the users' credentials files", false, ""),
      boolField("keys", "Delete the account and user private keys from the keystore", false, ""),
      boolField("force", "Force (required for managed accounts)", false, ""),
  };
  std::shared_ptr<const nsc::Store> opened = m.store;
  const nsc::Account* shown = &acct;
  m.openEditor(
      newEditor("Delete account " + name, std::move(rows), m.width, m.height),
      [name, server, allRevokedAt, opened, shown](Model& model, Editor& ed) {
        // Judged now: the account may have expired since the load.
        model.now = nsc::Now();
        // An account without claims counts as not expired.
        const bool expired = shown->Claims && nsc::Expired(&shown->Claims->Claims, model.now);
        nsc::Plan plan = nsc::DeleteAccount(name, ed.on("revoke"), ed.on("creds"), ed.on("keys"),
                                            ed.on("force"), server, expired, allRevokedAt);
        // Only the shared-key adjustment applies here; the user dialog also adds a
        // shared-revocation note.
        if (opened) nsc::KeepSharedKeys(plan, *opened, *shown);
        return model.runPlan(plan);
      });
  return nullptr;
}

}  // namespace

// Tries operator, then account, then user, so a row with several pointers goes to the first match.
// A row with none does nothing.
term::Cmd Model::deleteEntity(const Node& row) {
  if (row.op != nullptr) return deleteOperator(*row.op);
  if (row.acct != nullptr) return deleteAccount(*this, *row.acct);
  if (row.user != nullptr) return deleteUser(*this, *row.user);
  return nullptr;
}

}  // namespace corvane::ui
