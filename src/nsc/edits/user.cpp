#include "nsc/edits/user.h"

#include <filesystem>
#include <utility>

#include "base/strings.h"
#include "jwt/decode.h"
#include "nsc/calendar.h"
#include "nsc/claims.h"
#include "nsc/claims_file.h"
#include "nsc/edits/revocations.h"
#include "nsc/edits/token_file.h"
#include "nsc/fileio.h"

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
// edit option"), so the subscription limit rides along at its unchanged
// value, and the plan says why.
void keepLocaleAccepted(Plan& plan, flagSet& flags, int64_t subs) {
  if (flags.size() != 2 || flags.Args[0] != "--locale") return;
  flags.num("--subs", subs);
  plan.Notes.push_back("--subs " + std::to_string(subs) +
                       " repeats the subscription limit as it is: nsc's edit user refuses a time "
                       "zone given alone (\"specify an edit option\")");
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

// The plan that creates the user, signed by signingKey when one is given (so
// also its limits step: nsc signs each edit anew).
Plan addUser(const UserSpec& spec, const std::string& key, const std::string& signingKey) {
  Plan plan;
  plan.Title = "Add user " + spec.Name + " to account " + spec.Account;
  flagSet add({"add", "user", "-a", spec.Account, "-n", spec.Name});
  add.str("-k", key);
  add.str("-K", signingKey);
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
    keepLocaleAccepted(plan, limits, spec.Subs);
    flagSet edit(editBase(spec));
    edit.str("-K", signingKey);
    edit.raw(limits.Args);
    plan.Add("set limits, times and connection types", edit.Args);
  }
  return plan;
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
    keepLocaleAccepted(plan, flags, newSpec.Subs);
    flagSet apply(base);
    apply.raw(flags.Args);
    plan.Add("apply the changes", apply.Args);
  }
  return plan;
}

Plan AddUser(const UserSpec& spec, const std::string& key) {
  return addUser(spec, key, {});
}

Plan DeleteUser(const std::string& account, const std::string& name, bool revoke, bool rmCreds,
                bool rmNkey) {
  Plan plan;
  plan.Title = "Delete user " + name + " from account " + account;
  flagSet del({"delete", "user", "-a", account});
  del.list("-n", {name});  // a list flag: a comma in the name must not make two names
  del.boolean("--revoke", revoke);
  del.boolean("--rm-creds", rmCreds);
  del.boolean("--rm-nkey", rmNkey);
  plan.AddDanger("delete the user JWT", del.Args);
  return plan;
}

UserSigner SignerOf(const Store& store, const User& user) {
  if (!user.Claims || !user.Acct || !user.Acct->Claims) return {};
  const std::optional<bool> own = store.KeyStored(user.Acct->Claims->Claims.Subject);
  UserSigner signer{{}, false, false, own.value_or(false), !own.has_value()};
  const std::string& issuer = user.Claims->Claims.Issuer;
  const auto& keys = user.Acct->Claims->SigningKeys;
  const auto scope = keys.find(issuer);
  if (scope == keys.end()) return signer;
  const std::optional<bool> listed = store.KeyStored(issuer);
  signer.Key = issuer;
  signer.Scoped = scope->second.has_value();
  signer.Stored = listed.value_or(false);
  signer.KeysUnknown = signer.KeysUnknown || !listed.has_value();
  return signer;
}

bool ScopedForm(const jwt::UserClaims& claims) {
  if (claims.IssuerAccount.empty() || claims.IssuerAccount == claims.Claims.Issuer) return false;
  const jwt::UserPermissionLimits& u = claims.User;
  const jwt::Permissions& p = u.Perms;
  const jwt::UserLimits& l = u.Limits;
  return p.Pub.Allow.empty() && p.Pub.Deny.empty() && p.Sub.Allow.empty() && p.Sub.Deny.empty() &&
         !p.Resp && l.Src.empty() && l.Times.empty() && l.Locale.empty() && l.Subs == 0 &&
         l.Data == 0 && l.Payload == 0 && !u.BearerToken && u.AllowedConnectionTypes.empty();
}

StoredUser StoredUserOf(const Store& store, const User& user) {
  StoredUser out{.Name = user.Name, .Token = user.Token, .Path = user.Path};
  if (user.Claims) {
    const std::string& pub = user.Claims->Claims.Subject;
    if (auto it = store.Creds.find(pub); it != store.Creds.end()) out.CredsPath = it->second;
    out.KeyStored = store.KeyStored(pub).value_or(false);
  }
  if (const std::string dir = store.CredsDir(); !dir.empty() && user.Acct != nullptr) {
    out.NscCredsPath = dir + "/" + user.Acct->Name + "/" + user.Name + ".creds";
  }
  return out;
}

