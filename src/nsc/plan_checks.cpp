#include "nsc/plan_checks.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

#include "base/quote.h"
#include "nsc/blocking.h"
#include "nsc/claims.h"
#include "nsc/config_context.h"
#include "nsc/env.h"
#include "nsc/fileio.h"
#include "nsc/paths.h"
#include "nsc/plan_targets.h"
#include "nsc/stamp.h"

namespace corvane::nsc {
namespace {

const char kReload[] = "nothing was run, reload the store and make the change again";

// An nsc command of a plan, as the checks need it.
struct NscRun {
  ArgList args;
  bool withKey = true;  // nsc gets the session's -K
};

// The nsc commands of the plan, restore and undo steps included.
std::vector<NscRun> runsOf(const Plan& plan) {
  std::vector<NscRun> runs;
  for (const PlanCommand& c : EveryCommand(plan)) {
    if (!c.Cmd->Local) runs.push_back({c.Cmd->Args, !c.Cmd->WithoutKey});
  }
  return runs;
}

// Whether nsc reads every account directory to run it: it does so to file
// a user JWT it writes under the account that signed it, and fails on a
// directory without an account JWT. (Tried against the real nsc: other
// commands list only the directories that hold one.)
bool walksAccounts(const ArgList& args) {
  return IsCommand(args, "add", "user") || IsCommand(args, "edit", "user") ||
         IsCommand(args, "import", "user");
}

// The first directory of accounts that holds no account JWT.
std::optional<Error> strayAccountDir(const std::string& accounts) {
  for (const std::string& name : SubdirNames(accounts)) {
    const std::string dir = accounts + "/" + name;
    if (Exists(dir + "/" + name + ".jwt")) continue;
    return Error("the account directory " + dir + " holds no JWT (" + name +
                 ".jwt): nsc refuses to write a user while it is in the store; move it out of " +
                 accounts + ", then make the change again");
  }
  return std::nullopt;
}

std::optional<Error> accountDirs(const Store& store, const std::vector<NscRun>& runs) {
  if (!store.Op || std::none_of(runs.begin(), runs.end(),
                                [](const NscRun& r) { return walksAccounts(r.args); })) {
    return std::nullopt;
  }
  return strayAccountDir(store.Op->Dir + "/accounts");
}

std::optional<Error> keyFile(const std::string& key, const std::vector<NscRun>& runs) {
  if (key.empty() || IsSeed(key) || !SpecialFile(key)) return std::nullopt;
  for (const NscRun& r : runs) {
    if (r.withKey) return Error(BlockedMessage(r.args, key));
  }
  return std::nullopt;
}

std::string operatorWord(const std::string& name) {
  return name.empty() ? "no operator" : "operator " + base::Quote(name);
}

// nsc's current operator must still be the store's: the plan names
// accounts and users by name, and nsc finds them in whatever operator is
// current. Its configuration tells it when it told the same as nsc env at
// the load; otherwise nsc env is asked. Its first-run files are looked at
// first, since a FIFO there would hang nsc env itself.
PreRunCheck sameOperator(const Store& store) {
  return [storeDir = CleanPath(store.Env.StoreDir),
          op = store.Op ? store.Op->Name : store.Env.Operator,
          configured = store.ContextInConfig](const Runner& runner) -> std::optional<Error> {
    const Dirs* flags = runner.DirFlags();
    if (flags != nullptr) {
      if (auto file = FirstRunBlockingFile(*flags)) return Error(BlockedMessage({"env"}, *file));
    }
    std::optional<ConfiguredContext> now;
    if (configured && flags != nullptr) now = ContextFromConfig(*flags);
    if (!now) {
      Expected<Env> env = LoadEnv(runner);
      if (!env) {
        return Error("could not ask nsc which operator is current (" + env.error().Message() +
                     "): nothing was run");
      }
      now = ConfiguredContext{env->StoreDir, env->Operator};
    }
    const std::string nowDir = CleanPath(now->StoreDir);
    if (now->Operator == op && nowDir == storeDir) return std::nullopt;
    std::string what = "nsc's current operator is now " + operatorWord(now->Operator);
    if (nowDir != storeDir) what += " in " + nowDir;
    what += ", not " + operatorWord(op);
    if (nowDir != storeDir) what += " in " + storeDir;
    return Error(what + " as when the store was loaded: " + kReload);
  };
}

// The user JWT names of a users directory, without ".jwt".
std::vector<std::string> userNamesIn(const std::string& dir) {
  std::vector<std::string> names;
  auto entries = ListDir(dir);
  if (!entries) return names;
  for (const DirEntry& e : *entries) {
    if (!e.dir && e.name.ends_with(".jwt")) names.push_back(e.name.substr(0, e.name.size() - 4));
  }
  return names;
}

// An account's users as the load found them, held by a check made when a
// plan runs: its users directory, stamped, and the names read there.
struct LoadedUsers {
  std::string account;
  std::string dir;
  Stamp stamp;
  std::vector<std::string> names;  // sorted, as the account's users are
  std::string unread;              // why its JWT could not be read: no user was read either
};

LoadedUsers loadedUsers(const Account& acct) {
  LoadedUsers out{acct.Name, acct.Dir + "/users", acct.UsersStamp, {}, {}};
  out.names.reserve(acct.Users.size());
  for (const User& user : acct.Users) out.names.push_back(user.Name);
  if (acct.UsersUnread) out.unread = acct.Err ? acct.Err->Message() : "unreadable";
  return out;
}

// The users on disk now that the load did not read, sorted. A users
// directory that has not changed since the load holds the same names: it
// is listed only when it has, or when its users were not read at all.
std::vector<std::string> usersAdded(const LoadedUsers& known) {
  if (known.unread.empty() && !ChangedSince(known.dir, known.stamp)) return {};
  std::vector<std::string> added;
  for (std::string& user : userNamesIn(known.dir)) {
    if (!std::binary_search(known.names.begin(), known.names.end(), user)) {
      added.push_back(std::move(user));
    }
  }
  std::sort(added.begin(), added.end());
  return added;
}

// The refusal for users on disk of an account whose JWT the load could not
// read: they were never shown, and reloading shows them only once it can.
Error unreadUsers(const LoadedUsers& known, const std::vector<std::string>& users,
                  const std::string& deleting) {
  return Error("the JWT of account " + base::Quote(known.account) +
               " could not be read when the store was loaded (" + known.unread +
               "), so its users were not shown: deleting " + deleting + " would delete them too (" +
               JoinList(users) +
               "); nothing was run, make its JWT readable or move the account out of the "
               "store, then reload the store and make the change again");
}

// The users found on disk in an account's users directory that the store
// did not show; the plan would delete them with the account unseen.
PreRunCheck sameUsers(const Account& acct) {
  return [known = loadedUsers(acct)](const Runner&) -> std::optional<Error> {
    const std::vector<std::string> added = usersAdded(known);
    if (added.empty()) return std::nullopt;
    if (!known.unread.empty()) return unreadUsers(known, added, "it");
    return Error("account " + base::Quote(known.account) +
                 " has users on disk that were not there when the store was loaded (" +
                 JoinList(added) + "): deleting it would delete them too; " + kReload);
  };
}

// The reason an output no longer passes its check, naming the path once.
std::optional<Error> outputRefused(const std::string& path, std::optional<std::string> why) {
  if (!why) return std::nullopt;
  const std::string named = why->starts_with(path) ? *why : path + ": " + *why;
  return Error("nothing was run: " + named);
}

}  // namespace

std::optional<Error> CheckAccountDirs(const Store& store, const Plan& plan) {
  return accountDirs(store, runsOf(plan));
}

std::optional<Error> KeyFileBlocking(const std::string& key, const Plan& plan) {
  return keyFile(key, runsOf(plan));
}

std::vector<PreRunCheck> StoreChecks(const Store& store, const Plan& plan, const Dirs& dirs,
                                     LinkWatch links) {
  std::vector<PreRunCheck> checks;
  checks.push_back(sameOperator(store));
  std::vector<NscRun> runs = runsOf(plan);
  std::vector<ArgList> args;
  for (const NscRun& r : runs) args.push_back(r.args);
  const bool walks =
      std::any_of(runs.begin(), runs.end(), [](const NscRun& r) { return walksAccounts(r.args); });
  checks.push_back([key = dirs.Key, runs = std::move(runs), watch = WatchBlocking(store, args),
                    accounts = walks && store.Op ? store.Op->Dir + "/accounts" : std::string()](
                       const Runner&) -> std::optional<Error> {
    if (auto err = keyFile(key, runs)) return err;
    const std::vector<BlockingFile> now = BlockingNow(watch);
    for (const NscRun& r : runs) {
      if (auto file = BlockingFileIn(now, r.args)) return Error(BlockedMessage(r.args, *file));
    }
    return accounts.empty() ? std::nullopt : strayAccountDir(accounts);
  });
  // A directory on the way to a JWT the plan writes, or that JWT itself,
  // moved out of the store and linked back since the preview.
  checks.push_back([watch = std::move(links)](const Runner&) { return LinkedNow(watch, kReload); });
  for (const Command& c : plan.Cmds) {
    if (c.Local || !IsCommand(c.Args, "delete", "account")) continue;
    const std::string* name = FlagValue(c.Args, "-n");
    const Account* acct = name != nullptr ? store.FindAccount(*name) : nullptr;
    if (acct != nullptr) checks.push_back(sameUsers(*acct));
  }
  return checks;
}

PreRunCheck SameAccountsAndUsers(const Operator& op) {
  std::vector<LoadedUsers> known;  // sorted by account, as the operator's accounts are
  known.reserve(op.Accounts.size());
  for (const Account& acct : op.Accounts) known.push_back(loadedUsers(acct));
  return [name = op.Name, accounts = op.Dir + "/accounts",
          known = std::move(known)](const Runner&) -> std::optional<Error> {
    std::vector<std::string> added;
    // One directory, always listed: a directory without its JWT at the load
    // may hold one now, and changes only that directory's own stamp.
    for (const std::string& acct : SubdirNames(accounts)) {
      const auto it = std::lower_bound(
          known.begin(), known.end(), acct,
          [](const LoadedUsers& k, const std::string& n) { return k.account < n; });
      if (it == known.end() || it->account != acct) {
        // A directory without its JWT is no account of nsc's.
        if (Exists(accounts + "/" + acct + "/" + acct + ".jwt")) added.push_back("account " + acct);
        continue;
      }
      const std::vector<std::string> users = usersAdded(*it);
      if (users.empty()) continue;
      if (!it->unread.empty()) return unreadUsers(*it, users, "the operator");
      for (const std::string& user : users) {
        added.push_back("user " + user + " of account " + acct);
      }
    }
    if (added.empty()) return std::nullopt;
    return Error("operator " + base::Quote(name) +
                 " has accounts or users on disk that were not there when the store was loaded (" +
                 JoinList(added) + "): deleting it would delete them too; " + kReload);
  };
}

PreRunCheck ImportLinkCheck(LinkWatch watch) {
  return [watch = std::move(watch)](const Runner&) { return LinkedNow(watch, kReload); };
}

PreRunCheck OutputFileCheck(std::string path, std::vector<Protected> keep) {
  return [path = std::move(path), keep = std::move(keep)](const Runner&) {
    return outputRefused(path, CheckOutputFile(path, keep));
  };
}

PreRunCheck OutputDirCheck(std::string dir, std::vector<Protected> keep) {
  return [dir = std::move(dir), keep = std::move(keep)](const Runner&) {
    return outputRefused(dir, CheckOutputDir(dir, keep));
  };
}

}  // namespace corvane::nsc
