#include "nsc/blocking.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "base/strings.h"
#include "jwt/json_text.h"
#include "nsc/fileio.h"
#include "nsc/filepath.h"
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

bool has(const ArgList& args, std::string_view word) {
  return std::find(args.begin(), args.end(), word) != args.end();
}

bool readsAllAccounts(const ArgList& args) {
  if (anyOf(args, kReadUsers) || anyOf(args, kReadAccounts)) return true;
  const bool all = has(args, "-A") || has(args, "--all");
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
    if (startsWith(args, {"delete", "user"})) return has(args, "--revoke");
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
  // As nsc settles them: NSC_HOME stands for a configuration directory not given.
  std::string config = dirs.ConfigDir();
  if (config.empty()) {
    if (const char* home = std::getenv("NSC_HOME")) config = home;
  }
  std::string storeDir = dirs.DataDir();
  if (!config.empty()) {
    const std::string file = config + "/nsc.json";
    if (SpecialFile(file)) return file;
    if (storeDir.empty()) storeDir = storeRootIn(file);
  }
  if (storeDir.empty()) return std::nullopt;
  for (const std::string& name : SubdirNames(storeDir)) {
    const std::string jwt = storeDir + "/" + name + "/" + name + ".jwt";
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
    if (auto file = NonRegularKeyFile(*dir, has(args, "--recurse"))) return file;
  }
  for (const BlockingFile& file : files) {
    const bool blocks = file.Key              ? readsKey(args, file)
                        : file.Creds          ? startsWith(args, {"expirations", ""})
                        : file.Of == KindUser ? anyOf(args, kReadUsers) || readsEntity(args, file)
                                              : readsAllAccounts(args) || readsEntity(args, file);
    if (blocks) return file.Path;
  }
  return std::nullopt;
}

std::vector<BlockingFile> BlockingKeyFiles(const Store& store) {
  std::vector<BlockingFile> out;
  if (!store.Op || store.Env.KeysDir.empty()) return out;
  // A few thousand directory reads on a large store instead of a hundred
  // thousand look-ups of each key's file.
  std::vector<std::pair<std::string, std::string>> found;  // path and key, rarely any
  const std::string root = filepath::Join(store.Env.KeysDir, "keys");
  for (const std::string& kind : SubdirNames(root)) {
    for (const std::string& pair : SubdirNames(root + "/" + kind)) {
      const std::string dir = root + "/" + kind + "/" + pair;
      auto entries = ListDir(dir);
      if (!entries) continue;
      for (const DirEntry& e : *entries) {
        if (e.special && e.name.ends_with(".nk")) {
          found.emplace_back(dir + "/" + e.name, e.name.substr(0, e.name.size() - 3));
        }
      }
    }
  }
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

// The files of dir whose names end in suffix that nsc would block on, by
// name without the suffix, sorted.
std::vector<std::string> specialNames(const std::string& dir, std::string_view suffix) {
  std::vector<std::string> names;
  auto entries = ListDir(dir);
  if (!entries) return names;
  for (const DirEntry& e : *entries) {
    if (e.special && e.name.size() > suffix.size() && e.name.ends_with(suffix)) {
      names.push_back(e.name.substr(0, e.name.size() - suffix.size()));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::vector<BlockingFile> BlockingFilesNow(const Store& store) {
  std::vector<BlockingFile> out;
  if (!store.Op) return out;
  // Accounts and users made since the load count too: they are found by
  // their directories, as nsc finds them.
  const std::string accounts = store.Op->Dir + "/accounts";
  for (const std::string& acct : SubdirNames(accounts)) {
    const std::string dir = accounts + "/" + acct;
    if (SpecialFile(dir + "/" + acct + ".jwt")) {
      out.push_back({dir + "/" + acct + ".jwt", KindAccount, false, acct, ""});
    }
    for (const std::string& user : specialNames(dir + "/users", ".jwt")) {
      out.push_back({dir + "/users/" + user + ".jwt", KindUser, false, acct, user});
    }
  }
  std::vector<BlockingFile> keys = BlockingKeyFiles(store);
  out.insert(out.end(), keys.begin(), keys.end());
  std::string root = store.KeystoreRoot();
  if (root.empty() && !store.KeysListed) root = store.Env.KeysDir;
  if (!root.empty()) {
    const std::string creds = filepath::Join(filepath::Join(root, "creds"), store.Op->Name);
    for (const std::string& acct : SubdirNames(creds)) {
      for (const std::string& user : specialNames(creds + "/" + acct, ".creds")) {
        out.push_back({creds + "/" + acct + "/" + user + ".creds", KindUser, true, acct, user});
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
