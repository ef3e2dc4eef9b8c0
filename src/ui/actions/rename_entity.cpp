// "n" on the main screen: renaming an account (nsc rename account) or a user
// (deleted and added again with the same key). Operators cannot be renamed.

#include "base/quote.h"
#include "nsc/edits/account.h"
#include "nsc/edits/revocations.h"
#include "nsc/edits/user.h"
#include "nsc/plan_targets.h"
#include "ui/actions/name_check.h"
#include "ui/app/model.h"

namespace corvane::ui {
namespace {

term::Cmd renameAccount(Model& m, const nsc::Account& acct) {
  const std::string name = acct.Name;
  std::vector<Field> rows = {
      section("Rename account " + name + " (" + std::to_string(acct.Users.size()) + " users)")};
  if (acct.Claims) rows.push_back(infoField("Public key", acct.Claims->Claims.Subject));
  rows.push_back(infoField(
      "Kept as is",
      "the identity key, so the users, their creds and the imports of other accounts stay valid"));
  rows.push_back(textField(
      "name", "New name", name,
      "the account JWT is reissued under this name and the old account directory is deleted",
      "required", acct.Op != nullptr ? accountNameCheck(*acct.Op, &acct) : Validator(validName)));
  m.openEditor(newEditor("Rename account " + name, std::move(rows), m.width, m.height),
               [name](Model& model, Editor& ed) -> term::Cmd {
                 const std::string newName = ed.str("name");
                 if (newName == name) {
                   model.setStatus("Nothing to change");
                   return nullptr;
                 }
                 const bool current = model.store && model.store->Env.Account == name;
                 return model.runPlan(nsc::RenameAccount(name, newName, current));
               });
  return nullptr;
}

}  // namespace

term::Cmd Model::renameUser(const nsc::User& user) {
  if (!user.Claims) {
    setError("the user JWT could not be decoded, so it cannot be rebuilt under another name");
    return nullptr;
  }
  if (auto other = nsc::MisnamedAs(user)) {
    // Put back after a failed re-add, nsc would write the JWT under its own name.
    setError("user " + base::Quote(user.Name) + " holds a JWT named " + base::Quote(*other) +
             ": if adding it again failed, nsc would put it back as user " + base::Quote(*other) +
             ", so it is not renamed");
    return nullptr;
  }
  const std::string name = user.Name;
  const std::string acct = user.Acct != nullptr ? user.Acct->Name : std::string();
  const std::string& pub = user.Claims->Claims.Subject;
  std::vector<Field> rows = {
      section("Rename user " + name + " of account " + acct),
      infoField("Public key", pub),
      infoField("Not a rename in nsc",
                "the JWT is deleted and issued again with the same key, so every setting of this "
                "editor is restated"),
  };
  // Unknown when nsc's key listing failed: then nothing is claimed.
  const std::optional<bool> stored = store ? store->KeyStored(pub) : std::optional<bool>(false);
  if (stored == false) {
    rows.push_back(infoField("No private key",
                             "its key is not in the keystore, so no creds file can be written for "
                             "the new name"));
  }
  // Other users' names are taken in any letter case, a stricter rule than
  // nsc's own, which the rename has always had.
  rows.push_back(textField(
      "name", "New name", name, "", "required",
      user.Acct != nullptr ? userNameCheck(*user.Acct, &user, true) : Validator(validNewName)));
  const jwt::UserClaims claims = *user.Claims;
  nsc::UserSigner signer = store ? nsc::SignerOf(*store, user) : nsc::UserSigner{};
  // A key given with -K signs every nsc command instead.
  if (!dirs.Key.empty()) signer.AccountStored = true;
  const nsc::StoredUser kept =
      store ? nsc::StoredUserOf(*store, user) : nsc::StoredUser{.Name = name, .Token = user.Token};
  const bool revoked = nsc::RevokedBy(user).has_value();
  openEditor(newEditor("Rename user " + name, std::move(rows), width, height),
             [name, acct, claims, signer, kept, revoked](Model& m, Editor& ed) -> term::Cmd {
               const std::string newName = ed.str("name");
               if (newName == name) {
                 m.setStatus("Nothing to change");
                 return nullptr;
               }
               Expected<nsc::Plan> plan = nsc::RenameUser(acct, kept, newName, claims, signer);
               if (!plan) {
                 m.setError(plan.error().Message());
                 return nullptr;
               }
               // The user is added again with a new JWT, newer than its revocation.
               if (revoked) nsc::RevokeAgain(*plan, acct, claims.Claims.Subject);
               return m.runPlan(*plan);
             });
  return nullptr;
}

term::Cmd Model::renameEntity(const Node& row) {
  if (row.op != nullptr) {
    setError(
        "nsc cannot rename an operator: its name lives in the JWT, and changing it means signing "
        "a new one, which nsc has no command for");
    return nullptr;
  }
  if (row.acct != nullptr) return renameAccount(*this, *row.acct);
  if (row.user != nullptr) return renameUser(*row.user);
  return nullptr;
}

}  // namespace corvane::ui
