// Load: nsc's environment, the operator names, the current operator, the
// keys nsc lists (on a worker of its own, while the tree is read) and the
// users' creds files.

#include "nsc/store.h"

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

#include "nsc/blocking.h"
#include "nsc/children.h"
#include "nsc/claims.h"
#include "nsc/config_context.h"
#include "nsc/fileio.h"
#include "nsc/filepath.h"
#include "nsc/key_list.h"
#include "nsc/key_uses.h"
#include "nsc/keystore_root.h"
#include "nsc/parallel.h"
#include "nsc/paths.h"
#include "nsc/trust.h"

namespace corvane::nsc {
namespace {

// Whether nsc fails to read the entity's JWT: it cannot decode it or its
// signature does not check out. A trusted issuer is no concern of nsc's.
template <typename Entity>
bool broken(const Entity& entity) {
  return !entity.Verified && !entity.Untrusted;
}

// nsc lists no key at all once one JWT of the operator fails to decode or
// verify, and does not say which: name the ones the load found, so the user
// knows what to mend.
std::string brokenJWTs(const Store& store) {
  if (!store.Op) return "";
  std::vector<std::string> names;
  if (broken(*store.Op)) names.push_back("operator " + store.Op->Name);
  for (const Account& acct : store.Op->Accounts) {
    if (broken(acct)) names.push_back("account " + acct.Name);
    for (const User& user : acct.Users) {
      if (broken(user)) names.push_back("user " + user.Name + " of account " + acct.Name);
    }
  }
  if (names.empty()) return "";
  constexpr size_t kNamed = 3;
  const size_t more = names.size() > kNamed ? names.size() - kNamed : 0;
  names.resize(names.size() - more);
  std::string text =
      (names.size() + more > 1 ? " (broken JWTs: " : " (broken JWT: ") + JoinList(names);
  if (more > 0) text += " and " + std::to_string(more) + " more";
  return text + ")";
}

// The key listing as a worker reads it: nsc's output goes straight into the
// key map, and only its head is kept for a message. The keystore root of
// the keys is worked out as they come in, unless a record replaced another.
struct Listing {
  Result run;
  StreamedKeyList read;
  std::map<std::string, KeyInfo> keys;
  std::optional<std::string> root;
};

// Puts records into a key map in the order given, on a thread of its own
// and a batch at a time: on a large store, inserting into the map takes
// about half as long as reading the listing, and so overlaps with it.
class KeyMapFiller {
 public:
  explicit KeyMapFiller(std::map<std::string, KeyInfo>& keys) : keys_(keys) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      // No thread to be had: the records go in as they come.
    }
  }
  KeyMapFiller(const KeyMapFiller&) = delete;
  KeyMapFiller& operator=(const KeyMapFiller&) = delete;
  ~KeyMapFiller() { Finish(); }

  void Add(KeyInfo&& key) {
    batch_.push_back(std::move(key));
    if (batch_.size() == kBatch) flush();
  }

  /// The keystore root of the records added, once Finish has returned; none
  /// when one of them replaced another with the same public key.
  std::optional<std::string> Root() const {
    if (replaced_) return std::nullopt;
    return root_.Root();
  }

