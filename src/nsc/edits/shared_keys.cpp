#include "nsc/edits/shared_keys.h"

#include <algorithm>
#include <set>

#include "nsc/claims.h"
#include "nsc/edits/remove_inside.h"
#include "nsc/key_uses.h"

namespace corvane::nsc {
namespace {

constexpr std::string_view kRmNkey = "--rm-nkey";

// The plan's `delete <noun>` command that removes keys, or null.
Command* deletingKeys(Plan& plan, const std::string& noun) {
  for (Command& cmd : plan.Cmds) {
    const ArgList& a = cmd.Args;
    if (!cmd.Local && a.size() > 2 && a[0] == "delete" && a[1] == noun &&
        std::find(a.begin(), a.end(), kRmNkey) != a.end()) {
      return &cmd;
    }
  }
  return nullptr;
}

void dropRmNkey(Command& cmd) {
  std::erase(cmd.Args, std::string(kRmNkey));
}

std::string keptText(const Store& store, const std::string& pub, const std::string& who) {
  return ShortKey(pub) + " of " + store.NameOf(pub) + " (used by " + who + ")";
}

}  // namespace

void KeepSharedKeys(Plan& plan, const Store& store, const User& user) {
  Command* del = deletingKeys(plan, "user");
  if (del == nullptr || !user.Claims) return;
  const std::string& pub = user.Claims->Claims.Subject;
  const KeyUses elsewhere = KeysOutside(store, nullptr, &user);
  const auto use = elsewhere.find(pub);
  if (use == elsewhere.end()) return;
  dropRmNkey(*del);
  plan.Notes.push_back("the private key " + keptText(store, pub, use->second) +
                       " stays in the keystore because another JWT uses it");
}

void KeepSharedKeys(Plan& plan, const Store& store, const Account& acct) {
  Command* del = deletingKeys(plan, "account");
  if (del == nullptr || !acct.Claims) return;
  // The keys nsc would remove: the account's, its signing keys' and its users'.
  std::set<std::string> keys{acct.Claims->Claims.Subject};
  for (const auto& [key, scope] : acct.Claims->SigningKeys) keys.insert(key);
  for (const User& user : acct.Users) {
    if (user.Claims) keys.insert(user.Claims->Claims.Subject);
  }
  const KeyUses elsewhere = KeysOutside(store, &acct, nullptr);
  std::vector<std::string> kept, paths;
  for (const std::string& pub : keys) {
    if (auto use = elsewhere.find(pub); use != elsewhere.end()) {
      kept.push_back(keptText(store, pub, use->second));
    } else if (auto key = store.Keys.find(pub); key != store.Keys.end() && key->second.Stored()) {
      paths.push_back(key->second.KeyPath);
    }
  }
  if (kept.empty()) return;
  dropRmNkey(*del);
  plan.Notes.push_back(
      std::to_string(kept.size()) +
      " private key(s) stay in the keystore because other JWTs use them: " + JoinList(kept));
  const std::string keystore = store.KeystoreRoot();
  if (keystore.empty() || !store.KeysListed) {
    plan.Notes.push_back(
        "nsc's key listing failed or does not name one keystore, so corvane cannot tell which "
        "key files to remove: the other private keys were left alone too");
    return;
  }
  if (paths.empty()) return;
  std::sort(paths.begin(), paths.end());
  const size_t at = static_cast<size_t>(del - plan.Cmds.data()) + 1;
  ArgList shown{"rm"};
  shown.insert(shown.end(), paths.begin(), paths.end());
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
  std::rotate(plan.Cmds.begin() + static_cast<std::ptrdiff_t>(at), plan.Cmds.end() - 1,
              plan.Cmds.end());
}

}  // namespace corvane::nsc
