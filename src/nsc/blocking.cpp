#include "nsc/blocking.h"

#include <algorithm>
#include <string_view>

#include "base/strings.h"
#include "jwt/json_text.h"
#include "nsc/config_context.h"
#include "nsc/fileio.h"
#include "nsc/filepath.h"
#include "nsc/key_files.h"
#include "nsc/plan_targets.h"
#include "nsc/signer.h"
#include "nsc/trust.h"

namespace corvane::nsc {
namespace {

// Tried against the real nsc: a user JWT that is a FIFO hangs the runs that
// read every user, those about that user, and those that read every user of
// its account (deleting or renaming the account, a revocation by name); an
// account JWT that is one hangs the runs that read every account and those
// about that account; a creds file, only the expirations report, which reads
// them.
// A command: its first word and, when not empty, its second.
struct Words {
  std::string_view first;
  std::string_view second;
};
constexpr Words kReadUsers[] = {
    {"list", ""}, {"validate", ""}, {"expirations", ""}, {"export", "keys"}};
constexpr Words kReadAccounts[] = {{"describe", ""}, {"generate", "config"}};

bool startsWith(const ArgList& args, Words words) {
  if (args.empty() || args[0] != words.first) return false;
  return words.second.empty() || (args.size() > 1 && args[1] == words.second);
}

template <size_t N>
bool anyOf(const ArgList& args, const Words (&table)[N]) {
  return std::any_of(std::begin(table), std::end(table),
                     [&](const Words& w) { return startsWith(args, w); });
}

bool readsAllAccounts(const ArgList& args) {
  if (anyOf(args, kReadUsers) || anyOf(args, kReadAccounts)) return true;
  const bool all = HasFlag(args, "-A") || HasFlag(args, "--all");
  return all && (startsWith(args, {"push", ""}) || startsWith(args, {"pull", ""}));
}

// Whether the run is about the file's entity, or reads every user of the
// account a user's file lies in.
bool readsEntity(const ArgList& args, const BlockingFile& file) {
  const CommandNames names = NamesIn(args);
  if (names.account == nullptr || *names.account != file.Account) return false;
  if (file.Of == KindAccount) return true;
  if (names.user != nullptr && *names.user == file.User) return true;
  return startsWith(args, {"delete", "account"}) || startsWith(args, {"rename", "account"}) ||
         (startsWith(args, {"revocations", ""}) && names.user != nullptr);
}

// Tried against the real nsc: a key file that is a FIFO hangs the runs that
// list or export keys and those that sign with the key: with the operator's,
// the runs the operator signs (deleting a user only with its revocation);
// with an account's, adding and editing its users and its activation tokens;
// with a user's, editing the user and its credentials.
bool readsKey(const ArgList& args, const BlockingFile& file) {
  if (startsWith(args, {"list", "keys"}) || startsWith(args, {"export", "keys"})) return true;
  if (file.Of == KindOperator) {
    if (startsWith(args, {"delete", "user"})) return HasFlag(args, "--revoke");
    return OperatorSigns(args);
  }
  const CommandNames names = NamesIn(args);
  if (names.account == nullptr || *names.account != file.Account) return false;
  if (file.Of == KindAccount) {
    return startsWith(args, {"add", "user"}) || startsWith(args, {"edit", "user"}) ||
           startsWith(args, {"generate", "activation"});
  }
  return names.user != nullptr && *names.user == file.User &&
         (startsWith(args, {"edit", "user"}) || startsWith(args, {"generate", "creds"}));
}

// The value of "--dir" in an "import keys" run.
std::optional<std::string> importDir(const ArgList& args) {
  if (!startsWith(args, {"import", "keys"})) return std::nullopt;
  const std::string* dir = FlagValue(args, "--dir");
  return dir != nullptr ? std::optional<std::string>(*dir) : std::nullopt;
}

// The store directory nsc's configuration file names; empty when it names
// none or cannot be read.
std::string storeRootIn(const std::string& configFile) {
  auto text = ReadFile(configFile);
  if (!text) return "";
  auto json = jwt::ParseJson(*text);
  if (!json || !json->is_object()) return "";
  auto root = json->find("store_root");
  return root != json->end() && root->is_string() ? root->get<std::string>() : "";
}

}  // namespace

std::optional<std::string> FirstRunBlockingFile(const Dirs& dirs) {
  // As nsc settles them, its default configuration directory included when
  // no flag and no NSC_HOME names one.
  const std::optional<std::string> config = ConfigDirOf(dirs);
  std::string storeDir = DataDirOf(dirs).value_or("");
  if (config) {
    const std::string file = filepath::Join(*config, "nsc.json");
    if (SpecialFile(file)) return file;
    if (storeDir.empty()) storeDir = storeRootIn(file);
  }
  if (storeDir.empty()) return std::nullopt;
  auto entries = ListDir(storeDir);
  if (!entries) return std::nullopt;
  std::sort(entries->begin(), entries->end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  for (const DirEntry& e : *entries) {
    // nsc takes a link to an operator's directory for one.
    const std::string dir = storeDir + "/" + e.name;
    if (!e.dir && !(e.link && IsDirectory(dir))) continue;
    const std::string jwt = dir + "/" + e.name + ".jwt";
    if (SpecialFile(jwt)) return jwt;
  }
  return std::nullopt;
}

std::optional<std::string> BlockingFileFor(const Store* store, const ArgList& args) {
  static const std::vector<BlockingFile> kNone;
  return BlockingFileIn(store != nullptr ? store->Blocking : kNone, args);
}

std::optional<std::string> BlockingFileIn(const std::vector<BlockingFile>& files,
                                          const ArgList& args) {
  if (auto dir = importDir(args)) {
    if (auto file = NonRegularKeyFile(*dir, HasFlag(args, "--recurse"))) return file;
  }
  for (const BlockingFile& file : files) {
    // Every run reads the current operator's JWT first.
    const bool blocks = file.Key                  ? readsKey(args, file)
                        : file.Creds              ? startsWith(args, {"expirations", ""})
                        : file.Of == KindOperator ? true
                        : file.Of == KindUser ? anyOf(args, kReadUsers) || readsEntity(args, file)
                                              : readsAllAccounts(args) || readsEntity(args, file);
    if (blocks) return file.Path;
  }
  return std::nullopt;
}

std::vector<BlockingFile> BlockingKeyFiles(const Store& store) {
  std::vector<BlockingFile> out;
  if (!store.Op || store.Env.KeysDir.empty()) return out;
  std::vector<std::pair<std::string, std::string>> found;  // path and key, rarely any
  EachKeyDir(store.Env.KeysDir, [&](const std::string& dir, const std::vector<DirEntry>& entries) {
    for (const DirEntry& e : entries) {
      if (e.special && e.name.ends_with(".nk")) {
        found.emplace_back(dir + "/" + e.name, e.name.substr(0, e.name.size() - 3));
      }
    }
  });
  std::sort(found.begin(), found.end());
  const Operator& op = *store.Op;
  for (const auto& [path, key] : found) {
    if (op.Claims && (op.Claims->Claims.Subject == key || OperatorSigningKey(*op.Claims, key))) {
      out.push_back({path, KindOperator, false, "", "", true});
      continue;
    }
    for (const Account& acct : op.Accounts) {
      if (acct.Claims &&
          (acct.Claims->Claims.Subject == key || acct.Claims->SigningKeys.contains(key))) {
        out.push_back({path, KindAccount, false, acct.Name, "", true});
      }
      for (const User& user : acct.Users) {
        if (user.Claims && user.Claims->Claims.Subject == key) {
          out.push_back({path, KindUser, false, acct.Name, user.Name, true});
        }
      }
    }
  }
  return out;
}

namespace {

// The entries whose names end in suffix that nsc would block on, by name
// without the suffix, sorted.
std::vector<std::string> specialNames(const std::vector<DirEntry>& entries,
                                      std::string_view suffix) {
  std::vector<std::string> names;
  for (const DirEntry& e : entries) {
    if (e.special && e.name.size() > suffix.size() && e.name.ends_with(suffix)) {
      names.push_back(e.name.substr(0, e.name.size() - suffix.size()));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The same for the files of dir.
std::vector<std::string> specialNames(const std::string& dir, std::string_view suffix) {
  auto entries = ListDir(dir);
  if (!entries) return {};
  return specialNames(*entries, suffix);
}

void watchKey(BlockingWatch& watch, const std::string& keysDir, const std::string& pub, Kind of,
              const std::string& account, const std::string& user) {
  const std::string path = KeyFilePath(keysDir, pub);
  if (!path.empty()) watch.Files.push_back({path, of, false, account, user, true});
}

// The accounts and users a run names, with their JWT and key files.
void watchNamed(BlockingWatch& watch, const Store& store, const ArgList& args) {
  const CommandNames names = NamesIn(args);
  if (names.account == nullptr) return;
  const std::string& name = *names.account;
  const std::string dir = watch.OperatorDir + "/accounts/" + name;
  watch.Files.push_back({dir + "/" + name + ".jwt", KindAccount, false, name, ""});
  const Account* acct = store.FindAccount(name);
  if (acct != nullptr && acct->Claims) {
    watchKey(watch, store.Env.KeysDir, acct->Claims->Claims.Subject, KindAccount, name, "");
    for (const auto& [key, scope] : acct->Claims->SigningKeys) {
      watchKey(watch, store.Env.KeysDir, key, KindAccount, name, "");
    }
  }
  if (IsCommand(args, "delete", "account") || IsCommand(args, "rename", "account") ||
      (startsWith(args, {"revocations", ""}) && names.user != nullptr)) {
    watch.UsersOf.push_back(name);
  }
  if (names.user == nullptr) return;
  const std::string& user = *names.user;
  watch.Files.push_back({dir + "/users/" + user + ".jwt", KindUser, false, name, user});
  const User* known = acct != nullptr ? acct->FindUser(user) : nullptr;
  if (known != nullptr && known->Claims) {
    watchKey(watch, store.Env.KeysDir, known->Claims->Claims.Subject, KindUser, name, user);
  }
}

// Every key the store names, as BlockingKeyFiles matches them.
std::vector<size_t> keyHashes(const Store& store) {
  std::vector<size_t> out;
  const std::hash<std::string> hash;
  const Operator& op = *store.Op;
  if (op.Claims) {
    out.push_back(hash(op.Claims->Claims.Subject));
    for (const std::string& key : op.Claims->SigningKeys) out.push_back(hash(key));
  }
  for (const Account& acct : op.Accounts) {
    if (acct.Claims) {
      out.push_back(hash(acct.Claims->Claims.Subject));
      for (const auto& [key, scope] : acct.Claims->SigningKeys) out.push_back(hash(key));
    }
    for (const User& user : acct.Users) {
      if (user.Claims) out.push_back(hash(user.Claims->Claims.Subject));
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

void addSpecialUsers(std::vector<BlockingFile>& out, const std::string& dir,
                     const std::string& acct) {
  for (const std::string& user : specialNames(dir + "/users", ".jwt")) {
    out.push_back({dir + "/users/" + user + ".jwt", KindUser, false, acct, user});
  }
}

}  // namespace

BlockingWatch WatchBlocking(const Store& store, const std::vector<ArgList>& runs) {
  BlockingWatch watch;
  if (!store.Op) return watch;
  const Operator& op = *store.Op;
  watch.OperatorDir = op.Dir;
  if (op.Claims) {
    watchKey(watch, store.Env.KeysDir, op.Claims->Claims.Subject, KindOperator, "", "");
    for (const std::string& key : op.Claims->SigningKeys) {
      watchKey(watch, store.Env.KeysDir, key, KindOperator, "", "");
    }
  }
  for (const ArgList& args : runs) {
    if (anyOf(args, kReadUsers)) watch.AllUsers = true;
    if (watch.AllUsers || readsAllAccounts(args)) watch.AllAccounts = true;
    watchNamed(watch, store, args);
    if ((IsCommand(args, "list", "keys") || IsCommand(args, "export", "keys")) &&
        watch.KeysDir.empty() && !store.Env.KeysDir.empty()) {
      watch.KeysDir = store.Env.KeysDir;
      watch.KeyHashes = keyHashes(store);
    }
    if (startsWith(args, {"expirations", ""}) && watch.CredsDir.empty()) {
      std::string root = store.KeystoreRoot();
      if (root.empty() && !store.KeysListed) root = store.Env.KeysDir;
      if (!root.empty()) watch.CredsDir = filepath::Join(filepath::Join(root, "creds"), op.Name);
    }
  }
  return watch;
}

std::vector<BlockingFile> BlockingNow(const BlockingWatch& watch) {
  std::vector<BlockingFile> out;
  if (watch.OperatorDir.empty()) return out;
  // Accounts and users made since the load are found by their directories,
  // as nsc finds them.
  const std::string accounts = watch.OperatorDir + "/accounts";
  if (watch.AllAccounts) {
    for (const std::string& acct : SubdirNames(accounts)) {
      const std::string dir = accounts + "/" + acct;
      if (SpecialFile(dir + "/" + acct + ".jwt")) {
        out.push_back({dir + "/" + acct + ".jwt", KindAccount, false, acct, ""});
      }
      if (watch.AllUsers) addSpecialUsers(out, dir, acct);
    }
  }
  if (!watch.AllUsers) {
    for (const std::string& acct : watch.UsersOf) addSpecialUsers(out, accounts + "/" + acct, acct);
  }
  std::vector<BlockingFile> keys;
  for (const BlockingFile& file : watch.Files) {
    if (SpecialFile(file.Path)) (file.Key ? keys : out).push_back(file);
  }
  if (!watch.KeysDir.empty()) {
    const std::hash<std::string> hash;
    EachKeyDir(watch.KeysDir, [&](const std::string& dir, const std::vector<DirEntry>& entries) {
      for (const std::string& key : specialNames(entries, ".nk")) {
        if (std::binary_search(watch.KeyHashes.begin(), watch.KeyHashes.end(), hash(key))) {
          keys.push_back({dir + "/" + key + ".nk", KindUser, false, "", "", true});
        }
      }
    });
  }
  out.insert(out.end(), keys.begin(), keys.end());
  if (!watch.CredsDir.empty()) {
    for (const std::string& acct : SubdirNames(watch.CredsDir)) {
      for (const std::string& user : specialNames(watch.CredsDir + "/" + acct, ".creds")) {
        out.push_back(
            {watch.CredsDir + "/" + acct + "/" + user + ".creds", KindUser, true, acct, user});
      }
    }
  }
  return out;
}

std::string BlockedReason(const std::string& path) {
  return "nsc would block reading " + path + ", which is not a regular file; remove it";
}

std::string BlockedMessage(const ArgList& args, const std::string& path) {
  return "nsc " + base::Join(args, " ") + " not run: " + BlockedReason(path);
}

std::optional<std::string> BlockedRun(const Store* store, const ArgList& args) {
  if (auto file = BlockingFileFor(store, args)) return BlockedMessage(args, *file);
  return std::nullopt;
}

std::optional<std::string> NonRegularKeyFile(const std::string& dir, bool recurse) {
  auto entries = ListDir(dir);
  if (!entries) return std::nullopt;
  std::sort(entries->begin(), entries->end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  for (const DirEntry& e : *entries) {
    const std::string path = dir + "/" + e.name;
    if (e.dir) {
      if (!recurse) continue;
      if (auto found = NonRegularKeyFile(path, true)) return found;
    } else if (e.name.ends_with(".nk") && e.special) {
      return path;
    }
  }
  return std::nullopt;
}

}  // namespace corvane::nsc
