#include "nsc/plan_targets.h"

#include <set>

#include "base/quote.h"
#include "base/strings.h"
#include "jwt/decode.h"
#include "nsc/claims_file.h"
#include "nsc/fileio.h"

namespace corvane::nsc {

const std::string* FlagValue(const ArgList& args, std::string_view flag) {
  if (args.empty()) return nullptr;
  const size_t words = args[0] == "push" || args[0] == "pull" ? 1 : 2;
  for (size_t i = words; i + 1 < args.size(); ++i) {
    if (args[i] == flag) return &args[i + 1];
  }
  return nullptr;
}

namespace {

bool has(const ArgList& args, std::string_view flag) {
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == flag) return true;
  }
  return false;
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
                      (verb == "delete" && noun == "user" && has(args, "--revoke"));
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

std::optional<Error> linkRefusal(const std::string& what, const std::string& path,
                                 const std::string& target) {
  if (target.empty()) return std::nullopt;
  return Error("the JWT file of " + what + ", " + base::Quote(path) + ", is a symbolic link to " +
               base::Quote(target) + ": nsc would write this change through the link; nothing " +
               "was changed");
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
};
ImportTarget importTargetOf(const Store& store, const std::optional<jwt::AccountClaims>& acct,
                            const std::optional<jwt::UserClaims>& user) {
  const std::string accounts = store.Op->Dir + "/accounts/";
  if (acct) {
    const std::string& name = acct->Claims.Name;
    return {accounts + name + "/" + std::string(base::TrimSpace(name)) + ".jwt",
            "account " + base::Quote(name)};
  }
  if (!user) return {};
  const std::string& issuer =
      user->IssuerAccount.empty() ? user->Claims.Issuer : user->IssuerAccount;
  const Account* account = store.AccountByKey(issuer);
  if (account == nullptr || !account->Claims) return {};
  const std::string name(base::TrimSpace(user->Claims.Name));
  return {accounts + account->Claims->Claims.Name + "/users/" + name + ".jwt",
          "user " + base::Quote(name) + " of account " + base::Quote(account->Claims->Claims.Name)};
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

// A command's refusal for a JWT file of the store that nsc would write
// through a symbolic link.
std::optional<Error> linkedTarget(const Store& store, const ArgList& args, const Named& n) {
  if (!store.Op || args.size() < 2) return std::nullopt;
  const Operator& op = *store.Op;
  const std::string opWhat = "operator " + base::Quote(op.Name);
  if (args[0] == "pull") {
    // -A replaces the operator's JWT and every account's, -a one account's.
    const std::string* one = FlagValue(args, "-a");
    if (one == nullptr) {
      if (auto err = linkRefusal(opWhat, op.Path, op.LinkTarget)) return err;
    }
    for (const Account& acct : op.Accounts) {
      if (one != nullptr && acct.Name != *one) continue;
      if (auto err = linkRefusal(accountWhat(acct), acct.Path, acct.LinkTarget)) return err;
    }
    return std::nullopt;
  }
  if (args[0] == "import" && (args[1] == "account" || args[1] == "user")) {
    const ImportTarget target = importTarget(store, args);
    if (target.path.empty()) return std::nullopt;
    return linkRefusal(target.what, target.path, LinkTarget(target.path));
  }
  if (n.op) return linkRefusal(opWhat, op.Path, op.LinkTarget);
  if (n.writesAccount && n.acct != nullptr) {
    if (auto err = linkRefusal(accountWhat(*n.acct), n.acct->Path, n.acct->LinkTarget)) return err;
  }
  if (n.writesUser && n.user != nullptr) {
    return linkRefusal(userWhat(*n.user), n.user->Path, n.user->LinkTarget);
  }
  return std::nullopt;
}

template <typename Fn>
void eachCommand(const Plan& plan, Fn fn) {
  for (const Command& cmd : plan.Cmds) {
    if (!cmd.Local) fn(cmd.Args);
    for (const auto* steps : {&cmd.Restore, &cmd.Undo}) {
      for (const Command& step : *steps) {
        if (!step.Local) fn(step.Args);
      }
    }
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
    if (verb == "rename" && args.size() > 2) names.account = &args[2];
    return names;
  }
  names.account = FlagValue(args, "-a");
  const bool namesUser = (noun == "user" && verb != "add") || verb == "revocations" ||
                         (verb == "generate" && noun == "creds");
  if (namesUser) names.user = FlagValue(args, "-n");
  return names;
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

std::optional<Error> CheckTargets(const Store& store, const Plan& plan) {
  std::optional<Error> err;
  eachCommand(plan, [&](const ArgList& args) {
    if (err) return;
    const Named n = named(store, args);
    err = linkedTarget(store, args, n);
    if (err) return;
    if (n.writesAccount && n.acct != nullptr) {
      if (auto other = MisnamedAs(*n.acct)) {
        err = Error("account " + base::Quote(n.acct->Name) + " holds a JWT named " +
                    base::Quote(*other) + ": nsc would write this change as account " +
                    base::Quote(*other) + ", not " + base::Quote(n.acct->Name) +
                    "; nothing was changed");
      }
    }
    if (!err && n.writesUser && n.user != nullptr) {
      if (auto other = MisnamedAs(*n.user)) {
        err = Error("user " + base::Quote(n.user->Name) + " holds a JWT named " +
                    base::Quote(*other) + ": nsc would write this change as user " +
                    base::Quote(*other) + ", not " + base::Quote(n.user->Name) +
                    "; nothing was changed");
      }
    }
  });
  return err;
}

std::optional<Error> ImportThroughLink(const Store& store, bool account, std::string_view token) {
  if (!store.Op) return std::nullopt;
  const ImportTarget target = account
                                  ? importTargetOf(store, claimsOf(token, jwt::ParseAccount), {})
                                  : importTargetOf(store, {}, claimsOf(token, jwt::ParseUser));
  if (target.path.empty()) return std::nullopt;
  return linkRefusal(target.what, target.path, LinkTarget(target.path));
}

}  // namespace corvane::nsc