  /// Returns once every record added is in the map.
  void Finish() {
    flush();
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mu_);
      done_ = true;
    }
    ready_.notify_one();
    thread_.join();
  }

 private:
  static constexpr size_t kBatch = 1024;

  void flush() {
    if (batch_.empty()) return;
    if (!thread_.joinable()) {
      insert(batch_);
    } else {
      std::lock_guard<std::mutex> lock(mu_);
      queue_.push_back(std::move(batch_));
    }
    ready_.notify_one();
    batch_ = {};
    batch_.reserve(kBatch);
  }

  void run() {
    for (;;) {
      std::vector<std::vector<KeyInfo>> work;
      {
        std::unique_lock<std::mutex> lock(mu_);
        ready_.wait(lock, [this] { return done_ || !queue_.empty(); });
        if (queue_.empty()) return;
        work.swap(queue_);
      }
      for (std::vector<KeyInfo>& batch : work) insert(batch);
    }
  }

  void insert(std::vector<KeyInfo>& batch) {
    for (KeyInfo& key : batch) {
      std::string pub = key.Pub;
      const auto [at, added] = keys_.insert_or_assign(std::move(pub), std::move(key));
      replaced_ = replaced_ || !added;
      root_.Add(at->second.KeyPath);
    }
    batch.clear();
  }

  std::map<std::string, KeyInfo>& keys_;
  std::vector<KeyInfo> batch_;
  std::mutex mu_;
  std::condition_variable ready_;
  std::vector<std::vector<KeyInfo>> queue_;  // guarded by mu_
  bool done_ = false;                        // guarded by mu_
  KeystoreRootFinder root_;                  // of the records inserted
  bool replaced_ = false;
  std::thread thread_;
};

const ArgList kListKeys = {"list", "keys", "-A", "-J"};

Listing listKeys(const Runner& runner, std::shared_ptr<RunGroup> group) {
  RunGroup::Scope scope(std::move(group));
  Listing listing;
  KeyMapFiller filler(listing.keys);
  listing.run = runner.RunReading(kListKeys, [&](OutputStream& out) {
    listing.read = ReadKeyList(out, [&filler](KeyInfo&& key) { filler.Add(std::move(key)); });
  });
  filler.Finish();
  listing.root = filler.Root();
  return listing;
}

// Takes the listing into the store; returns the keystore root of its keys
// when the listing worked it out.
std::optional<std::string> readKeys(Store& store, Listing listing) {
  if (!listing.run.OK()) {
    listing.run.Stdout = std::move(listing.read.head);
    store.Warnings.push_back("list keys: " + listing.run.Message() + brokenJWTs(store));
    return std::nullopt;
  }
  std::optional<Error> err = std::move(listing.read.err);
  std::optional<std::string> root;
  if (listing.read.json) {
    store.Keys = std::move(listing.keys);
    root = std::move(listing.root);
  } else {
    // Standard output held no JSON at all: the listing, if any, is on standard error.
    KeyList list = ReadKeyList(listing.run.Stderr);
    for (KeyInfo& key : list.records) {
      std::string pub = key.Pub;
      store.Keys.insert_or_assign(std::move(pub), std::move(key));
    }
    err = std::move(list.err);
  }
  if (err) store.Warnings.push_back("list keys: " + err->Message());
  store.KeysListed = !err;
  return root;
}

// Whether an account or user JWT of the operator in opDir is not a regular
// file: looked for before the key listing starts, so that a listing nsc
// would block in is never started.
bool anyBlockingJWT(const std::string& opDir) {
  const std::string accountsDir = opDir + "/accounts";
  auto accounts = ListDir(accountsDir);
  if (!accounts) return false;
  for (const DirEntry& acct : *accounts) {
    if (!acct.dir) continue;
    const std::string dir = accountsDir + "/" + acct.name;
    if (SpecialFile(dir + "/" + acct.name + ".jwt")) return true;
    auto users = ListDir(dir + "/users");
    if (!users) continue;
    for (const DirEntry& user : *users) {
      if (user.special && user.name.ends_with(".jwt")) return true;
    }
  }
  return false;
}

// The JWT files the walk could not read because they are not regular files.
void findBlocking(Store& store) {
  if (!store.Op) return;
  for (const Account& acct : store.Op->Accounts) {
    if (!acct.Claims && SpecialFile(acct.Path)) {
      store.Blocking.push_back({acct.Path, KindAccount, false, acct.Name, ""});
    }
    for (const User& user : acct.Users) {
      if (!user.Claims && SpecialFile(user.Path)) {
        store.Blocking.push_back({user.Path, KindUser, false, acct.Name, user.Name});
      }
    }
  }
}

