#include "nsc/plan_targets.h"

#include <set>

#include "base/quote.h"
#include "base/strings.h"
#include "jwt/decode.h"
#include "nsc/claims_file.h"
#include "nsc/fileio.h"

namespace corvane::nsc {

namespace {

// The old and the new name of `rename account`: its first two words that
// are no flag, a "--" letting names that look like flags follow.
std::vector<const std::string*> renameNames(const ArgList& args) {
  std::vector<const std::string*> words;
  bool rest = false;
  for (size_t i = 2; i < args.size() && words.size() < 2; ++i) {
    if (!rest && args[i] == "--") {
      rest = true;
    } else if (rest || !args[i].starts_with("-")) {
      words.push_back(&args[i]);
    }
  }
  return words;
}

// What one nsc command names in the store and what of it nsc writes back.
struct Named {
  const Account* acct = nullptr;
  const User* user = nullptr;
  bool op = false;  // the operator's JWT
  bool writesAccount = false;
  bool writesUser = false;
};

Named named(const Store& store, const ArgList& args) {
  Named n;
  if (args.size() < 2 || !store.Op) return n;
  const std::string& verb = args[0];
  const std::string& noun = args[1];
  if (verb == "push" || verb == "pull") return n;  // the server's copy is what they are about
  if (noun == "operator") {
    n.op = verb == "edit";
    return n;
  }
  if (noun == "account") {
    // delete expires the account's JWT in place before it removes it.
    n.writesAccount = verb == "edit" || verb == "delete";
  } else {
    n.writesAccount = noun == "export" || noun == "import" || noun == "mapping" ||
                      verb == "revocations" || noun == "signing-key" || noun == "authcallout" ||
                      (verb == "delete" && noun == "user" && HasFlag(args, "--revoke"));
  }
  const CommandNames names = NamesIn(args);
  if (names.account != nullptr) n.acct = store.FindAccount(*names.account);
  if (n.acct == nullptr) return n;
  if (names.user != nullptr) {
    n.user = n.acct->FindUser(*names.user);
    n.writesUser = verb == "edit" && noun == "user";
  }
  return n;
}

// How the file at path meets the link: it is the link, or lies under it.
std::string linkedAs(const std::string& path, const SymLink& via) {
  if (via.Path == path) return " is a symbolic link to " + base::Quote(via.Target);
  return " lies in " + base::Quote(via.Path) + ", a symbolic link to " + base::Quote(via.Target);
}

const char kNothingChanged[] = "nothing was changed";

// The refusal for the JWT file at path (what's) reached through the link via;
// outcome says what was done instead.
Error linkRefusal(const std::string& what, const std::string& path, const SymLink& via,
                  std::string_view outcome = kNothingChanged) {
  return Error("the JWT file of " + what + ", " + base::Quote(path) + "," + linkedAs(path, via) +
               ": nsc would write this change through the link; " + std::string(outcome));
}

std::string accountWhat(const Account& acct) {
  return "account " + base::Quote(acct.Name);
}

std::string userWhat(const User& user) {
  return "user " + base::Quote(user.Name) +
         (user.Acct != nullptr ? " of account " + base::Quote(user.Acct->Name) : std::string());
}

// The file an `import account` or `import user` writes, found as nsc finds
// it from the JWT it imports, and whose file it is; an empty path when that
// JWT cannot be read (nsc then writes nothing) or names no account here.
struct ImportTarget {
  std::string path, what;
  const Account* acct = nullptr;  // the loaded account a user goes to
};
ImportTarget importTargetOf(const Store& store, const std::optional<jwt::AccountClaims>& acct,
                            const std::optional<jwt::UserClaims>& user) {
  if (acct) {
    const std::string& name = acct->Claims.Name;
    return {store.Op->Dir + "/accounts/" + name + "/" + std::string(base::TrimSpace(name)) + ".jwt",
            "account " + base::Quote(name)};
  }
  if (!user) return {};
  const std::string& issuer =
      user->IssuerAccount.empty() ? user->Claims.Issuer : user->IssuerAccount;
  // nsc files the user in the first directory holding its account, whatever
  // name that account's JWT gives (tried against the real nsc).
  const Account* account = store.AccountByKey(issuer);
  if (account == nullptr) return {};
  const std::string name(base::TrimSpace(user->Claims.Name));
  return {account->Dir + "/users/" + name + ".jwt",
          "user " + base::Quote(name) + " of account " + base::Quote(account->Name), account};
}

// The claims parse reads from a JWT's text; none when it holds no such claims.
template <typename Claims>
std::optional<Claims> claimsOf(std::string_view token,
                               Expected<Claims> (*parse)(std::string_view)) {
  auto body = jwt::Payload(base::TrimSpace(token));
  if (!body) return std::nullopt;
  auto claims = parse(*body);
  if (!claims) return std::nullopt;
  return std::move(*claims);
}

ImportTarget importTarget(const Store& store, const ArgList& args) {
  const std::string* file = FlagValue(args, "--file");
  if (file == nullptr) return {};
  if (args[1] == "account")
    return importTargetOf(store, ClaimsInFile(*file, jwt::ParseAccount), {});
  return importTargetOf(store, {}, ClaimsInFile(*file, jwt::ParseUser));
}

// A JWT file a command makes nsc write or, when removed, delete.
struct Write {
  std::string what;  // whose file: "user \"u\" of account \"A\""
  std::string path;
  const Account* acct = nullptr;  // the loaded account it lies in; null: looked at now
  bool removed = false;           // a link there is deleted itself, not followed
  std::string fileLink;           // what the file links to, as loaded or looked at now
};

bool under(const std::string& path, const std::string& dir) {
  return path.size() > dir.size() && path.starts_with(dir) && path[dir.size()] == '/';
}

// The directories on the way to the file at path, top down, from the one
// that ends at the first "/" at or after from to the file's own.
std::vector<std::string> dirsOnTheWay(const std::string& path, size_t from) {
  std::vector<std::string> dirs;
  for (size_t slash = path.find('/', from); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    dirs.push_back(path.substr(0, slash));
  }
  return dirs;
}

// The first symbolic link on the way to the file: the operator's directory
// or its accounts directory, then the account's directory or its users
// directory (as loaded, or looked at now for an account the store does not
// hold), then the file itself unless nsc deletes it.
SymLink linkOnTheWay(const Operator& op, const Write& w) {
  if (!op.LinkedDir.empty() && under(w.path, op.LinkedDir.Path)) return op.LinkedDir;
  if (w.acct != nullptr) {
    if (!w.acct->LinkedDir.empty() && under(w.path, w.acct->LinkedDir.Path)) {
      return w.acct->LinkedDir;
    }
  } else if (const std::string accounts = op.Dir + "/accounts/"; w.path.starts_with(accounts)) {
    for (const std::string& dir : dirsOnTheWay(w.path, accounts.size())) {
      if (std::string target = LinkTarget(dir); !target.empty()) return SymLink{dir, target};
    }
  }
  if (!w.removed && !w.fileLink.empty()) return SymLink{w.path, w.fileLink};
  return {};
}

// The JWT files of the store a command makes nsc write or delete.
std::vector<Write> writesOf(const Store& store, const ArgList& args, const Named& n) {
  std::vector<Write> out;
  if (!store.Op || args.size() < 2) return out;
  const Operator& op = *store.Op;
  const std::string& verb = args[0];
  const std::string& noun = args[1];
  const auto account = [&](const Account& acct, bool removed) {
    out.push_back({accountWhat(acct), acct.Path, &acct, removed, acct.LinkTarget});
  };
  const auto user = [&](const User& u, bool removed) {
    out.push_back({userWhat(u), u.Path, u.Acct, removed, u.LinkTarget});
  };
  const auto opFile = [&] {
    out.push_back({"operator " + base::Quote(op.Name), op.Path, nullptr, false, op.LinkTarget});
  };
  // A file nsc makes: whatever is at its path is looked at now.
  const auto fresh = [&](std::string what, std::string path, const Account* acct) {
    std::string link = LinkTarget(path);
    out.push_back({std::move(what), std::move(path), acct, false, std::move(link)});
  };
  if (verb == "pull") {
    // -A replaces the operator's JWT and every account's, -a one account's.
    const std::string* one = FlagValue(args, "-a");
    if (one == nullptr) opFile();
    for (const Account& acct : op.Accounts) {
      if (one == nullptr || acct.Name == *one) account(acct, false);
    }
    return out;
  }
  if (verb == "import" && (noun == "account" || noun == "user")) {
    const ImportTarget target = importTarget(store, args);
    if (!target.path.empty()) fresh(target.what, target.path, target.acct);
    return out;
  }
  if (n.op) opFile();
  if (verb == "add" && noun == "account") {
    if (const std::string* name = FlagValue(args, "-n")) {
      fresh("account " + base::Quote(*name), op.Dir + "/accounts/" + *name + "/" + *name + ".jwt",
            nullptr);
    }
    return out;
  }
  if (n.acct == nullptr) return out;
  const Account& acct = *n.acct;
  if (n.writesAccount) account(acct, false);
  if (n.writesUser && n.user != nullptr) user(*n.user, false);
  if (verb == "add" && noun == "user") {
    if (const std::string* name = FlagValue(args, "-n")) {
      fresh("user " + base::Quote(*name) + " of account " + base::Quote(acct.Name),
            acct.Dir + "/users/" + *name + ".jwt", &acct);
    }
  }
  // Deleting a user, or an account with its users, deletes their files;
  // a rename moves the users and the account's JWT to the new name.
  if (verb == "delete" && noun == "user" && n.user != nullptr) user(*n.user, true);
  if ((verb == "delete" || verb == "rename") && noun == "account") {
    for (const User& u : acct.Users) user(u, true);
  }
  if (verb == "rename" && noun == "account") {
    account(acct, true);
    if (const auto words = renameNames(args); words.size() == 2) {
      const std::string& to = *words[1];
      fresh("account " + base::Quote(to), op.Dir + "/accounts/" + to + "/" + to + ".jwt", nullptr);
    }
  }
  return out;
}

// A command's refusal: for a JWT file of the store that nsc would write or
// delete through a symbolic link (writes are the command's), or write under
// another name.
std::optional<Error> refusalOf(const Store& store, const Named& n,
                               const std::vector<Write>& writes) {
  for (const Write& w : writes) {
    if (const SymLink via = linkOnTheWay(*store.Op, w); !via.empty()) {
      return linkRefusal(w.what, w.path, via);
    }
  }
  if (n.writesAccount && n.acct != nullptr) {
    if (auto other = MisnamedAs(*n.acct)) {
      return Error("account " + base::Quote(n.acct->Name) + " holds a JWT named " +
                   base::Quote(*other) + ": nsc would write this change as account " +
                   base::Quote(*other) + ", not " + base::Quote(n.acct->Name) +
                   "; nothing was changed");
    }
  }
  if (n.writesUser && n.user != nullptr) {
    if (auto other = MisnamedAs(*n.user)) {
      return Error("user " + base::Quote(n.user->Name) + " holds a JWT named " +
                   base::Quote(*other) + ": nsc would write this change as user " +
                   base::Quote(*other) + ", not " + base::Quote(n.user->Name) +
                   "; nothing was changed");
    }
  }
  return std::nullopt;
}

template <typename Fn>
void eachCommand(const Plan& plan, Fn fn) {
  for (const PlanCommand& c : EveryCommand(plan)) {
    if (!c.Cmd->Local) fn(c.Cmd->Args);
  }
}

}  // namespace

CommandNames NamesIn(const ArgList& args) {
  CommandNames names;
  if (args.size() < 2) return names;
  const std::string& verb = args[0];
  const std::string& noun = args[1];
  if (noun == "operator") return names;
  if (noun == "account") {
    if (verb == "edit" || verb == "delete") names.account = FlagValue(args, "-n");
    if (verb == "rename") {
      const auto words = renameNames(args);
      if (!words.empty()) names.account = words[0];
    }
    return names;
  }
  names.account = FlagValue(args, "-a");
  const bool namesUser = (noun == "user" && verb != "add") || verb == "revocations" ||
                         (verb == "generate" && noun == "creds");
  if (namesUser) names.user = FlagValue(args, "-n");
  return names;
}

const Account* AccountFlagged(const Store& store, const ArgList& args) {
  const std::string* name = FlagValue(args, "-a");
  if (name == nullptr) name = FlagValue(args, "--account");
  const Account* acct = name != nullptr ? store.FindAccount(*name) : nullptr;
  return acct != nullptr && acct->Claims ? acct : nullptr;
}

std::optional<std::string> MisnamedAs(const Account& acct) {
  if (!acct.Claims) return std::nullopt;
  // nsc writes accounts/<name>/<trimmed name>.jwt.
  const std::string& name = acct.Claims->Claims.Name;
  if (name == acct.Name && base::TrimSpace(name) == name) return std::nullopt;
  return name;
}

std::optional<std::string> MisnamedAs(const User& user) {
  if (!user.Claims) return std::nullopt;
  // nsc writes users/<trimmed name>.jwt.
  const std::string& name = user.Claims->Claims.Name;
  if (base::TrimSpace(name) == user.Name) return std::nullopt;
  return name;
}

std::string MisnamedWarning(const Account& acct) {
  const auto other = MisnamedAs(acct);
  if (!other) return "";
  return "its JWT is named " + base::Quote(*other) +
         ": nsc would write any change to it as account " + base::Quote(*other) +
         ", so corvane changes it only by a rename";
}

std::string MisnamedWarning(const User& user) {
  const auto other = MisnamedAs(user);
  if (!other) return "";
  return "its JWT is named " + base::Quote(*other) + ": nsc would write any change to it as user " +
         base::Quote(*other) + ", so corvane does not change it";
}

std::string LinkWarning(const std::string& target) {
  if (target.empty()) return "";
  return "its JWT file is a symbolic link to " + base::Quote(target) +
         ": nsc would write any change to it through the link, so corvane does not change it";
}

std::string LinkWarning(const std::string& path, const SymLink& via) {
  if (via.empty()) return "";
  if (via.Path == path) return LinkWarning(via.Target);
  return "its JWT file lies in " + base::Quote(via.Path) + ", a symbolic link to " +
         base::Quote(via.Target) +
         ": nsc would write any change to it through the link, so corvane does not change it";
}

SymLink JWTLinkOf(const Operator& op) {
  return linkOnTheWay(op, Write{"", op.Path, nullptr, false, op.LinkTarget});
}

SymLink JWTLinkOf(const Account& acct) {
  if (acct.Op == nullptr)
    return acct.LinkTarget.empty() ? SymLink{} : SymLink{acct.Path, acct.LinkTarget};
  return linkOnTheWay(*acct.Op, Write{"", acct.Path, &acct, false, acct.LinkTarget});
}

SymLink JWTLinkOf(const User& user) {
  if (user.Acct == nullptr || user.Acct->Op == nullptr) {
    return user.LinkTarget.empty() ? SymLink{} : SymLink{user.Path, user.LinkTarget};
  }
  return linkOnTheWay(*user.Acct->Op, Write{"", user.Path, user.Acct, false, user.LinkTarget});
}

std::string LinkedDirName(const Operator& op) {
  if (op.LinkedDir.empty()) return "";
  return op.LinkedDir.Path == op.Dir ? "directory" : "accounts directory";
}

std::string LinkedDirName(const Account& acct) {
  if (acct.LinkedDir.empty()) return "";
  return acct.LinkedDir.Path == acct.Dir ? "directory" : "users directory";
}

namespace {

std::string linkedDirWarning(const std::string& name, const SymLink& dir, const std::string& what) {
  return "its " + name + ", " + base::Quote(dir.Path) + ", is a symbolic link to " +
         base::Quote(dir.Target) + ": nsc would write " + what +
         " through the link, so corvane changes none of them";
}

}  // namespace

std::string LinkedDirWarning(const Operator& op) {
  const std::string name = LinkedDirName(op);
  if (name.empty()) return "";
  return linkedDirWarning(name, op.LinkedDir,
                          name == "directory" ? "its JWT and those of its accounts and users"
                                              : "the JWTs of its accounts and users");
}

std::string LinkedDirWarning(const Account& acct) {
  const std::string name = LinkedDirName(acct);
  if (name.empty()) return "";
  return linkedDirWarning(
      name, acct.LinkedDir,
      name == "directory" ? "its JWT and those of its users" : "the JWTs of its users");
}

std::vector<SourceFile> SourcesOf(const Store& store, const Plan& plan) {
  std::vector<SourceFile> out;
  std::set<std::string> seen;
  const auto add = [&](const std::string& path, const std::string& token) {
    if (!path.empty() && seen.insert(path).second) out.push_back(SourceFile{path, token});
  };
  eachCommand(plan, [&](const ArgList& args) {
    const Named n = named(store, args);
    if (n.op && store.Op) add(store.Op->Path, store.Op->Token);
    if (n.acct != nullptr) add(n.acct->Path, n.acct->Token);
    if (n.user != nullptr) add(n.user->Path, n.user->Token);
  });
  return out;
}

namespace {

// Adds the paths on the way to the file w to the watch, those not in it yet.
void watchWrite(LinkWatch& watch, std::set<std::string>& seen, const std::string& top, Write w) {
  const size_t file = watch.Files.size();
  bool added = false;
  const auto look = [&](const std::string& path) {
    if (!seen.insert(path).second) return;
    watch.Looks.push_back({path, file});
    added = true;
  };
  // Every JWT of the store lies in the operator's directory: from there down.
  if (under(w.path, top)) {
    for (const std::string& dir : dirsOnTheWay(w.path, top.size())) look(dir);
  }
  if (!w.removed) look(w.path);
  if (added) watch.Files.push_back({std::move(w.what), std::move(w.path)});
}

}  // namespace

TargetCheck JudgeTargets(const Store& store, const Plan& plan) {
  TargetCheck out;
  if (!store.Op) return out;
  std::set<std::string> seen;
  eachCommand(plan, [&](const ArgList& args) {
    const Named n = named(store, args);
    std::vector<Write> writes = writesOf(store, args, n);
    if (!out.Refusal) out.Refusal = refusalOf(store, n, writes);
    for (Write& w : writes) watchWrite(out.Watch, seen, store.Op->Dir, std::move(w));
  });
  return out;
}

std::optional<Error> CheckTargets(const Store& store, const Plan& plan) {
  return JudgeTargets(store, plan).Refusal;
}

LinkWatch WatchLinks(const Store& store, const Plan& plan) {
  return JudgeTargets(store, plan).Watch;
}

std::optional<Error> LinkedNow(const LinkWatch& watch, std::string_view outcome) {
  for (const LinkWatch::Look& look : watch.Looks) {
    std::string target = LinkTarget(look.Path);
    if (target.empty()) continue;
    const LinkWatch::File& file = watch.Files[look.File];
    return linkRefusal(file.What, file.Path, SymLink{look.Path, std::move(target)}, outcome);
  }
  return std::nullopt;
}

namespace {

// The file that importing the token (an account's with account, else a
// user's) makes nsc write; an empty path when it names none of the store.
ImportTarget importTargetOfToken(const Store& store, bool account, std::string_view token) {
  return account ? importTargetOf(store, claimsOf(token, jwt::ParseAccount), {})
                 : importTargetOf(store, {}, claimsOf(token, jwt::ParseUser));
}

}  // namespace

LinkWatch WatchImport(const Store& store, bool account, std::string_view token) {
  LinkWatch watch;
  if (!store.Op) return watch;
  ImportTarget target = importTargetOfToken(store, account, token);
  if (target.path.empty()) return watch;
  std::set<std::string> seen;
  watchWrite(watch, seen, store.Op->Dir,
             Write{std::move(target.what), std::move(target.path), target.acct, false, {}});
  return watch;
}

std::optional<Error> ImportThroughLink(const Store& store, bool account, std::string_view token) {
  return LinkedNow(WatchImport(store, account, token));
}

}  // namespace corvane::nsc