namespace {

// The copy of the user's JWT as it was stored that the steps putting it
// back read (nsc imports a user only from a file), with that import: --skip,
// since nsc refuses an expired JWT otherwise; --overwrite over a user still
// there.
UndoCopy userCopy(const StoredUser& user, bool overwrite) {
  UndoCopy copy = NewUndoCopy(user.Token, "the user JWT of " + user.Name + " as it was stored",
                              user.Name + ".jwt");
  flagSet import({"import", "user", "--file", copy.Path, "--skip"});
  import.boolean("--overwrite", overwrite);
  copy.Import = std::move(import.Args);
  return copy;
}

// The steps that put the user back as it was stored: its JWT imported from
// the copy, then its creds file written again at credsPath (none when
// empty); the copy names them all, for a restore finished by hand.
std::vector<Command> restoreUser(const std::string& account, const StoredUser& user, UndoCopy& copy,
                                 const std::string& credsPath) {
  Plan steps;
  steps.Add("put the user back from its JWT", copy.Import);
  if (!credsPath.empty()) {
    // generate creds takes -n as it is: no list, unlike delete user.
    steps.Add("write its creds file again",
              {"generate", "creds", "-a", account, "-n", user.Name, "-o", credsPath});
  }
  copy.Then.clear();
  for (size_t i = 1; i < steps.Cmds.size(); ++i) copy.Then.push_back(steps.Cmds[i].Args);
  return std::move(steps.Cmds);
}

// Whether the JWT file at path is one nsc wrote for the key: an add that
// failed after it wrote the JWT (on the creds file) left it behind.
bool jwtOfKey(const std::string& path, const std::string& key) {
  auto claims = ClaimsInFile(path, jwt::ParseUser);
  return claims && claims->Claims.Subject == key;
}

}  // namespace

void KeepRevoked(Plan& plan, const std::string& account, const StoredUser& user,
                 const std::string& key) {
  if (plan.Empty()) return;
  // nsc's edit rewrites the JWT and, when it holds the user's key, writes its
  // creds file (a new one if it had none); put back, both are older than the
  // revocation again.
  const std::string creds = !user.KeyStored          ? std::string()
                            : user.CredsPath.empty() ? user.NscCredsPath
                                                     : user.CredsPath;
  UndoCopy copy = userCopy(user, true);
  plan.Cmds.front().Restore = restoreUser(account, user, copy, creds);
  plan.Copies.push_back(std::move(copy));
  RevokeAgain(plan, account, key);
}

