// Reading the store's directory tree: operators, their accounts and users.
// Nothing here writes; a broken file stays on its entity as an error.

#include <algorithm>

#include "base/strings.h"
#include "nsc/fileio.h"
#include "nsc/filepath.h"
#include "nsc/parallel.h"
#include "nsc/paths.h"
#include "nsc/store.h"
#include "nsc/trust.h"

namespace corvane::nsc {
namespace {

constexpr std::string_view kJWT = ".jwt";

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

template <typename T>
void sortByName(std::vector<T>& items) {
  std::sort(items.begin(), items.end(), [](const T& a, const T& b) { return a.Name < b.Name; });
}

// An entity's token is its file's content, trimmed; its claims, verified mark
// and error are what the decode kept.
template <typename Entity, typename DecodeFn>
void takeToken(Entity& entity, const std::string& content, DecodeFn decode) {
  entity.Token = std::string(base::TrimSpace(content));
  auto decoded = decode(entity.Token);
  entity.Claims = std::move(decoded.claims);
  entity.Verified = decoded.verified;
  entity.Err = std::move(decoded.err);
}

// A good signature counts only when its parent trusts the key that made it.
template <typename Entity>
void trustIssuer(Entity& entity, std::optional<Error> untrusted) {
  if (!untrusted) return;
  entity.Verified = false;
  entity.Untrusted = true;
  entity.Err = std::move(untrusted);
}

template <typename Claims>
const Claims* claimsOf(const std::optional<Claims>& claims) {
  return claims ? &*claims : nullptr;
}

// The directory as a SymLink when it is a symbolic link; empty otherwise.
SymLink dirLink(const std::string& dir) {
  std::string target = LinkTarget(dir);
  if (target.empty()) return {};
  return SymLink{dir, std::move(target)};
}

User loadUser(const std::string& usersDir, const DirEntry& file, const Account& acct) {
  const std::string& fileName = file.name;
  User user;
  user.Name = fileName.substr(0, fileName.size() - kJWT.size());
  user.Path = usersDir + "/" + fileName;
  // Only an entry the listing saw as a link costs a look: most are files.
  if (file.link) user.LinkTarget = LinkTarget(user.Path);
  auto content = ReadFile(user.Path);
  if (!content) {
    user.Err = Error(content.error().message);
    return user;
  }
  takeToken(user, *content, DecodeUser);
  if (user.Verified) {
    trustIssuer(user,
                UntrustedUser(*user.Claims, claimsOf(acct.Claims), claimsOf(acct.Op->Claims)));
  }
  return user;
}

// Returns none when the directory holds no JWT named after it: it is not an
// account then, just a stray directory. linked: the listing saw the
// directory as a symbolic link.
std::optional<Account> loadAccount(const Operator& op, const std::string& dir,
                                   const std::string& name, bool linked, size_t threads) {
  Account acct;
  acct.Name = name;
  acct.Dir = dir;
  acct.Path = dir + "/" + name + std::string(kJWT);
  acct.Op = &op;
  // Stamped before they are read: a change after the read shows as another stamp.
  acct.FileStamp = StampOf(acct.Path);
  acct.UsersStamp = StampOf(dir + "/users");
  auto content = ReadFile(acct.Path);
  if (!content && content.error().NotExist()) return std::nullopt;
  acct.LinkTarget = LinkTarget(acct.Path);
  // One look per account beyond the listing's: its users directory, unless
  // the account's own directory is already the link everything goes through.
  acct.LinkedDir = linked ? dirLink(dir) : dirLink(dir + "/users");
  if (!content) {
    acct.Err = Error(content.error().message);
    acct.UsersUnread = true;
    return acct;
  }
  takeToken(acct, *content, DecodeAccount);
  if (acct.Verified) trustIssuer(acct, UntrustedAccount(*acct.Claims, claimsOf(op.Claims)));

  const std::string usersDir = dir + "/users";
  auto entries = ListDir(usersDir);
  if (!entries) return acct;  // no users directory, or an unreadable one: no users
  std::vector<const DirEntry*> files;
  for (const DirEntry& e : *entries) {
    if (!e.dir && endsWith(e.name, kJWT)) files.push_back(&e);
  }
  acct.Users.resize(files.size());
  parallelFor(
      files.size(), [&](size_t i) { acct.Users[i] = loadUser(usersDir, *files[i], acct); }, 64,
      threads);
  sortByName(acct.Users);
  return acct;
}

// The accounts of an operator, each with its users, read and decoded in
// parallel: checking signatures is most of a large store's load. The result
// does not depend on the order the work is done in.
std::vector<Account> loadAccounts(const Operator& op, const std::string& accountsDir,
                                  const std::vector<DirEntry>& entries, size_t threads) {
  std::vector<const DirEntry*> dirs;
  for (const DirEntry& e : entries) {
    // nsc finds an account through a link to its directory: so does the load.
    if (e.dir || (e.link && IsDirectory(accountsDir + "/" + e.name))) dirs.push_back(&e);
  }
  std::vector<std::optional<Account>> slots(dirs.size());
  parallelFor(
      dirs.size(),
      [&](size_t i) {
        slots[i] = loadAccount(op, accountsDir + "/" + dirs[i]->name, dirs[i]->name, dirs[i]->link,
                               threads);
      },
      64, threads);
  std::vector<Account> accounts;
  accounts.reserve(slots.size());
  for (auto& slot : slots) {
    if (slot) accounts.push_back(std::move(*slot));
  }
  return accounts;
}

// Back-pointers are set only once the vectors are final, so sorting and
// growing cannot leave them dangling.
void link(Operator& op) {
  for (Account& acct : op.Accounts) {
    acct.Op = &op;
    for (User& user : acct.Users) user.Acct = &acct;
  }
}

}  // namespace

Expected<std::vector<std::string>> ListOperators(const std::string& storeDir) {
  std::vector<std::string> names;
  auto entries = ListDir(storeDir);
  if (!entries) {
    if (entries.error().NotExist()) return names;
    return std::unexpected(Error(entries.error().message));
  }
  const std::string base = CleanPath(storeDir);
  for (const DirEntry& e : *entries) {
    // A link to an operator's directory is one too, as nsc lists them.
    if (!e.dir && !e.link) continue;
    const std::string dir = filepath::Join(base, e.name);
    if (Exists(dir + "/" + e.name + std::string(kJWT)) || Exists(dir + "/.nsc")) {
      names.push_back(e.name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

LoadedOperator LoadOperator(const std::string& storeDir, const std::string& name,
                            const std::function<size_t()>& onListed) {
  LoadedOperator out;
  auto op = std::make_unique<Operator>();
  op->Name = name;
  op->Dir = filepath::Join(storeDir, name);
  op->Path = filepath::Join(op->Dir, name + std::string(kJWT));
  op->FileStamp = StampOf(op->Path);
  op->AccountsStamp = StampOf(filepath::Join(op->Dir, "accounts"));
  auto content = ReadFile(op->Path);
  if (!content) {
    out.err = Error(content.error().message).Wrap("operator " + name);
    // A FIFO, device or socket is refused unread, and the operator stays to
    // show it, as an account or user whose JWT is one does; no accounts.
    if (SpecialFile(op->Path)) {
      op->LinkTarget = LinkTarget(op->Path);
      op->Err = Error(content.error().message);
      out.op = std::move(op);
    }
    return out;
  }
  op->LinkTarget = LinkTarget(op->Path);
  takeToken(*op, *content, DecodeOperator);
  if (op->Verified) trustIssuer(*op, UntrustedOperator(*op->Claims));

  const std::string accountsDir = filepath::Join(op->Dir, "accounts");
  op->LinkedDir = dirLink(op->Dir);
  if (op->LinkedDir.empty()) op->LinkedDir = dirLink(accountsDir);
  auto entries = ListDir(accountsDir);
  if (!entries) {
    if (!entries.error().NotExist()) out.err = Error(entries.error().message);
    out.op = std::move(op);
    return out;
  }
  const size_t threads = onListed ? onListed() : 0;
  op->Accounts = loadAccounts(*op, accountsDir, *entries, threads);
  sortByName(op->Accounts);
  link(*op);
  out.op = std::move(op);
  return out;
}

}  // namespace corvane::nsc
