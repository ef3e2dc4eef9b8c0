// Reading JWTs just far enough to see their keys: the payload is parsed, the
// signature is not checked.

#include "nsc/key_uses.h"

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

#include "nsc/claims.h"
#include "nsc/claims_file.h"
#include "nsc/fileio.h"
#include "nsc/filepath.h"
#include "nsc/parallel.h"

namespace corvane::nsc {
namespace {

// A key and who uses it, in the order found.
using Uses = std::vector<std::pair<std::string, std::string>>;

// Adds the subject and then the issuer, skipping whichever is empty; a JWT that issues itself adds
// its key twice, which does no harm since a later map keeps only the first use.
void common(Uses& uses, const jwt::Common& claims, const std::string& who) {
  for (const std::string* key : {&claims.Subject, &claims.Issuer}) {
    if (!key->empty()) uses.emplace_back(*key, who);
  }
}

// Order of uses: subject, issuer, each scoped signing key (its scope is ignored), then the callout
// encryption key when one is set.
void accountKeys(Uses& uses, const jwt::AccountClaims& acct, const std::string& who) {
  common(uses, acct.Claims, who);
  for (const auto& [key, scope] : acct.SigningKeys) uses.emplace_back(key, who);
  if (!acct.Authorization.XKey.empty()) uses.emplace_back(acct.Authorization.XKey, who);
}

void operatorKeys(Uses& uses, const jwt::OperatorClaims& op, const std::string& who) {
  common(uses, op.Claims, who);
  for (const std::string& key : op.SigningKeys) uses.emplace_back(key, who);
}

// " of operator NAME" for another operator than the current one.
std::string ofOperator(const std::string& op, const std::string& current) {
  // An empty suffix for the current operator keeps its notes short ("account A"); any other
  // operator's names are qualified.
  return op == current ? "" : " of operator " + op;
}

// The user JWTs of a users directory, sorted, each with its key uses.
void readUsers(Uses& uses, const std::string& dir, const std::string& who,
               const std::function<bool(const std::string&)>& skip = {}) {
  // A users directory that cannot be listed adds no uses. Only non-directory entries with a name
  // before ".jwt" count, so "bob.jwt" becomes "user bob of account A" and a bare ".jwt" is
  // ignored.
  auto files = ListDir(dir);
  if (!files) return;
  std::vector<std::string> names;
  for (const DirEntry& e : *files) {
    if (!e.dir && e.name.size() > 4 && e.name.ends_with(".jwt")) names.push_back(e.name);
  }
  // Sorting makes the first use found for a key the same on every run, whatever order the
  // directory listing returns.
  std::sort(names.begin(), names.end());
  for (const std::string& file : names) {
    const std::string path = dir + "/" + file;
    // The filter sees the full path, so the confirm-time check can leave out a user file that the
    // plan itself writes or deletes.
    if (skip && skip(path)) continue;
    auto user = ClaimsInFile(path, jwt::ParseUser);
    if (user) common(uses, user->Claims, "user " + file.substr(0, file.size() - 4) + " of " + who);
  }
}

// An account directory read whole, its stamps taken first.
AccountStamps readAccount(Uses& uses, const std::string& dir, const std::string& name,
                          const std::string& of) {
  // Stamps are taken before the files are read, so a write made during the read is seen as a
  // change at the later check rather than being missed.
  AccountStamps stamps{name, StampOf(dir + "/" + name + ".jwt"), StampOf(dir + "/users")};
  const std::string who = "account " + name + of;
  if (auto acct = ClaimsInFile(dir + "/" + name + ".jwt", jwt::ParseAccount)) {
    accountKeys(uses, *acct, who);
  }
  readUsers(uses, dir + "/users", who);
  return stamps;
}

// An operator directory read whole, its accounts in parallel on up to
// threads threads (0: one per core).
OperatorStamps readOperator(Uses& uses, const std::string& dir, const std::string& name,
                            const std::string& of, size_t threads = 0) {
  OperatorStamps stamps{name, StampOf(dir + "/" + name + ".jwt"), StampOf(dir + "/accounts"), {}};
  if (auto op = ClaimsInFile(dir + "/" + name + ".jwt", jwt::ParseOperator)) {
    operatorKeys(uses, *op, "operator " + name);
  }
  const std::string accountsDir = dir + "/accounts";
  const std::vector<std::string> accounts = SubdirNames(accountsDir);
  // Each account fills only its own slot in found and in stamps.Accts, so the threads never append
  // to a shared vector. Merging afterwards in the accounts' listed order keeps the result
  // independent of thread scheduling.
  std::vector<Uses> found(accounts.size());
  stamps.Accts.resize(accounts.size());
  parallelFor(
      accounts.size(),
      [&](size_t i) {
        stamps.Accts[i] = readAccount(found[i], accountsDir + "/" + accounts[i], accounts[i], of);
      },
      8, threads);
  for (Uses& more : found) {
    for (auto& use : more) uses.push_back(std::move(use));
  }
  return stamps;
}

bool contains(const std::vector<std::string>& keys, const std::string& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Whether path is excluded or lies below it.
bool inside(const std::string& path, const std::string& excluded) {
  // An empty excluded excludes nothing. The '/' check matches whole path components only:
  // "/s/op/accounts/A" covers "/s/op/accounts/A/users" but not "/s/op/accounts/AB". Indexing is in
  // range because the path starts with excluded and is not equal to it, so it is longer.
  return !excluded.empty() &&
         (path == excluded || (path.starts_with(excluded) && path[excluded.size()] == '/'));
}

// The key uses of the JWTs written or changed since the stamps, outside excluded.
Uses usesSince(const StoreStamps& stamps, const std::string& excluded) {
  Uses uses;
  const auto skip = [&](const std::string& path) { return inside(path, excluded); };
  // Operators absent from the stamps appeared after the load and are read whole, but only when the
  // store directory's own stamp shows a change.
  std::set<std::string> knownOps;
  for (const OperatorStamps& op : stamps.Ops) knownOps.insert(op.Name);
  if (ChangedSince(stamps.StoreDir, stamps.Operators)) {
    for (const std::string& name : SubdirNames(stamps.StoreDir)) {
      const std::string dir = filepath::Join(stamps.StoreDir, name);
      if (knownOps.contains(name) || skip(dir)) continue;
      readOperator(uses, dir, name, ofOperator(name, stamps.Current));
    }
  }
  for (const OperatorStamps& op : stamps.Ops) {
    const std::string dir = filepath::Join(stamps.StoreDir, op.Name);
    if (skip(dir)) continue;
    const std::string of = ofOperator(op.Name, stamps.Current);
    const std::string jwt = dir + "/" + op.Name + ".jwt";
    // Only a changed operator file is read again; unchanged JWTs had their uses checked when the
    // plan was built.
    if (ChangedSince(jwt, op.File)) {
      if (auto claims = ClaimsInFile(jwt, jwt::ParseOperator)) {
        operatorKeys(uses, *claims, "operator " + op.Name);
      }
    }
    const std::string accountsDir = dir + "/accounts";
    // New account directories are read whole. Accounts known at load are handled below, each by
    // its own file and users stamps.
    if (ChangedSince(accountsDir, op.Accounts)) {
      std::set<std::string> known;
      for (const AccountStamps& acct : op.Accts) known.insert(acct.Name);
      for (const std::string& name : SubdirNames(accountsDir)) {
        const std::string acctDir = accountsDir + "/" + name;
        if (!known.contains(name) && !skip(acctDir)) readAccount(uses, acctDir, name, of);
      }
    }
    for (const AccountStamps& acct : op.Accts) {
      const std::string acctDir = accountsDir + "/" + acct.Name;
      if (skip(acctDir)) continue;
      const std::string who = "account " + acct.Name + of;
      const std::string file = acctDir + "/" + acct.Name + ".jwt";
      if (ChangedSince(file, acct.File)) {
        if (auto claims = ClaimsInFile(file, jwt::ParseAccount)) accountKeys(uses, *claims, who);
      }
      // A changed users directory is read again in full, including unchanged users, which only
      // adds uses the load already knew.
      if (ChangedSince(acctDir + "/users", acct.Users))
        readUsers(uses, acctDir + "/users", who, skip);
    }
  }
  return uses;
}

}  // namespace

OtherOperators ReadOtherOperators(const Store& store, size_t threads) {
  OtherOperators out;
  for (const std::string& name : store.Operators) {
    // The current operator is skipped because the store already indexes its JWTs.
    if (store.Op && name == store.Op->Name) continue;
    Uses uses;
    out.Stamps.push_back(readOperator(uses, filepath::Join(store.Env.StoreDir, name), name,
                                      " of operator " + name, threads));
    // emplace never replaces an existing entry, so each key keeps the first entity found, in
    // operator order and then read order.
    for (auto& [key, who] : uses) out.Uses.emplace(std::move(key), std::move(who));
  }
  return out;
}

std::optional<std::string> KeyUsedOutside(const Store& store, const std::string& key,
                                          const Account* acct, const User* user) {
  if (store.Op) {
    const Operator& op = *store.Op;
    // The current operator's own keys are checked first, so they are reported ahead of any account
    // or user.
    if (op.Claims && (op.Claims->Claims.Subject == key || op.Claims->Claims.Issuer == key ||
                      contains(op.Claims->SigningKeys, key))) {
      return "operator " + op.Name;
    }
    const Account* account = nullptr;
    for (const Account* a : store.AccountsNaming(key)) {
      if (a != acct) {
        account = a;
        break;
      }
    }
    const User* other = nullptr;
    for (const User* u : store.UsersNaming(key)) {
      // Users of acct are left out along with user, since the caller is removing that account
      // together with all of its users.
      if (u != user && u->Acct != acct) {
        other = u;
        break;
      }
    }
    // In the store's order an account's own keys come before its users'.
    if (account != nullptr &&
        (other == nullptr || !std::less<const Account*>()(other->Acct, account))) {
      return "account " + account->Name;
    }
    if (other != nullptr) {
      // "?" stands in for the account of a user that has none.
      return "user " + other->Name + " of account " +
             (other->Acct != nullptr ? other->Acct->Name : std::string("?"));
    }
  }
  // The other operators' uses are consulted even when no operator is current, and only after the
  // current operator's JWTs.
  if (auto it = store.OtherKeyUses.find(key); it != store.OtherKeyUses.end()) return it->second;
  return std::nullopt;
}

StoreStamps StampsOf(const Store& store) {
  // Without a current operator, Current is empty and Ops holds only the other operators.
  StoreStamps out{store.Env.StoreDir, store.OperatorsStamp, store.Op ? store.Op->Name : "", {}};
  if (store.Op) {
    const Operator& op = *store.Op;
    OperatorStamps& own =
        out.Ops.emplace_back(OperatorStamps{op.Name, op.FileStamp, op.AccountsStamp, {}});
    own.Accts.reserve(op.Accounts.size());
    for (const Account& acct : op.Accounts) {
      own.Accts.push_back({acct.Name, acct.FileStamp, acct.UsersStamp});
    }
  }
  // The other operators' stamps follow the current one's, so usesSince walks the current operator
  // first.
  out.Ops.insert(out.Ops.end(), store.OtherStamps.begin(), store.OtherStamps.end());
  return out;
}

PreRunCheck KeysUnusedSinceCheck(StoreStamps stamps, std::map<std::string, std::string> removed,
                                 std::string excluded) {
  return [stamps = std::move(stamps), removed = std::move(removed),
          excluded = std::move(excluded)](const Runner&) -> std::optional<Error> {
    // Each confirmation scans afresh from the stamps captured when the plan was built, and the
    // first changed JWT naming a removed key refuses the whole plan.
    for (const auto& [key, who] : usesSince(stamps, excluded)) {
      auto it = removed.find(key);
      if (it == removed.end()) continue;
      return Error("the private key " + it->second + " is now used by " + who +
                   ", written since the store was loaded: this delete would remove it from the "
                   "keystore; nothing was run, reload the store and make the change again");
    }
    return std::nullopt;
  };
}

}  // namespace corvane::nsc
