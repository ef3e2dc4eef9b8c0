/*
 * Finds the plan's nsc `delete user` or `delete account` that carries --rm-nkey and changes it so
 * that no private key still used by another JWT of the store is removed. For a user, a shared key
 * drops the flag and adds a note; otherwise a check is added that no JWT written since the load
 * uses the key. For an account, the keys of the account, its signing keys and its users are
 * gathered. When any of them is shared, the flag is dropped and the unshared key files are removed
 * by a local step placed right after the delete. NoteSharedRevocation adds a note naming the other
 * users of the same account that a revocation of the key also hits.
 */
#include "nsc/edits/shared_keys.h"

#include <algorithm>
#include <map>

#include "nsc/claims.h"
#include "nsc/edits/remove_inside.h"
#include "nsc/key_uses.h"
#include "nsc/plan_targets.h"

namespace corvane::nsc {
namespace {

constexpr std::string_view kRmNkey = "--rm-nkey";

// The plan's `delete <noun>` command that has flag, or null.
Command* deleting(Plan& plan, const std::string& noun, std::string_view flag) {
  // Only nsc commands (not Local ones) with a verb, a noun and at least one more argument can
  // match; the first match wins.
  for (Command& cmd : plan.Cmds) {
    const ArgList& a = cmd.Args;
    if (!cmd.Local && a.size() > 2 && a[0] == "delete" && a[1] == noun &&
        std::find(a.begin(), a.end(), flag) != a.end()) {
      return &cmd;
    }
  }
  return nullptr;
}

void dropRmNkey(Command& cmd) {
  // std::erase removes every copy of the flag, should it appear more than once.
  std::erase(cmd.Args, std::string(kRmNkey));
}

// A key named by whose it is: the entity the delete removes, not another
// that shares the key.
std::string keyOf(const std::string& pub, const std::string& owner) {
  return ShortKey(pub) + " of " + owner;
}

// Whether nsc may find the key's file: a key known not to be stored loses nothing.
bool mayBeStored(const Store& store, const std::string& pub) {
  // An unknown answer counts as stored, so in doubt the key gets the check.
  return store.KeyStored(pub).value_or(true);
}

}  // namespace

void KeepSharedKeys(Plan& plan, const Store& store, const User& user) {
  Command* del = deleting(plan, "user", kRmNkey);
  if (del == nullptr || !user.Claims) return;
  const std::string& pub = user.Claims->Claims.Subject;
  // When another holder is found, dropping --rm-nkey keeps the key file, and no check is needed
  // since nothing is removed.
  if (const auto who = KeyUsedOutside(store, pub, nullptr, &user)) {
    dropRmNkey(*del);
    plan.Notes.push_back("the private key " + keyOf(pub, user.Name) + " (used by " + *who +
                         ") stays in the keystore because another JWT uses it");
    return;
  }
  if (!mayBeStored(store, pub)) return;
  plan.Checks.push_back(
      KeysUnusedSinceCheck(StampsOf(store), {{pub, keyOf(pub, user.Name)}}, user.Path));
}

void KeepSharedKeys(Plan& plan, const Store& store, const Account& acct) {
  Command* del = deleting(plan, "account", kRmNkey);
  if (del == nullptr || !acct.Claims) return;
  // The keys nsc would remove, each named by whose it is in the account:
  // the account's, its signing keys' and its users'.
  std::map<std::string, std::string> keys{{acct.Claims->Claims.Subject, acct.Name}};
  for (const auto& [key, scope] : acct.Claims->SigningKeys) keys.emplace(key, store.NameOf(key));
  for (const User& user : acct.Users) {
    if (user.Claims) keys.emplace(user.Claims->Claims.Subject, user.Name);
  }
  std::vector<std::string> kept, paths;
  std::map<std::string, std::string> removed;
  for (const auto& [pub, owner] : keys) {
    if (const auto who = KeyUsedOutside(store, pub, &acct, nullptr)) {
      kept.push_back(keyOf(pub, owner) + " (used by " + *who + ")");
      continue;
    }
    if (mayBeStored(store, pub)) removed.emplace(pub, keyOf(pub, owner));
    // Only unshared keys that the store lists with a file give paths for corvane's own removal
    // step.
    if (auto key = store.Keys.find(pub); key != store.Keys.end() && key->second.Stored()) {
      paths.push_back(key->second.KeyPath);
    }
  }
  const std::string keystore = store.KeystoreRoot();
  // A check is needed when nsc itself removes the keys (nothing kept) or when the local step below
  // will run. Example: one key kept and no keystore root gives false, so no check is added, since
  // no key is removed at all.
  const bool removing = kept.empty() || (!keystore.empty() && store.KeysListed && !paths.empty());
  if (removing && !removed.empty()) {
    plan.Checks.push_back(KeysUnusedSinceCheck(StampsOf(store), removed, acct.Dir));
  }
  if (kept.empty()) return;
  dropRmNkey(*del);
  plan.Notes.push_back(
      std::to_string(kept.size()) +
      " private key(s) stay in the keystore because other JWTs use them: " + JoinList(kept));
  // The flag is already dropped here, so without a single keystore root and a listing, none of the
  // account's keys are removed.
  if (keystore.empty() || !store.KeysListed) {
    plan.Notes.push_back(
        "nsc's key listing failed or does not name one keystore, so corvane cannot tell which "
        "key files to remove: the other private keys were left alone too");
    return;
  }
  if (paths.empty()) return;
  std::sort(paths.begin(), paths.end());
  // The index is taken before AddLocal, because appending to Cmds may move its storage and leave
  // del dangling. Example: the delete at index 1 gives 2.
  const size_t at = static_cast<size_t>(del - plan.Cmds.data()) + 1;
  ArgList shown{"rm"};
  shown.insert(shown.end(), paths.begin(), paths.end());
  // The closure holds copies of keystore and paths; each file goes through RemoveFileInside with
  // the keystore root, and the first error stops the rest.
  plan.AddLocal(
      "remove the " + std::to_string(paths.size()) +
          " private key(s) of the account, its signing keys and its users that no "
          "other JWT uses",
      [keystore, paths]() -> std::optional<Error> {
        for (const std::string& path : paths) {
          if (auto err = RemoveFileInside(keystore, path)) return err;
        }
        return std::nullopt;
      },
      shown);
  // Moves the step just appended to sit right after the delete: commands a, del, b, rm with at 2
  // become a, del, rm, b.
  std::rotate(plan.Cmds.begin() + static_cast<std::ptrdiff_t>(at), plan.Cmds.end() - 1,
              plan.Cmds.end());
}

void NoteSharedRevocation(Plan& plan, const Store& store, const User& user) {
  if (!user.Claims) return;
  const std::string& pub = user.Claims->Claims.Subject;
  // Whether the plan revokes the key (a delete with --revoke, or "v") or
  // takes its revocation back; neither: nothing to say.
  const auto onKey = [&](std::string_view verb) {
    // True when some nsc `revocations <verb>` command names this key with its -u value.
    return std::any_of(plan.Cmds.begin(), plan.Cmds.end(), [&](const Command& cmd) {
      const ArgList& a = cmd.Args;
      const std::string* key = FlagValue(a, "-u");
      return !cmd.Local && a.size() > 2 && a[0] == "revocations" && a[1] == verb &&
             key != nullptr && *key == pub;
    });
  };
  const bool revokes = deleting(plan, "user", "--revoke") != nullptr || onKey("add-user");
  if (!revokes && !onKey("delete-user")) return;
  std::vector<std::string> others;
  // Only users of the same account whose own subject is still this key count, and the user itself
  // is left out.
  for (const User* other : store.UsersNaming(pub)) {
    if (other != &user && other->Acct == user.Acct && other->Claims &&
        other->Claims->Claims.Subject == pub) {
      others.push_back(other->Name);
    }
  }
  if (others.empty()) return;
  const bool one = others.size() == 1;
  // The account name stays empty when the user has no account.
  const std::string account = user.Acct != nullptr ? user.Acct->Name : "";
  const std::string them = one ? others.front() : "them";
  plan.Notes.push_back("the revocation is of the public key " + ShortKey(pub) + ", which " +
                       (one ? "user " : "users ") + JoinList(others) + " of account " + account +
                       (one ? " shares" : " share") +
                       (revokes ? ": it revokes " + them + " too"
                                : ": taking it back lets " + them + " in again too"));
}

}  // namespace corvane::nsc
