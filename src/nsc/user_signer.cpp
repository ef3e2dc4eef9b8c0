// A -K role is looked up in the account the command names (its -a), and only
// among the scoped signing keys whose private key nsc can read; checked
// against nsc v2.15.0's SignerParams.ResolveWithPriority.
#include "nsc/user_signer.h"

#include <set>
#include <vector>

#include "base/strings.h"
#include "nsc/claims.h"
#include "nsc/plan_targets.h"

namespace corvane::nsc {
namespace {

// The commands nsc signs with the session's -K that write a user JWT: the
// command's own -K, coming later on the line, wins over the session's.
bool signsUserWithFlag(const Command& cmd) {
  if (cmd.Local || cmd.WithoutKey) return false;
  if (!IsCommand(cmd.Args, "add", "user") && !IsCommand(cmd.Args, "edit", "user")) return false;
  return FlagValue(cmd.Args, "-K") == nullptr;
}

// The users of the store that the plan's own commands delete.
std::vector<const User*> deletedBy(const Store& store, const Plan& plan) {
  std::vector<const User*> users;
  for (const Command& cmd : plan.Cmds) {
    if (cmd.Local || !IsCommand(cmd.Args, "delete", "user")) continue;
    const Account* acct = AccountFlagged(store, cmd.Args);
    const std::string* name = FlagValue(cmd.Args, "-n");
    const User* user = acct != nullptr && name != nullptr ? acct->FindUser(*name) : nullptr;
    if (user != nullptr) users.push_back(user);
  }
  return users;
}

// The user of the store that an add or edit of a user of acct signs again:
// the one edit user names, or the one whose key add user is given among
// those the plan deletes (a rename adds it back under its new name); null
// for a new user, even one given the key of a user that stays.
const User* signedAgain(const Account& acct, const ArgList& args,
                        const std::vector<const User*>& deleted) {
  if (IsCommand(args, "edit", "user")) {
    const std::string* name = FlagValue(args, "-n");
    return name != nullptr ? acct.FindUser(*name) : nullptr;
  }
  const std::string* key = FlagValue(args, "-k");
  if (key == nullptr) return nullptr;
  for (const User* user : deleted) {
    if (user->Acct == &acct && user->Claims && user->Claims->Claims.Subject == *key) return user;
  }
  return nullptr;
}

// A key as the account's users see their signer.
std::string scopeOf(const Account& acct, const std::string& key) {
  if (key == acct.Claims->Claims.Subject) return "the account's own key";
  const auto it = acct.Claims->SigningKeys.find(key);
  if (it == acct.Claims->SigningKeys.end()) {
    return "the signing key " + ShortKey(key) + ", which account " + acct.Name + " no longer has";
  }
  if (!it->second) return "a plain signing key (" + ShortKey(key) + ")";
  if (it->second->Role.empty()) return "the scoped signing key " + ShortKey(key);
  return "the signing key of role " + it->second->Role;
}

bool scoped(const Account& acct, const std::string& key) {
  const auto it = acct.Claims->SigningKeys.find(key);
  return it != acct.Claims->SigningKeys.end() && it->second.has_value();
}

}  // namespace

std::optional<Error> RoleMissing(const Store& store, const Plan& plan, const KeyFlag& keyFlag) {
  if (keyFlag.Empty()) return std::nullopt;
  const std::vector<const User*> deleted = deletedBy(store, plan);
  for (const PlanCommand& c : EveryCommand(plan)) {
    const Command* cmd = c.Cmd;
    if (!signsUserWithFlag(*cmd)) continue;
    const Account* acct = AccountFlagged(store, cmd->Args);
    if (acct == nullptr || !keyFlag.SignerFor(*acct).Fallback) continue;
    // Signed by the account's own key already, the user is signed again just
    // as it was: nsc does what the edit (or the rename) asks.
    const User* again = signedAgain(*acct, cmd->Args, deleted);
    if (again != nullptr && again->Claims &&
        again->Claims->Claims.Issuer == acct->Claims->Claims.Subject) {
      continue;
    }
    const std::string& flag = keyFlag.Text();
    const std::string* user = FlagValue(cmd->Args, "-n");
    const std::string who = user != nullptr ? "user " + *user : "the user";
    const std::string why = KeysOfRole(*acct, flag).empty()
                                ? "-K " + flag + " is no role of account " + acct->Name
                                : "-K " + flag + " is the role of a signing key of account " +
                                      acct->Name + " whose private key is not in the keystore";
    std::vector<std::string> holders;
    if (store.Op) {
      for (const Account& other : store.Op->Accounts) {
        if (other.Claims && !KeysOfRole(other, flag).empty()) holders.push_back(other.Name);
      }
    }
    const std::string where =
        holders.empty() ? "no account has a signing key with role " + flag
                        : "role " + flag + " belongs to account(s) " + base::Join(holders, ", ");
    return Error(why + ", and nsc would sign " + who +
                 " with the account's own key instead, without a scope: the user could publish "
                 "and subscribe to any subject the account allows. Not run; " +
                 where);
  }
  return std::nullopt;
}

void NoteNewSigners(Plan& plan, const Store& store, const KeyFlag& keyFlag) {
  if (keyFlag.Empty()) return;
  const std::vector<const User*> deleted = deletedBy(store, plan);
  std::set<const User*> noted;
  std::vector<std::string> notes;
  for (const PlanCommand& c : EveryCommand(plan)) {
    const Command* cmd = c.Cmd;
    if (!signsUserWithFlag(*cmd)) continue;
    const Account* acct = AccountFlagged(store, cmd->Args);
    if (acct == nullptr) continue;
    const User* user = signedAgain(*acct, cmd->Args, deleted);
    if (user == nullptr || !user->Claims) continue;
    // The user as the command writes it: a rename adds it under its new name.
    const std::string* name = FlagValue(cmd->Args, "-n");
    std::string who = "user " + (name != nullptr ? *name : user->Name);
    if (name != nullptr && *name != user->Name) who += " (renamed from " + user->Name + ")";
    const std::string& before = user->Claims->Claims.Issuer;
    const std::string& after = keyFlag.SignerFor(*acct).Key;
    if (after.empty() || after == before || !noted.insert(user).second) {
      continue;
    }
    const std::string was = scopeOf(*acct, before);
    const std::string now = scopeOf(*acct, after);
    std::string rights;
    if (scoped(*acct, after)) {
      rights = ", so the permissions and limits of " + now + " apply instead of " +
               (scoped(*acct, before) ? "those of " + was : "the user's own");
    } else if (scoped(*acct, before)) {
      rights = ", so the user's own permissions and limits apply instead of those of " + was;
    }
    notes.push_back("-K signs " + who + " again: its signer changes from " + was + " to " + now +
                    rights);
  }
  plan.Notes.insert(plan.Notes.end(), notes.begin(), notes.end());
}

}  // namespace corvane::nsc
