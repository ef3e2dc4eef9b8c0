// A removed signing key leaves every JWT it issued without a trusted issuer:
// such a removal is dangerous, and the plan names what it breaks.

#include "nsc/issued_by.h"

#include <set>

#include "nsc/claims.h"
#include "nsc/plan_targets.h"
#include "nsc/scoped_signer.h"

namespace corvane::nsc {
namespace {

// At most this many names are written out in a note; any further ones are only counted.
constexpr size_t kNamed = 5;

// items is taken by value, so the resize leaves the caller's list alone. For example, seven names
// give the first five joined, then " and 2 more".
std::string names(std::vector<std::string> items) {
  const size_t more = items.size() > kNamed ? items.size() - kNamed : 0;
  items.resize(items.size() - more);
  std::string text = JoinList(items);
  if (more > 0) text += " and " + std::to_string(more) + " more";
  return text;
}

// keeper names the owner (account or operator) whose keys must sign the listed JWTs again.
std::string note(const std::string& key, const std::string& what,
                 const std::vector<std::string>& issued, const std::string& keeper) {
  return "signing key " + ShortKey(key) + " issued " + std::to_string(issued.size()) + " " + what +
         ": " + names(issued) +
         "; they fail validation once it is removed, until they are signed " +
         "again with a key the " + keeper + " keeps";
}

}  // namespace

std::vector<std::string> AccountsIssuedBy(const Store& store, const std::string& key) {
  std::vector<std::string> out;
  // Without a current operator there are no accounts to check, and the list is empty.
  if (!store.Op) return out;
  for (const Account& acct : store.Op->Accounts) {
    // An account whose claims are absent is skipped rather than counted.
    if (acct.Claims && acct.Claims->Claims.Issuer == key) out.push_back(acct.Name);
  }
  return out;
}

std::vector<std::string> UsersIssuedBy(const Account& acct, const std::string& key) {
  std::vector<std::string> out;
  for (const User& user : acct.Users) {
    if (user.Claims && user.Claims->Claims.Issuer == key) out.push_back(user.Name);
  }
  return out;
}

void MarkSigningKeyRemovals(Plan& plan, const Store& store) {
  for (Command& cmd : plan.Cmds) {
    // Local commands, and commands that are not "edit <something>", are skipped.
    if (cmd.Local || cmd.Args.size() < 2 || cmd.Args[0] != "edit") continue;
    const std::string* removed = FlagValue(cmd.Args, "--rm-sk");
    // A --rm-sk with an empty value removes nothing.
    if (removed == nullptr || removed->empty()) continue;
    const Account* acct = nullptr;
    // For edit account, the account is looked up by name, and an unknown name skips the command.
    // For edit operator, acct stays null, and the removed keys are checked against the operator's
    // accounts.
    if (cmd.Args[1] == "account") {
      const std::string* name = NamesIn(cmd.Args).account;
      acct = name != nullptr ? store.FindAccount(*name) : nullptr;
      if (acct == nullptr) continue;
    } else if (cmd.Args[1] != "operator") {
      continue;
    }
    // The flag may list several keys. Each key that issued something adds its own note and marks
    // the command dangerous; keys that issued nothing leave the command as it was.
    for (const std::string& key : SplitList(*removed)) {
      if (acct != nullptr) {
        const std::vector<std::string> users = UsersIssuedBy(*acct, key);
        if (users.empty()) continue;
        plan.Notes.push_back(note(key, "user(s) of account " + acct->Name, users, "account"));
      } else {
        const std::vector<std::string> accounts = AccountsIssuedBy(store, key);
        if (accounts.empty()) continue;
        plan.Notes.push_back(note(key, "account(s)", accounts, "operator"));
      }
      cmd.Danger = true;
    }
  }
}

void MarkSigningKeyPromotions(Plan& plan, const Store& store) {
  // Keeps each key already noted, so a plan that edits the same key twice gets one note.
  std::set<std::string> noted;
  for (Command& cmd : plan.Cmds) {
    if (cmd.Local || !IsCommand(cmd.Args, "edit", "signing-key")) continue;
    const std::string* key = FlagValue(cmd.Args, "--sk");
    const Account* acct = AccountFlagged(store, cmd.Args);
    if (key == nullptr || acct == nullptr) continue;
    const auto it = acct->Claims->SigningKeys.find(*key);
    // Only the plan's first command on the key finds it plain.
    if (it == acct->Claims->SigningKeys.end() || it->second || !noted.insert(*key).second) {
      continue;
    }
    std::string note = "signing key " + ShortKey(*key) + " of account " + acct->Name +
                       " is a plain signing key, and this edit makes it a scoped one: ";
    const std::vector<std::string> users = UsersIssuedBy(*acct, *key);
    // When the key signed no users, the note speaks only of future users, and the command is not
    // marked dangerous.
    if (users.empty()) {
      plan.Notes.push_back(note +
                           "the users it signs from now on take its template instead of "
                           "permissions and limits of their own");
      continue;
    }
    // A scoped key's user holding permissions or limits of its own is not
    // let in; nsc itself gives each user it signs unscoped limits of -1.
    std::vector<std::string> refused;
    for (const User& user : acct->Users) {
      if (!user.Claims || user.Claims->Claims.Issuer != *key) continue;
      // A user whose held rights cannot be read counts as holding some, so it is named among those
      // refused.
      const std::optional<std::vector<std::string>> held = RightsHeld(user.Token);
      if (!held || !held->empty()) refused.push_back(user.Name);
    }
    note += "the " + std::to_string(users.size()) +
            " user(s) it signed become scoped users, given its template instead of their own "
            "permissions and limits";
    if (!refused.empty()) {
      note +=
          "; servers refuse a scoped user that holds permissions or limits of its own, so "
          "they would refuse " +
          std::to_string(refused.size()) + " of them: " + names(refused) +
          ". To keep them, sign them again with another key of the account first, or give "
          "the role to a new key instead";
    }
    plan.Notes.push_back(note);
    // Only commands on a key that signed users reach this point and are marked.
    cmd.Danger = true;
  }
}

}  // namespace corvane::nsc