// The key files of the store's keys that are not regular files: nsc reads a
// key's file to list it, to export it and to sign with it, and would block.
void findBlockingKeys(Store& store) {
  std::vector<BlockingFile> keys = BlockingKeyFiles(store);
  store.Blocking.insert(store.Blocking.end(), keys.begin(), keys.end());
}

// The users' creds files under one keystore root, and those of them nsc
// would block on.
struct FoundCreds {
  std::string root;
  std::map<std::string, std::string> creds;  // user public key -> creds path
  std::vector<BlockingFile> blocking;
};

// A user's creds file is ROOT/creds/OP/ACC/USER.creds; only users with claims
// can be keyed by their public key. Looked for on up to threads threads.
FoundCreds credsUnder(const Store& store, const std::string& root, size_t threads) {
  FoundCreds out;
  out.root = root;
  if (!store.Op || root.empty()) return out;
  const std::string opDir = filepath::Join(filepath::Join(root, "creds"), store.Op->Name);
  const std::vector<Account>& accounts = store.Op->Accounts;
  // ACC/USER.creds under opDir, into path (its room kept from call to call).
  const auto credsPath = [](std::string& path, const std::string& acctDir, const User& user) {
    path.clear();
    path.reserve(acctDir.size() + 1 + user.Name.size() + 6);
    path.append(acctDir).append("/").append(user.Name).append(".creds");
  };
  // One look-up per user, spread over the cores, each marked in one array;
  // the paths kept are made only as they go into the map, once the
  // look-ups' own strings are gone, so that these leave no holes among what
  // the store keeps.
  enum : char { kNone, kFound, kSpecial };
  std::vector<size_t> first(accounts.size() + 1, 0);  // each account's first user in found
  for (size_t a = 0; a < accounts.size(); ++a) first[a + 1] = first[a] + accounts[a].Users.size();
  std::vector<char> found(first.back(), kNone);
  parallelFor(
      accounts.size(),
      [&](size_t a) {
        const Account& acct = accounts[a];
        const std::string acctDir = filepath::Join(opDir, acct.Name);
        std::string path;
        for (size_t u = 0; u < acct.Users.size(); ++u) {
          if (!acct.Users[u].Claims) continue;
          credsPath(path, acctDir, acct.Users[u]);
          struct stat st {};
          if (::stat(path.c_str(), &st) != 0) continue;
          found[first[a] + u] = !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) ? kSpecial : kFound;
        }
      },
      8, threads);
  std::string acctDir;
  for (size_t a = 0; a < accounts.size(); ++a) {
    const Account& acct = accounts[a];
    acctDir.clear();
    for (size_t u = 0; u < acct.Users.size(); ++u) {
      const char mark = found[first[a] + u];
      if (mark == kNone) continue;
      if (acctDir.empty()) acctDir = filepath::Join(opDir, acct.Name);
      const User& user = acct.Users[u];
      std::string path;
      credsPath(path, acctDir, user);
      if (mark == kSpecial) out.blocking.push_back({path, KindUser, true, acct.Name, user.Name});
      out.creds.insert_or_assign(user.Claims->Claims.Subject, std::move(path));
    }
  }
  return out;
}

// The creds files under the keystore root the listed key paths show (root,
// when the listing worked it out; without a whole key listing, the keystore
// nsc names stands in for it); early holds those found under a root before
// the listing was read, taken when it is the same.
void findCreds(Store& store, std::optional<FoundCreds> early, std::optional<std::string> root) {
  if (!store.Op) return;
  if (root) {
    store.KnowKeystoreRoot(*root);
  } else {
    root = store.KeystoreRoot();
  }
  if (root->empty() && !store.KeysListed) root = store.Env.KeysDir;
  if (root->empty()) return;
  FoundCreds found =
      early && early->root == *root ? std::move(*early) : credsUnder(store, *root, Cores());
  store.Blocking.insert(store.Blocking.end(), found.blocking.begin(), found.blocking.end());
  store.Creds = std::move(found.creds);
}

