/*
 * Builds nsc command plans for the operator and its environment; no builder runs anything itself.
 * Each builder fills a Plan's title, its commands (argument lists built with flagSet) and its
 * notes. OperatorSpecFrom makes the spec that an editor starts from. EditOperator compares that
 * spec with the edited one and puts only the differences into one "edit operator" command. Push
 * and Pull share accountFlags to choose between -A and -a. Notes record what nsc could not apply,
 * such as a cleared system account or the options that an import ignores.
 */
#include "nsc/edits/operator.h"

#include <cctype>

namespace corvane::nsc {

OperatorSpec OperatorSpecFrom(const std::string& name, const jwt::OperatorClaims* claims,
                              const std::string& systemAccount) {
  OperatorSpec spec;
  spec.Name = name;
  // With no claims, only the name is filled in, so every other field stays empty or false.
  if (claims == nullptr) return spec;
  spec.AccountServerURL = claims->AccountServerURL;
  spec.ServiceURLs = claims->OperatorServiceURLs;
  // A given systemAccount takes precedence; for example, "SYS" replaces whatever the claims hold.
  spec.SystemAccount = systemAccount.empty() ? claims->SystemAccount : systemAccount;
  spec.RequireSigningKeys = claims->StrictSigningKeyUsage;
  spec.SigningKeys = claims->SigningKeys;
  spec.Tags = claims->Claims.Tags;
  return spec;
}

Plan EditOperator(const OperatorSpec& oldSpec, const OperatorSpec& newSpec) {
  Plan plan;
  plan.Title = "Edit operator " + newSpec.Name;
  flagSet flags;
  // An emptied URL gets the removing flag, which takes no value; any other change passes the new
  // URL.
  if (newSpec.AccountServerURL.empty() && !oldSpec.AccountServerURL.empty()) {
    flags.Args.push_back("--rm-account-jwt-server-url");
  } else if (newSpec.AccountServerURL != oldSpec.AccountServerURL) {
    flags.str("--account-jwt-server-url", newSpec.AccountServerURL);
  }
  // nsc lower-cases service URLs as it adds and removes them, like tags: a
  // URL retyped in other capitals would be added and then removed again.
  ListDiff urls = diffTags(oldSpec.ServiceURLs, newSpec.ServiceURLs);
  flags.list("--service-url", urls.Added);
  flags.list("--rm-service-url", urls.Removed);
  if (newSpec.SystemAccount != oldSpec.SystemAccount) {
    flags.str("--system-account", newSpec.SystemAccount);
  }
  if (newSpec.RequireSigningKeys != oldSpec.RequireSigningKeys) {
    flags.setBool("--require-signing-keys", newSpec.RequireSigningKeys);
  }
  ListDiff keys = diffList(oldSpec.SigningKeys, newSpec.SigningKeys);
  flags.list("--sk", keys.Added);
  flags.list("--rm-sk", keys.Removed);
  ListDiff tags = diffTags(oldSpec.Tags, newSpec.Tags);
  flags.list("--tag", tags.Added);
  flags.list("--rm-tag", tags.Removed);
  // Expiry and start are not compared with the old spec; by OperatorSpec's rules, an empty one
  // keeps the current value.
  flags.str("--expiry", newSpec.Expiry);
  flags.str("--start", newSpec.Start);
  // The edit command is only wrapped around the collected flags here, so an unchanged spec gives a
  // plan with no command at all.
  if (!flags.empty()) {
    flagSet edit({"edit", "operator"});
    edit.raw(flags.Args);
    plan.Add("apply the changes", edit.Args);
  }
  // A cleared system account still differs from the old one, but nsc cannot clear it, so the plan
  // also says the old account stays.
  if (!oldSpec.SystemAccount.empty() && newSpec.SystemAccount.empty()) {
    plan.Notes.push_back("nsc cannot clear the system account; it was left as is");
  }
  return plan;
}

namespace {

// Takes the argument list by value, appends -A when all is set or else -a with the account, and
// returns the extended list.
ArgList accountFlags(ArgList args, const std::string& account, bool all) {
  flagSet flags(std::move(args));
  if (all) {
    flags.Args.push_back("-A");
  } else {
    flags.str("-a", account);
  }
  return flags.Args;
}

}  // namespace

Plan Push(const std::string& account, bool all, bool force) {
  Plan plan;
  plan.Title = "Push to the account server";
  flagSet push(accountFlags({"push"}, account, all));
  push.boolean("--force", force);
  plan.AddDanger(
      "send the account JWT(s) to the operator's account server (nats-resolver or account server)",
      push.Args);
  return plan;
}

Plan Pull(const std::string& account, bool all, bool overwriteNewer) {
  Plan plan;
  plan.Title = "Pull from the account server";
  flagSet pull(accountFlags({"pull"}, account, all));
  pull.boolean("--overwrite-newer", overwriteNewer);
  plan.AddDanger("replace the local JWT(s) with the server's version", pull.Args);
  return plan;
}

bool HasAccountServer(const Operator* op) {
  return op != nullptr && op->Claims && !op->Claims->AccountServerURL.empty();
}

bool ResolverURL(const std::string& url) {
  const size_t end = url.find("://");
  if (end == std::string::npos) return false;
  std::string scheme = url.substr(0, end);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme == "nats" || scheme == "tls" || scheme == "ws" || scheme == "wss";
}

Plan AddOperator(const std::string& name, bool generateSigningKey, bool systemAccount,
                 const std::string& importFrom, const std::string& expiry) {
  Plan plan;
  plan.Title = "Add operator " + name;
  flagSet add({"add", "operator"});
  add.str("-n", name);
  // Without an import, the generation options become flags; with an import, the chosen ones are
  // collected for a note instead.
  if (importFrom.empty()) {
    add.boolean("--generate-signing-key", generateSigningKey);
    add.boolean("--sys", systemAccount);
    add.str("--expiry", expiry);
  } else {
    // nsc refuses --sys on an import and ignores the signing key and expiry:
    // the imported JWT is taken as it is.
    add.str("-u", importFrom);
    StringList skipped;
    if (generateSigningKey) skipped.push_back("a generated signing key");
    if (systemAccount) skipped.push_back("a system account");
    if (!expiry.empty()) skipped.push_back("the expiry");
    if (!skipped.empty()) {
      plan.Notes.push_back("an imported operator is taken as it is, so " + SpokenList(skipped) +
                           " could not be applied");
    }
  }
  plan.Add("create the operator (and select it)", add.Args);
  return plan;
}

Plan Init(const std::string& name, const std::string& dir, const std::string& accountServerURL) {
  Plan plan;
  plan.Title = "Initialize an environment named " + name;
  flagSet init({"init", "-n", name});
  init.str("-d", dir);
  plan.Add("create operator, system account, account and user named " + name, init.Args);
  // init's own -u imports an operator from that URL, so the URL is set on
  // the new (current) operator afterwards.
  if (!accountServerURL.empty()) {
    plan.Add("set the account server URL of the new operator",
             {"edit", "operator", "--account-jwt-server-url", accountServerURL});
  }
  return plan;
}

Plan SelectOperator(const std::string& name) {
  Plan plan;
  plan.Title = "Select operator " + name;
  flagSet select({"select", "operator"});
  select.positional({name});
  plan.Add("make it the current operator for nsc", select.Args);
  return plan;
}

Plan SelectAccount(const std::string& name) {
  Plan plan;
  plan.Title = "Select account " + name;
  flagSet select({"select", "account"});
  select.positional({name});
  plan.Add("make it the current account for nsc", select.Args);
  return plan;
}

}  // namespace corvane::nsc
