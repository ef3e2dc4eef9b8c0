#include "nsc/edits/exported_keys.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <vector>

#include "jwt/nkeys.h"
#include "nsc/fileio.h"
#include "nsc/key_files.h"
#include "nsc/plan_targets.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;

std::string valueOf(const ArgList& args, std::string_view flag) {
  const std::string* v = FlagValue(args, flag);
  return v != nullptr ? *v : std::string();
}

// A key as nsc picks it, with the kind its choices are matched against:
// nsc files an account's signing and curve keys among its account keys
// (tried against the real nsc), and a key no one references by its prefix.
struct Picked {
  std::string pub;
  char kind;
  bool found = false;  // its seed was seen at its place in the keystore
};

// What one export keys command asks for, as nsc reads its flags.
struct Choice {
  bool op = false, accounts = false, users = false, unreferenced = false;
  std::string account, user, filter;
};

std::optional<Choice> choiceOf(const ArgList& args) {
  Choice c;
  const bool all = HasFlag(args, "--all");
  c.op = all || HasFlag(args, "--operator");
  c.accounts = all || HasFlag(args, "--accounts");
  c.users = all || HasFlag(args, "--users");
  // With no kind at all nsc exports everything of its current account,
  // which the store does not say (--curves counts as none).
  if (!c.op && !c.accounts && !c.users && !HasFlag(args, "--all=false")) return std::nullopt;
  c.unreferenced = HasFlag(args, "--not-referenced");
  c.account = valueOf(args, "--account");
  c.user = valueOf(args, "--user");
  c.filter = valueOf(args, "--filter");
  for (char& ch : c.filter) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return c;
}

// The keys of the operator and of the chosen accounts and users, as nsc
// collects them before it filters; none when nsc fails to read one.
std::optional<std::vector<Picked>> collect(const Store& store, const Choice& c) {
  std::vector<Picked> keys;
  const Operator* op = store.Op.get();
  if (op == nullptr) return keys;
  if (!op->Claims) return std::nullopt;
  keys.push_back({op->Claims->Claims.Subject, 'O'});
  for (const std::string& key : op->Claims->SigningKeys) keys.push_back({key, 'O'});
  std::vector<const Account*> accounts;
  if (!c.account.empty()) {
    accounts.push_back(store.FindAccount(c.account));
  } else {
    for (const Account& a : op->Accounts) accounts.push_back(&a);
  }
  for (const Account* a : accounts) {
    if (a == nullptr || !a->Claims) return std::nullopt;
    keys.push_back({a->Claims->Claims.Subject, 'A'});
    for (const auto& [key, scope] : a->Claims->SigningKeys) keys.push_back({key, 'A'});
    if (!a->Claims->Authorization.XKey.empty()) {
      keys.push_back({a->Claims->Authorization.XKey, 'A'});
    }
    std::vector<const User*> users;
    if (!c.user.empty()) {
      users.push_back(a->FindUser(c.user));
    } else {
      for (const User& u : a->Users) users.push_back(&u);
    }
    for (const User* u : users) {
      if (u == nullptr || !u->Claims) return std::nullopt;
      keys.push_back({u->Claims->Claims.Subject, 'U'});
    }
  }
  return keys;
}

// Every .nk file below the keystore root, by name, as nsc lists its keys for
// those no one references; none when a name is no public key (nsc fails).
std::optional<std::vector<Picked>> unreferenced(const std::string& root,
                                                const std::vector<Picked>& known) {
  std::set<std::string> referenced;
  for (const Picked& k : known) referenced.insert(k.pub);
  std::vector<Picked> keys;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.ends_with(".nk")) continue;
    const std::string pub = name.substr(0, name.size() - 3);
    if (referenced.contains(pub)) continue;
    if (!jwt::DecodePublicKey(pub)) return std::nullopt;
    // nsc reads the seed where it keeps it, wherever the walk found the name.
    const bool atItsPlace =
        it->path().lexically_normal() == fs::path(KeyFilePath(root, pub)).lexically_normal();
    keys.push_back({pub, pub[0], atItsPlace});
  }
  return keys;
}

// Whether nsc finds the seed of the key: seen there by the walk, or else as
// the key listing of the load tells; none when the listing does not.
std::optional<bool> seedStored(const Store& store, const Picked& key) {
  if (key.found) return true;
  return store.KeyStored(key.pub);
}

std::optional<std::set<std::string>> exportedBy(const Store& store, const std::string& root,
                                                const ArgList& args) {
  const std::optional<Choice> c = choiceOf(args);
  if (!c) return std::nullopt;
  std::optional<std::vector<Picked>> keys = collect(store, *c);
  if (keys && c->unreferenced) keys = unreferenced(root, *keys);
  if (!keys) return std::nullopt;
  std::set<std::string> out;
  for (const Picked& k : *keys) {
    if ((k.kind == 'O' && !c->op) || (k.kind == 'A' && !c->accounts) ||
        (k.kind == 'U' && !c->users)) {
      continue;
    }
    if (k.pub.find(c->filter) == std::string::npos) continue;
    const std::optional<bool> stored = seedStored(store, k);
    if (!stored) return std::nullopt;
    if (*stored) out.insert(k.pub);
  }
  return out;
}

}  // namespace

std::optional<std::set<std::string>> ExportedKeys(const Store& store,
                                                  const std::string& keystoreRoot,
                                                  const Plan& plan) {
  if (keystoreRoot.empty()) return std::nullopt;
  std::set<std::string> all;
  for (const Command& c : plan.Cmds) {
    if (c.Local || c.Args.size() < 2 || c.Args[0] != "export" || c.Args[1] != "keys") continue;
    std::optional<std::set<std::string>> keys = exportedBy(store, keystoreRoot, c.Args);
    if (!keys) return std::nullopt;
    all.insert(keys->begin(), keys->end());
  }
  return all;
}

std::string KeyCount(const std::set<std::string>& keys) {
  static constexpr std::array<std::pair<char, const char*>, 4> kKinds = {
      {{'O', "operator"}, {'A', "account"}, {'U', "user"}, {'X', "curve"}}};
  std::vector<std::string> parts;
  for (const auto& [prefix, word] : kKinds) {
    const auto n = std::count_if(keys.begin(), keys.end(),
                                 [p = prefix](const std::string& k) { return k.starts_with(p); });
    if (n > 0) parts.push_back(std::to_string(n) + " " + word + (n == 1 ? " key" : " keys"));
  }
  if (parts.empty()) return "no key";
  return SpokenList(parts);
}

void NoteExportedKeys(Plan& plan, const Store& store, const std::string& keystoreRoot) {
  const std::optional<std::set<std::string>> keys = ExportedKeys(store, keystoreRoot, plan);
  if (!keys) return;
  const bool remove = std::any_of(plan.Cmds.begin(), plan.Cmds.end(), [](const Command& c) {
    return !c.Local && HasFlag(c.Args, "--remove");
  });
  const size_t n = keys->size();
  const std::string many = std::to_string(n) + (n == 1 ? " key: " : " keys: ") + KeyCount(*keys);
  std::vector<std::string> notes = {"the export writes " + (n == 0 ? "no key" : many)};
  if (remove && n > 0) {
    notes.push_back("it removes from the keystore the same " + many);
  }
  plan.Notes.insert(plan.Notes.begin(), notes.begin(), notes.end());
}

}  // namespace corvane::nsc