Expected<Plan> RenameUser(const std::string& account, const StoredUser& user,
                          const std::string& newName, const jwt::UserClaims& claims,
                          const UserSigner& signer) {
  const std::string& oldName = user.Name;
  // With nsc's key listing failed, a key it did not list may be stored all the same.
  const std::string unsure =
      "nsc's key listing failed, so corvane cannot tell whether the keystore holds ";
  if (signer.Scoped && !signer.Stored) {
    return std::unexpected(
        Error("user " + oldName + " is signed by the scoped signing key " + signer.Key +
              (signer.KeysUnknown ? ", and " + unsure + "it" : ", which is not in the keystore") +
              ": signed again by another key, it would lose the restrictions of that scope"));
  }
  if (!signer.Stored && !signer.AccountStored) {
    const std::string key = "the private key of account " + account;
    if (signer.KeysUnknown) {
      return std::unexpected(Error(unsure + "a key that can sign user " + oldName + " again (" +
                                   key +
                                   " or its signing key): deleted, the user might not be added "
                                   "back"));
    }
    return std::unexpected(Error("no key that can sign user " + oldName +
                                 " again is in the keystore (neither " + key +
                                 " nor its signing key): deleted, the user could not be added "
                                 "back"));
  }
  UserSpec stored = UserSpecFrom(account, oldName, &claims);
  // A scoped user whose key the account dropped: its JWT names no limits,
  // which are unset rather than 0 (stated, they would forbid everything).
  const bool lostScope = !signer.Scoped && signer.Key.empty() && ScopedForm(claims);
  if (signer.Scoped || lostScope) {
    // The scope's template sets a scoped user's rights, and nsc refuses
    // permissions or limits on one: only tags and dates are restated.
    UserSpec bare = UserSpecFrom(account, oldName, nullptr);
    bare.Tags = std::move(stored.Tags);
    stored = std::move(bare);
  }
  stored.Expiry = TimeFlag(ExpiresAt(&claims.Claims));
  stored.Start = TimeFlag(StartsAt(&claims.Claims));
  for (const auto& [what, secs] :
       {std::pair{"expiry", claims.Claims.Expires}, std::pair{"start", claims.Claims.NotBefore}}) {
    // nsc writes any year but reads a date back only with four digits:
    // deleting such a user could not be undone by adding it again.
    const int64_t year = Calendar(secs, true).Year;
    if (secs != 0 && (year < 0 || year > 9999)) {
      return std::unexpected(Error("the " + std::string(what) + " of user " + oldName + ", " +
                                   TimeFlag(Time(std::chrono::seconds(secs))) +
                                   ", is a date nsc cannot be given back: added again, the user "
                                   "would lose it"));
    }
  }

  Plan plan;
  plan.Title = "Rename user " + oldName + " to " + newName;
  flagSet del({"delete", "user", "-a", account});
  del.list("-n", {oldName});
  // Without the user's key in the keystore its creds file holds the only
  // copy of the key, and nsc could not write it again: it stays.
  const bool keepCreds = !user.CredsPath.empty() && !user.KeyStored;
  del.boolean("--rm-creds", !keepCreds);
  plan.AddDanger(keepCreds ? "delete the user JWT, keeping its creds file"
                           : "delete the user JWT and its creds file, keeping its key in the "
                             "keystore",
                 del.Args);
  stored.Name = newName;
  const std::string signingKey = signer.Stored ? signer.Key : std::string();
  UndoCopy copy = userCopy(user, false);
  plan.Cmds.front().Restore =
      restoreUser(account, user, copy, keepCreds ? std::string() : user.CredsPath);
  plan.Copies.push_back(std::move(copy));
  Plan add = addUser(stored, claims.Claims.Subject, signingKey);
  add.Cmds.front().Desc =
      "add it again under the new name with the same key, which reissues the JWT";
  // Once added, a later step failing leaves the new user half set up: it
  // goes again before the old one comes back.
  flagSet undoAdd({"delete", "user", "-a", account});
  undoAdd.list("-n", {newName});
  undoAdd.boolean("--rm-creds", true);
  add.Cmds.front().Restore.push_back(
      Command{undoAdd.Args, "delete the user added under the new name", true, {}, {}});
  // nsc writes the JWT before the creds file: an add that failed on the
  // creds file leaves a user with the old one's key. It goes, its creds
  // path untouched: nsc wrote nothing there.
  if (!user.Path.empty()) {
    const std::string newPath =
        (std::filesystem::path(user.Path).parent_path() / (newName + ".jwt")).string();
    add.Cmds.front().LeftBehind = [newPath, key = claims.Claims.Subject] {
      return jwtOfKey(newPath, key);
    };
    flagSet undo({"delete", "user", "-a", account});
    undo.list("-n", {newName});
    add.Cmds.front().Undo.push_back(
        Command{undo.Args, "delete the user the failed add left under the new name", true, {}, {}});
  }
  // A user no server lets in comes back with every right the account gives.
  if (lostScope) add.Cmds.front().Danger = true;
  for (Command& cmd : add.Cmds) plan.Cmds.push_back(std::move(cmd));
  plan.Notes = {
      "the key does not change, so the account's revocations and anything that names the key still "
      "apply"};
  if (!lostScope) {
    plan.Notes.push_back(
        "the JWT is reissued: creds files already handed out carry the old one and keep working "
        "until they are replaced");
  }
  plan.Notes.push_back(
      "if a later command fails the user is put back as it was stored, its creds file too");
  if (keepCreds) {
    plan.Notes.push_back("the keystore does not hold the user's private key: its creds file " +
                         user.CredsPath +
                         " holds the only copy and stays, under the old name, with the old JWT");
  }
  if (lostScope) {
    plan.Notes.push_back(
        "user " + oldName + " was signed by the signing key " + ShortKey(claims.Claims.Issuer) +
        ", which account " + account +
        " no longer has, so servers refuse it and its creds files no longer work; its JWT holds "
        "no permissions or limits of its own, as nsc writes a user of a scoped key. Signed again "
        "by the account's own key (as nsc signs it unless -K names another key), it is let in "
        "again without that scope: it may publish and "
        "subscribe to every subject the account's default permissions allow (any subject when "
        "the account sets none), with no limit on subscriptions, data or payload");
  }
  if (signer.Scoped) {
    plan.Notes.push_back(
        "it is signed again by its scoped signing key, so the permissions and limits of that "
        "scope keep applying");
  } else if (!signingKey.empty()) {
    plan.Notes.push_back("it is signed again by the same signing key");
  }
  return plan;
}

}  // namespace corvane::nsc
