// "v": revoke a user or take its revocation back; on an account, its revoked
// users.
#include <chrono>

#include "nsc/claims.h"
#include "nsc/edits/revocations.h"
#include "nsc/edits/shared_keys.h"
#include "ui/app/model.h"

namespace corvane::ui {

term::Cmd Model::revoke(const Node& row) {
  if (row.kind == nsc::KindUser && row.user != nullptr && row.user->Acct != nullptr) {
    const nsc::User& user = *row.user;
    const std::string& account = user.Acct->Name;
    if (!row.revoked()) {
      nsc::Plan plan = nsc::RevokeUser(account, user.Name, row.pub());
      nsc::NoteSharedRevocation(plan, *store, user);
      return runPlan(plan);
    }
    // Taking the user's own entry back leaves a revocation of every user in force.
    if (const auto all =
            nsc::RevokedBy(user.Acct->Claims->Revocations, "*", user.Claims->Claims.IssuedAt)) {
      setError("user " + user.Name + " is revoked with every user of account " + account +
               " issued before " + nsc::Date(nsc::Time(std::chrono::seconds(all->At))) +
               ": take that revocation back in the revoked users table (R)");
      return nullptr;
    }
    nsc::Plan plan = nsc::UnrevokeKey(account, row.pub());
    nsc::NoteSharedRevocation(plan, *store, user);
    return runPlan(plan);
  }
  if (row.kind == nsc::KindAccount && row.acct != nullptr) return showRevocations(row.acct);
  setStatus("Select a user to revoke, or an account to see its revocations");
  return nullptr;
}

}  // namespace corvane::ui