// Every nsc run reads the current operator's JWT first: one that is not a
// regular file refuses them all. file: that JWT, the operator's own when empty.
void refuseOperator(Store& store, std::string file = "") {
  if (file.empty() && store.Op) file = store.Op->Path;
  store.Blocking.push_back({std::move(file), KindOperator, false, "", ""});
}

// nsc env would block on file, the first file every nsc run reads. When it
// is the JWT of the operator nsc's configuration names as current, the store
// is read as far as it goes without nsc: that operator is refused as an
// unreadable JWT is, and every nsc run is refused. None otherwise.
std::optional<Loaded> loadWithoutNsc(const Dirs& flags, const std::string& file) {
  const std::optional<ConfiguredContext> told = ContextFromConfig(flags);
  if (!told || told->Operator.empty()) return std::nullopt;
  const std::string opDir = filepath::Join(told->StoreDir, told->Operator);
  if (filepath::Join(opDir, told->Operator + ".jwt") != CleanPath(file)) return std::nullopt;
  Loaded out;
  out.store = std::make_unique<Store>();
  Store& store = *out.store;
  store.Env.StoreDir = told->StoreDir;
  store.Env.Operator = told->Operator;
  store.Warnings.push_back(BlockedMessage({"env"}, file));
  store.OperatorsStamp = StampOf(store.Env.StoreDir);
  auto operators = ListOperators(store.Env.StoreDir);
  if (!operators) {
    out.err = operators.error();
    return out;
  }
  store.Operators = std::move(*operators);
  LoadedOperator op = LoadOperator(store.Env.StoreDir, store.Env.Operator);
  store.Op = std::move(op.op);
  out.err = std::move(op.err);
  refuseOperator(store, file);
  return out;
}

}  // namespace

std::string KindString(int kind) {
  switch (kind) {
    case KindOperator:
      return "operator";
    case KindAccount:
      return "account";
    case KindUser:
      return "user";
    default:
      return "?";
  }
}

std::optional<Revocation> RevokedBy(const User& user) {
  if (!user.Claims || user.Acct == nullptr || !user.Acct->Claims) return std::nullopt;
  return RevokedBy(user.Acct->Claims->Revocations, user.Claims->Claims.Subject,
                   user.Claims->Claims.IssuedAt);
}

std::string jsonOf(const Result& result) {
  if (result.Stdout.find_first_of("{[") != std::string::npos) return result.Stdout;
  return result.Stderr;
}

