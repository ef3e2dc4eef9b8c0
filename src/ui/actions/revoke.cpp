// "v": revoke a user or take its revocation back; on an account, its revoked
// users.
#include "nsc/edits/revocations.h"
#include "ui/app/model.h"

namespace corvane::ui {

term::Cmd Model::revoke(const Node& row) {
  if (row.kind == nsc::KindUser && row.user != nullptr && row.user->Acct != nullptr) {
    const std::string& account = row.user->Acct->Name;
    if (row.revoked()) return runPlan(nsc::UnrevokeKey(account, row.pub()));
    return runPlan(nsc::RevokeUser(account, row.user->Name));
  }
  if (row.kind == nsc::KindAccount && row.acct != nullptr) return showRevocations(row.acct);
  setStatus("Select a user to revoke, or an account to see its revocations");
  return nullptr;
}

}  // namespace corvane::ui
