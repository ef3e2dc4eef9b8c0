#include "nsc/edits/user.h"

#include "nsc/claims.h"

namespace corvane::nsc {

PermLimits NoLimits() {
  return PermLimits{};
}

UserSpec UserSpecFrom(const std::string& account, const std::string& name,
                      const jwt::UserClaims* claims) {
  UserSpec spec;
  static_cast<PermLimits&>(spec) = NoLimits();
  spec.Account = account;
  spec.Name = name;
  if (claims == nullptr) return spec;
  static_cast<PermLimits&>(spec) = permLimitsFrom(claims->User);
  spec.Tags = claims->Claims.Tags;
  return spec;
}

namespace {

ArgList editBase(const UserSpec& spec) {
  return {"edit", "user", "-a", spec.Account, "-n", spec.Name};
}

// nsc's edit user refuses a command whose only flag is --locale ("specify an
// edit option"), so the subscription limit rides along at its unchanged value.
void keepLocaleAccepted(flagSet& flags, int64_t subs) {
  if (flags.size() == 2 && flags.Args[0] == "--locale") flags.num("--subs", subs);
}

// nsc has no way to remove a time zone, but "--locale UTC" gives the one that
// no time zone stands for (nsc itself writes UTC for an empty --locale).
void clearLocale(Plan& plan, flagSet& flags, const std::string& oldLocale) {
  if (oldLocale == "UTC") {
    plan.Notes.push_back("nsc cannot remove a time zone: it stays UTC, the same as none");
    return;
  }
  flags.str("--locale", "UTC");
  plan.Notes.push_back("nsc cannot remove a time zone: it is set to UTC, the same as none");
}

}  // namespace

Plan EditUser(const UserSpec& oldSpec, const UserSpec& newSpec) {
  Plan plan;
  plan.Title = "Edit user " + newSpec.Name + " in account " + newSpec.Account;
  const ArgList base = editBase(newSpec);
  PermLimitFlagsResult perms = permLimitFlags(oldSpec, newSpec);
  if (!perms.Remove.empty()) {
    flagSet rm(base);
    rm.list("--rm", perms.Remove);
    plan.Add("remove permissions", rm.Args);
  }
  if (perms.rmResp) {
    flagSet rm(base);
    rm.Args.push_back("--rm-response-perms");
    plan.Add("remove the response permission", rm.Args);
  }
  flagSet flags(std::move(perms.Args));
  if (!oldSpec.Locale.empty() && newSpec.Locale.empty()) clearLocale(plan, flags, oldSpec.Locale);
  ListDiff tags = diffTags(oldSpec.Tags, newSpec.Tags);
  flags.list("--tag", tags.Added);
  flags.list("--rm-tag", tags.Removed);
  flags.str("--expiry", newSpec.Expiry);
  flags.str("--start", newSpec.Start);
  if (!flags.empty()) {
    keepLocaleAccepted(flags, newSpec.Subs);
    flagSet apply(base);
    apply.raw(flags.Args);
    plan.Add("apply the changes", apply.Args);
  }
  return plan;
}

Plan AddUser(const UserSpec& spec, const std::string& key) {
  Plan plan;
  plan.Title = "Add user " + spec.Name + " to account " + spec.Account;
  flagSet add({"add", "user", "-a", spec.Account, "-n", spec.Name});
  add.str("-k", key);
  newPermFlags(add, spec);
  add.boolean("--bearer", spec.Bearer);
  add.list("--source-network", spec.Src);
  add.list("--tag", spec.Tags);
  add.str("--expiry", spec.Expiry);
  add.str("--start", spec.Start);
  plan.Add("create the user (its key and creds file are generated unless -k is given)", add.Args);

  flagSet limits;
  if (spec.Payload != -1) limits.num("--payload", spec.Payload);
  if (spec.Data != -1) limits.num("--data", spec.Data);
  if (spec.Subs != -1) limits.num("--subs", spec.Subs);
  StringList times;
  for (const jwt::TimeRange& range : spec.Times) times.push_back(timeRangeText(range));
  limits.each("--time", times);
  limits.str("--locale", spec.Locale);
  limits.list("--conn-type", spec.ConnTypes);
  if (!limits.empty()) {
    keepLocaleAccepted(limits, spec.Subs);
    flagSet edit(editBase(spec));
    edit.raw(limits.Args);
    plan.Add("set limits, times and connection types", edit.Args);
  }
  return plan;
}

Plan DeleteUser(const std::string& account, const std::string& name, bool revoke, bool rmCreds,
                bool rmNkey) {
  Plan plan;
  plan.Title = "Delete user " + name + " from account " + account;
  flagSet del({"delete", "user", "-a", account, "-n", name});
  del.boolean("--revoke", revoke);
  del.boolean("--rm-creds", rmCreds);
  del.boolean("--rm-nkey", rmNkey);
  plan.AddDanger("delete the user JWT", del.Args);
  return plan;
}

Plan RenameUser(const std::string& account, const std::string& newName,
                const jwt::UserClaims& claims) {
  const std::string& oldName = claims.Claims.Name;
  UserSpec stored = UserSpecFrom(account, oldName, &claims);
  stored.Expiry = TimeFlag(ExpiresAt(&claims.Claims));
  stored.Start = TimeFlag(StartsAt(&claims.Claims));

  Plan plan;
  plan.Title = "Rename user " + oldName + " to " + newName;
  plan.AddDanger("delete the user JWT and its creds file, keeping its key in the keystore",
                 {"delete", "user", "-a", account, "-n", oldName, "--rm-creds"});
  stored.Name = newName;
  Plan add = AddUser(stored, claims.Claims.Subject);
  add.Cmds.front().Desc =
      "add it again under the new name with the same key, which reissues the JWT";
  for (Command& cmd : add.Cmds) plan.Cmds.push_back(std::move(cmd));
  plan.Notes = {
      "the key does not change, so the account's revocations and anything that names the key still "
      "apply",
      "the JWT is reissued: creds files already handed out carry the old one and keep working "
      "until "
      "they are replaced",
      "if a later command fails the user is left deleted — its key stays in the keystore, so the "
      "same plan can be run again"};
  return plan;
}

}  // namespace corvane::nsc
