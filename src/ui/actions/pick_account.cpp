// The account picker of actions started without an account.
#include "nsc/claims.h"
#include "ui/actions/labels.h"
#include "ui/app/model.h"

namespace corvane::ui {

term::Cmd Model::pickAccount(const std::string& title, AccountFn next) {
  std::vector<PickItem> items;
  if (store && store->Op) {
    for (const nsc::Account& acct : store->Op->Accounts) {
      const std::string key = acct.Claims ? nsc::ShortKey(acct.Claims->Claims.Subject) : "";
      items.push_back({padRight(acct.Name, 20) + " " + key, acct.Name});
    }
  }
  if (items.empty()) {
    setError("The operator has no accounts yet (A adds one)");
    return nullptr;
  }
  openPicker(title, "", store->Env.Account, std::move(items),
             [next = std::move(next)](Model& m, const std::string& name) -> term::Cmd {
               // A reload may have come in between: take the account as it is now.
               const nsc::Account* acct = m.store ? m.store->FindAccount(name) : nullptr;
               if (acct == nullptr || !next) return nullptr;
               return next(m, *acct);
             });
  return nullptr;
}

}  // namespace corvane::ui
