/*
 * Builds the nsc command plans that edit, add, delete and rename an account. AccountSpecFrom turns
 * loaded account claims into the editable spec. EditAccount compares two specs and emits commands
 * that all start from the same "edit account -n" base. AddAccount emits one add command for the
 * key, permissions and dates, then reuses EditAccount from the default spec for everything else.
 * DeleteAccount can put a revocation and a push, with undo steps, before the delete. RenameAccount
 * emits the rename and, optionally, a select.
 */
#include "nsc/edits/account.h"

#include <algorithm>

#include "nsc/claims.h"
#include "nsc/edits/operator.h"
#include "nsc/edits/revocations.h"

namespace corvane::nsc {

AccountSpec AccountSpecFrom(const std::string& name, const jwt::AccountClaims* claims) {
  AccountSpec spec;
  spec.Name = name;
  // Without claims, every field keeps its default: limits of -1, wildcard exports on, no
  // JetStream, no tiers and no keys.
  if (claims == nullptr) return spec;
  spec.Description = claims->Description;
  spec.InfoURL = claims->InfoURL;
  spec.Tags = claims->Claims.Tags;
  // The whole embedded Perms part is replaced by the default permissions.
  static_cast<Perms&>(spec) = permsFrom(claims->DefaultPermissions);
  const jwt::OperatorLimits& limits = claims->Limits;
  spec.Conns = limits.Conn;
  spec.LeafConns = limits.LeafNodeConn;
  spec.Data = limits.Data;
  spec.Payload = limits.Payload;
  spec.Subs = limits.Subs;
  spec.Imports = limits.Imports;
  spec.Exports = limits.Exports;
  spec.WildcardExports = limits.WildcardExports;
  spec.DisallowBearer = limits.DisallowBearer;
  const jwt::JetStreamLimits& js = limits.JetStream;
  // JetStream counts as enabled when either storage limit is nonzero: memory 0 and disk 1024 gives
  // enabled; both 0 gives disabled, whatever the other limits hold.
  const JSSpec stored{js.MemoryStorage != 0 || js.DiskStorage != 0,
                      js.MemoryStorage,
                      js.DiskStorage,
                      js.Streams,
                      js.Consumer,
                      js.MaxAckPending,
                      js.MemoryMaxStreamBytes,
                      js.DiskMaxStreamBytes,
                      js.MaxBytesRequired};
  // spec.JS is replaced only when the stored limits count as set; otherwise it keeps its default.
  if (stored.Set()) spec.JS = stored;
  spec.Tiers = TierNumbers(claims);
  // Only the signing key names are kept; their scopes are dropped.
  for (const auto& [key, scope] : claims->SigningKeys) spec.SigningKeys.push_back(key);
  if (claims->Trace) {
    spec.TraceSubject = claims->Trace->Destination;
    spec.TraceSampling = claims->Trace->Sampling;
  }
  return spec;
}

namespace {

ArgList editBase(const AccountSpec& spec) {
  flagSet base({"edit", "account", "-n", spec.Name});
  // Every command of an edit plan starts with these arguments, so each one repeats the wanted
  // wildcard-export and bearer settings.
  if (!spec.WildcardExports) base.Args.push_back("--wildcard-exports=false");
  base.boolean("--disallow-bearer", spec.DisallowBearer);
  return base.Args;
}

ArgList with(const ArgList& base, const ArgList& flags) {
  ArgList out = base;
  out.insert(out.end(), flags.begin(), flags.end());
  return out;
}

// Description and information address are sent even when cleared.
void changedText(flagSet& flags, const char* flag, const std::string& before,
                 const std::string& after) {
  // An exact comparison: clearing a description sends the flag with an empty value.
  if (before != after) flags.Args.insert(flags.Args.end(), {flag, after});
}

void changedLimits(flagSet& flags, const AccountSpec& o, const AccountSpec& n) {
  const struct {
    const char* flag;
    int64_t before;
    int64_t after;
  } limits[] = {{"--conns", o.Conns, n.Conns},       {"--leaf-conns", o.LeafConns, n.LeafConns},
                {"--data", o.Data, n.Data},          {"--payload", o.Payload, n.Payload},
                {"--subscriptions", o.Subs, n.Subs}, {"--imports", o.Imports, n.Imports},
                {"--exports", o.Exports, n.Exports}};
  // Only limits that differ are sent, with the new value: Conns going from -1 to 100 gives
  // "--conns 100".
  for (const auto& limit : limits) {
    if (limit.before != limit.after) flags.num(limit.flag, limit.after);
  }
}

void changedTrace(flagSet& flags, const AccountSpec& o, const AccountSpec& n) {
  const bool subjectChanged = o.TraceSubject != n.TraceSubject;
  // A sampling change counts only while a subject stays set; a change of sampling alone with no
  // subject sends nothing.
  const bool samplingChanged = !n.TraceSubject.empty() && o.TraceSampling != n.TraceSampling;
  if (!subjectChanged && !samplingChanged) return;
  // Once anything changed, the subject is always sent, and an empty one turns tracing off.
  flags.Args.insert(flags.Args.end(), {"--trace-context-subject", n.TraceSubject});
  // A sampling of 0 or less is not sent.
  if (!n.TraceSubject.empty() && n.TraceSampling > 0) {
    flags.num("--trace-context-sampling", n.TraceSampling);
  }
}

}  // namespace

Plan EditAccount(const AccountSpec& oldSpec, const AccountSpec& newSpec) {
  Plan plan;
  plan.Title = "Edit account " + newSpec.Name;
  const ArgList base = editBase(newSpec);

  PermFlagsResult perms = permFlags(oldSpec, newSpec);
  // Removed permissions go in a command of their own, ahead of the combined changes.
  if (!perms.Remove.empty()) {
    flagSet rm(base);
    rm.list("--rm", perms.Remove);
    plan.Add("remove default permissions", rm.Args);
  }
  flagSet flags(std::move(perms.Add));
  // Only when the response change is exactly the removal does it get its own command; any other
  // response flags join the combined command.
  if (perms.Response == ArgList{"--rm-response-perms"}) {
    plan.Add("remove the default response permission", with(base, perms.Response));
  } else {
    flags.raw(perms.Response);
  }
  changedText(flags, "--description", oldSpec.Description, newSpec.Description);
  changedText(flags, "--info-url", oldSpec.InfoURL, newSpec.InfoURL);
  ListDiff tags = diffTags(oldSpec.Tags, newSpec.Tags);
  flags.list("--tag", tags.Added);
  flags.list("--rm-tag", tags.Removed);
  changedLimits(flags, oldSpec, newSpec);
  // Only turning wildcard exports on is sent here; turning them off is carried by the base
  // arguments.
  flags.boolean("--wildcard-exports", newSpec.WildcardExports && !oldSpec.WildcardExports);
  if (oldSpec.DisallowBearer && !newSpec.DisallowBearer) {
    flags.Args.push_back("--disallow-bearer=false");
  }
  changedTrace(flags, oldSpec, newSpec);
  ListDiff keys = diffList(oldSpec.SigningKeys, newSpec.SigningKeys);
  flags.list("--sk", keys.Added);
  flags.list("--rm-sk", keys.Removed);
  flags.str("--expiry", newSpec.Expiry);
  flags.str("--start", newSpec.Start);
  // A change of wildcard exports or bearer alone still needs a command even with no other flags,
  // because the base carries it.
  if (!flags.empty() || oldSpec.WildcardExports != newSpec.WildcardExports ||
      oldSpec.DisallowBearer != newSpec.DisallowBearer) {
    plan.Add("apply the changes", with(base, flags.Args));
  }

  // Tiered limits are edited by the tier builders.
  if (!oldSpec.Tiers.empty()) return plan;
  if (oldSpec.JS.Enabled && !newSpec.JS.Enabled) {
    // Disabling ends the plan: no JetStream limit flags follow.
    plan.Add("disable JetStream (removes every JetStream limit)", with(base, {"--js-disable"}));
    return plan;
  }
  if (newSpec.JS.Enabled) {
    // nsc keeps the stored value of every limit it is not given, so the
    // limits are compared with what is stored, enabled or not.
    const bool creating = !oldSpec.JS.Set();
    JSLimitFlagsResult js = jsLimitFlags(oldSpec.JS, newSpec.JS, creating);
    if (!js.Args.empty()) {
      plan.Add("set the JetStream limits", with(base, js.Args));
      // Any other account edit makes nsc store limits (-1 for most), after
      // which the limits no longer count as created and max-bytes-required
      // is ignored: new limits are therefore set before anything else.
      if (creating) std::rotate(plan.Cmds.begin(), plan.Cmds.end() - 1, plan.Cmds.end());
    }
    // The note is added even when no limit flag was emitted.
    if (js.maxBytesSkipped) plan.Notes.push_back(kMaxBytesSkippedNote);
  }
  return plan;
}

Plan AddAccount(const AccountSpec& spec, const std::string& key) {
  Plan plan;
  plan.Title = "Add account " + spec.Name;
  flagSet add({"add", "account", "-n", spec.Name});
  add.str("-k", key);
  newPermFlags(add, spec);
  add.str("--expiry", spec.Expiry);
  add.str("--start", spec.Start);
  plan.Add("create the account (its key is generated unless -k is given)", add.Args);

  // The add command carries the permissions and dates; the rest is an edit
  // from what nsc has just created.
  AccountSpec created = AccountSpecFrom(spec.Name, nullptr);
  static_cast<Perms&>(created) = static_cast<const Perms&>(spec);
  AccountSpec wanted = spec;
  // The add command already set the dates, so the edit does not repeat them.
  wanted.Expiry.clear();
  wanted.Start.clear();
  Plan rest = EditAccount(created, wanted);
  // Only the edit's commands are merged; its title and notes are dropped.
  for (Command& cmd : rest.Cmds) plan.Cmds.push_back(std::move(cmd));
  return plan;
}

Plan DeleteAccount(const std::string& name, bool revoke, bool rmCreds, bool rmNkey, bool force,
                   bool accountServer, bool expired, int64_t allRevokedAt) {
  Plan plan;
  plan.Title = "Delete account " + name;
  // For an expired account with a server, no revocation step is planned, only a note.
  if (revoke && accountServer && expired) {
    plan.Notes.push_back(
        "the account has expired, and nsc pushes no expired account JWT (\"claim is expired\"): "
        "its users are not revoked on the account server first; nsc revokes them only in the "
        "account JWT that it deletes");
  } else if (revoke && accountServer) {
    // "*" covers every user, also those whose JWT is not in this store.
    plan.AddDanger("revoke every user of the account issued before now", RevokeKeyArgs(name, "*"));
    for (Command& push : Push(name, false, false).Cmds) plan.Cmds.push_back(std::move(push));
    // A push that fails leaves the revocation here alone: it goes again, and
    // an older one of every user comes back. Once pushed, it stays: the
    // server has it.
    Command& push = plan.Cmds.back();
    push.Undo.push_back(Command{{"revocations", "delete-user", "-a", name, "-u", "*"},
                                "remove the revocation of every user again",
                                false,
                                {},
                                {}});
    if (allRevokedAt != 0) {
      ArgList again = RevokeKeyArgs(name, "*");
      again.insert(again.end(), {"--at", std::to_string(allRevokedAt)});
      push.Undo.push_back(
          Command{std::move(again), "revoke every user as before, as of that time", true, {}, {}});
    }
    plan.Notes.push_back(
        "the revocations reach the account server before the account is deleted here; the server "
        "keeps the account JWT, its users revoked, and a pull brings it back");
  } else if (revoke) {
    plan.Notes.push_back(
        "the operator has no account server: nsc revokes the users only in the account JWT that "
        "it deletes, so the revocations never leave this machine");
  }
  flagSet del({"delete", "account", "-n", name});
  // The delete command is the last step in every branch, after any revocation and push.
  del.setBool("--revoke", revoke);
  del.boolean("--rm-creds", rmCreds);
  del.boolean("--rm-nkey", rmNkey);
  del.boolean("--force", force);
  plan.AddDanger("delete the account and all its users", del.Args);
  return plan;
}

namespace {

// The flag goes after the names as nsc documents it, unless a name needs the
// "--" that ends the flags.
ArgList renameArgs(const std::string& oldName, const std::string& newName) {
  // Plain names give "rename account a b --OK"; a name starting with "-" switches to the form
  // built by positional.
  if (!oldName.starts_with('-') && !newName.starts_with('-')) {
    return {"rename", "account", oldName, newName, "--OK"};
  }
  flagSet rename({"rename", "account", "--OK"});
  rename.positional({oldName, newName});
  return rename.Args;
}

}  // namespace

Plan RenameAccount(const std::string& oldName, const std::string& newName, bool selectNew) {
  Plan plan;
  plan.Title = "Rename account " + oldName + " to " + newName;
  plan.AddDanger(
      "reissue the account JWT under the new name, move its users and creds, delete the old "
      "directory",
      renameArgs(oldName, newName));
  if (selectNew) {
    flagSet select({"select", "account"});
    select.positional({newName});
    plan.Add("point nsc's current account at the new name", select.Args);
  }
  // Replaces any notes added before.
  plan.Notes = {
      "the account keeps its public key, so its users stay valid and nothing has to be reissued",
      "back up the store and the keystore first: the old account directory and its creds "
      "directory are deleted",
      "push the account afterwards if the operator has an account server"};
  return plan;
}

}  // namespace corvane::nsc
