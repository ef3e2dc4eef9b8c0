// Deleting an operator: nsc has no command for it, so the plan's steps remove
// the files in-process, each inside the directory it belongs to.
#include <algorithm>
#include <cstdio>

#include "nsc/claims.h"
#include "nsc/edits/operator.h"
#include "nsc/edits/remove_inside.h"
#include "nsc/key_uses.h"
#include "nsc/paths.h"
#include "nsc/plan_checks.h"

namespace corvane::nsc {

namespace {

std::string fill(const char* format, size_t a, size_t b = 0) {
  char buf[160];
  std::snprintf(buf, sizeof buf, format, a, b);
  return buf;
}

// A listing whose key paths disagree names no keystore to remove from.
bool keyPathsDisagree(const Store& store) {
  return store.KeystoreRoot().empty() &&
         std::any_of(store.Keys.begin(), store.Keys.end(),
                     [](const auto& key) { return !key.second.KeyPath.empty(); });
}

}  // namespace

OperatorKeys OperatorKeysOf(const Store& store) {
  OperatorKeys out;
  out.Disagree = keyPathsDisagree(store);
  if (out.Disagree) return out;
  // A key that another operator's JWT names is that operator's key too.
  const KeyUses& elsewhere = store.OtherKeyUses;
  for (const auto& [pub, key] : store.Keys) {
    if (!key.Stored()) continue;
    auto use = elsewhere.find(pub);
    if (use == elsewhere.end()) {
      out.Paths.push_back(key.KeyPath);
      out.Removed.emplace(pub, ShortKey(pub) + " of " + store.NameOf(pub));
    } else {
      out.Kept.push_back(ShortKey(pub) + " of " + store.NameOf(pub) + " (used by " + use->second +
                         ")");
    }
  }
  std::sort(out.Paths.begin(), out.Paths.end());
  return out;
}

std::string SharedKeystoreNote(const Store& store) {
  std::string keystore = store.KeystoreRoot();
  if (keystore.empty()) keystore = store.Env.KeysDir;
  const std::string storeDir = store.Env.StoreDir;
  if (keystore.empty() || storeDir.empty()) return "";
  const std::string dir = CleanPath(storeDir);
  const std::string keys = CleanPath(keystore);
  if (keys == dir || keys.starts_with(dir == "/" ? dir : dir + "/")) return "";
  return "the keystore " + keys + " lies outside the store directory " + dir +
         ": other stores may share it, and only this store's operators are checked for keys "
         "they still use";
}

Plan DeleteOperator(const Store& store, bool rmCreds, bool rmKeys) {
  Plan plan;
  if (!store.Op) {
    plan.Title = "Delete operator";
    return plan;
  }
  const Operator& op = *store.Op;
  const std::string name = op.Name;
  plan.Title = "Delete operator " + name;

  const std::string storeDir = store.Env.StoreDir;
  const std::string opDir = op.Dir;

  // Every path the plan removes is checked before the first removal, so a
  // link found under the keystore refuses the whole plan instead of
  // stopping it after the operator's directory is gone. Each step checks its
  // own paths again when it runs.
  struct Target {
    std::string root, path, child;
  };
  std::vector<Target> targets{{storeDir, opDir, name}};

  const std::string keystore = store.KeystoreRoot();
  const bool disagree = keyPathsDisagree(store);
  const OperatorKeys keys = rmKeys && !disagree ? OperatorKeysOf(store) : OperatorKeys{};
  const std::string kDisagree = "the key paths nsc lists do not agree on one keystore, so ";
  const std::string credsDir = rmCreds && !disagree ? store.CredsDir() : std::string();
  // Checked from the keystore down, so a link at creds itself is refused too.
  const std::string credsChild = "creds/" + name;
  if (!credsDir.empty()) targets.push_back({keystore, credsDir, credsChild});
  const std::vector<std::string>& paths = keys.Paths;
  const std::vector<std::string>& kept = keys.Kept;
  const bool keysGo = rmKeys && !disagree && !paths.empty();
  if (keysGo) {
    for (const std::string& path : paths) targets.push_back({keystore, path, {}});
  }

  plan.AddLocal(fill("remove the operator directory: its JWT, %zu account(s) and %zu user(s)",
                     op.Accounts.size(), op.UserCount()),
                [name, targets]() -> std::optional<Error> {
                  if (auto err = CheckOperatorName(name)) return err;
                  for (const Target& t : targets) {
                    if (auto err = CheckInside(t.root, t.path, t.child)) return err;
                  }
                  const Target& opTarget = targets.front();
                  return RemoveTreeInside(opTarget.root, opTarget.path, opTarget.child);
                },
                {"rm", "-r", opDir});

  if (rmCreds) {
    if (disagree) {
      plan.Notes.push_back(kDisagree + "the creds files were left alone");
    } else if (credsDir.empty()) {
      plan.Notes.push_back("the keystore was not found, so the creds files were left alone");
    } else {
      plan.AddLocal("remove the credentials files of its users",
                    [name, keystore, credsDir, credsChild]() -> std::optional<Error> {
                      if (auto err = CheckOperatorName(name)) return err;
                      return RemoveTreeInside(keystore, credsDir, credsChild);
                    },
                    {"rm", "-r", credsDir});
    }
  }

  if (!rmKeys) {
    plan.Notes.push_back(
        "the private keys stay in the keystore, where nsc lists them as unreferenced (nsc list "
        "keys --not-referenced)");
  } else if (disagree) {
    plan.Notes.push_back(kDisagree + "the private keys were left alone");
  } else if (keysGo) {
    ArgList shown{"rm"};
    shown.insert(shown.end(), paths.begin(), paths.end());
    plan.AddLocal(
        fill("remove the %zu private key(s) of the operator, its accounts and its users",
             paths.size()),
        [name, keystore, paths]() -> std::optional<Error> {
          if (auto err = CheckOperatorName(name)) return err;
          for (const std::string& path : paths) {
            if (auto err = RemoveFileInside(keystore, path)) return err;
          }
          return std::nullopt;
        },
        shown);
  }
  if (!kept.empty()) {
    plan.Notes.push_back(
        std::to_string(kept.size()) +
        " private key(s) stay in the keystore because other operators use them: " + JoinList(kept));
  }
  if (keysGo) {
    if (std::string shared = SharedKeystoreNote(store); !shared.empty()) {
      plan.Notes.push_back(std::move(shared));
    }
  }
  plan.Notes.push_back(
      "nsc cannot do this: the files are removed directly, and nothing here can undo it");
  // What the preview counted and kept must still be all there is when it runs.
  plan.Checks.push_back(SameAccountsAndUsers(op));
  if (keysGo) plan.Checks.push_back(KeysUnusedSinceCheck(StampsOf(store), keys.Removed, opDir));
  return plan;
}

}  // namespace corvane::nsc