Loaded Load(const Runner& runner, LoadFor what) {
  Loaded out;
  // nsc env reads the configuration and the operator's JWT before anything:
  // a FIFO there would hang it before the walk could see it.
  const Dirs* flags = runner.DirFlags();
  if (flags != nullptr) {
    if (auto file = FirstRunBlockingFile(*flags)) {
      if (std::optional<Loaded> partial = loadWithoutNsc(*flags, *file)) return std::move(*partial);
      out.err = Error(BlockedMessage({"env"}, *file));
      return out;
    }
  }

  // The key listing is the one slow nsc run of a load: it runs on a worker of
  // its own while the accounts are read, and is joined where the keys are
  // first needed. It needs nothing nsc env prints: when nsc's configuration
  // names the operator, it starts together with nsc env, and is ended unless
  // nsc env names the same one. Otherwise it starts once the operator's JWT
  // is read and its accounts are listed, so a load that fails there never
  // waits for nsc. nsc works on about one core: the tree is read on a
  // quarter of them meanwhile, which still ends well before nsc does and
  // leaves it the rest. A file the walk finds nsc blocking on ends a listing
  // that started before the file was there.
  std::future<Listing> listing;
  auto group = std::make_shared<RunGroup>();
  const auto startListing = [&]() -> bool {
    try {
      listing = std::async(std::launch::async, listKeys, std::cref(runner), group);
      return true;
    } catch (const std::system_error&) {
      return false;  // no thread to be had: the listing runs when the keys are needed
    }
  };
  const auto endListing = [&] {
    if (!listing.valid()) return;
    group->End();
    listing.get();
    group = std::make_shared<RunGroup>();
  };
  // What nsc's configuration tells, when it can tell it: nsc reads it and
  // writes nothing then (its first run writes it, and a run beside that one
  // could read it half written).
  const std::optional<ConfiguredContext> told =
      flags != nullptr ? ContextFromConfig(*flags) : std::nullopt;
  std::string listedOpDir;
  // The operator directory that walk found a JWT nsc blocks on in: not walked again.
  std::string blockingOpDir;
  if (told && !told->StoreDir.empty() && !told->Operator.empty()) {
    std::string opDir = filepath::Join(told->StoreDir, told->Operator);
    if (anyBlockingJWT(opDir)) {
      blockingOpDir = std::move(opDir);
    } else if (startListing()) {
      listedOpDir = std::move(opDir);
    }
  }

  auto env = LoadEnv(runner);
  if (!env) {
    endListing();
    out.err = env.error();
    return out;
  }
  out.store = std::make_unique<Store>();
  Store& store = *out.store;
  store.Env = std::move(*env);
  store.ContextInConfig = told && !store.Env.FromCWD &&
                          CleanPath(told->StoreDir) == CleanPath(store.Env.StoreDir) &&
                          told->Operator == store.Env.Operator;
  const std::string opDir = filepath::Join(store.Env.StoreDir, store.Env.Operator);
  if (store.Env.Operator.empty() || opDir != listedOpDir) endListing();

  store.OperatorsStamp = StampOf(store.Env.StoreDir);
  auto operators = ListOperators(store.Env.StoreDir);
  if (!operators) {
    endListing();
    out.err = operators.error();
    return out;
  }
  store.Operators = std::move(*operators);

  if (store.Env.Operator.empty()) {
    if (!store.Operators.empty()) {
      out.err =
          Error("no current operator (" + std::to_string(store.Operators.size()) +
                " in the store: " + JoinList(store.Operators) + "); use `nsc select operator`");
    }
    return out;
  }

  LoadedOperator op = LoadOperator(store.Env.StoreDir, store.Env.Operator, [&]() -> size_t {
    if (!listing.valid() && (opDir == blockingOpDir || anyBlockingJWT(opDir) || !startListing())) {
      return 0;
    }
    return std::max<size_t>(1, Cores() / 4);
  });
  store.Op = std::move(op.op);
  if (op.err) {
    endListing();
    if (store.Op && SpecialFile(store.Op->Path)) refuseOperator(store);
    out.err = std::move(op.err);
    return out;
  }
  // The screens name keys through this index, and a delete's preview finds
  // who else uses a key through it and the other operators' keys; nsc is
  // still listing the keys.
  store.IndexNames();
  if (what == LoadFor::Interface) {
    // On the quarter of the cores the tree was read on, beside nsc's listing.
    OtherOperators others = ReadOtherOperators(store, std::max<size_t>(1, Cores() / 4));
    store.OtherKeyUses = std::move(others.Uses);
    store.OtherStamps = std::move(others.Stamps);
  }
  findBlocking(store);
  findBlockingKeys(store);
  std::optional<FoundCreds> early;
  std::optional<std::string> root;
  if (auto file = BlockingFileFor(&store, kListKeys)) {
    endListing();
    store.Warnings.push_back("list keys: not run: " + BlockedReason(*file));
  } else if (listing.valid()) {
    // nsc is still listing: the creds files are looked for meanwhile, where
    // nsc keeps its keys, which is where the listed key paths will show them,
    // on the quarter of the cores the tree was read on.
    early = credsUnder(store, store.Env.KeysDir, std::max<size_t>(1, Cores() / 4));
    root = readKeys(store, listing.get());
  } else {
    root = readKeys(store, listKeys(runner, std::move(group)));
  }
  findCreds(store, std::move(early), std::move(root));
  return out;
}

}  // namespace corvane::nsc
