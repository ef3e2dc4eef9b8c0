/*
 * Builds the nsc plan that turns one account signing key as loaded into the key as edited, or that
 * generates a new scoped key. SigningKeySpecFrom fills the record from a stored scope.
 * EditSigningKey compares the loaded and edited records and emits up to three `edit signing-key`
 * commands in a fixed order: permission removals, removal of the response permission, then a
 * single command with the remaining changes.
 */
#include "nsc/edits/signing_keys.h"

#include <utility>

#include "nsc/claims.h"

namespace corvane::nsc {

namespace {

const char kGenerate[] = "generate";

}  // namespace

SigningKeySpec SigningKeySpecFrom(const std::string& account, const std::string& key,
                                  const std::optional<jwt::UserScope>& scope) {
  SigningKeySpec s;
  s.Account = account;
  s.Key = key;
  // Without a scope, Role and Description stay empty and the limits keep the defaults of
  // PermLimits.
  if (!scope) return s;
  s.Role = scope->Role;
  s.Description = scope->Description;
  // Assigning through the base reference replaces only the PermLimits part and leaves Account,
  // Key, Role and Description as set above.
  static_cast<PermLimits&>(s) = permLimitsFrom(scope->Template);
  return s;
}

Plan EditSigningKey(const SigningKeySpec& oldSpec, const SigningKeySpec& newSpec) {
  const bool generate = newSpec.Key == kGenerate;
  Plan plan;
  plan.Title = generate
                   ? "Add a scoped signing key to account " + newSpec.Account
                   : "Edit signing key " + ShortKey(newSpec.Key) + " of account " + newSpec.Account;
  const ArgList base = {"edit", "signing-key", "-a", newSpec.Account, "--sk", newSpec.Key};
  // Every command naming "generate" makes a key of its own, so a new key is
  // compared with an empty scope and gets exactly one command.
  const SigningKeySpec fresh;
  const SigningKeySpec& o = generate ? fresh : oldSpec;
  PermLimitFlagsResult perm = permLimitFlags(o, newSpec);
  // Removals go in commands of their own, ahead of the command that sets the new values.
  if (!perm.Remove.empty()) {
    flagSet f(base);
    f.list("--rm", perm.Remove);
    plan.Add("remove permissions from the template", std::move(f.Args));
  }
  if (perm.rmResp) {
    flagSet f(base);
    f.boolean("--rm-response-perms", true);
    plan.Add("remove the response permission from the template", std::move(f.Args));
  }
  ArgList scope;
  if (newSpec.Role != o.Role) scope.insert(scope.end(), {"--role", newSpec.Role});
  if (newSpec.Description != o.Description) {
    scope.insert(scope.end(), {"--description", newSpec.Description});
  }
  // With "generate" this command is always added, even with no other changes, because it is the
  // command that makes the key.
  if (!scope.empty() || !perm.Args.empty() || generate) {
    flagSet f(base);
    f.raw(scope);
    f.raw(perm.Args);
    std::string desc = "apply the changes";
    if (generate) {
      desc = "generate the key and set its scope";
    } else if (o.Role.empty() && !newSpec.Role.empty()) {
      desc = "promote the signing key to a scoped one (users signed with it get this template)";
    }
    plan.Add(std::move(desc), std::move(f.Args));
  }
  // Clearing the role produces no command, only this note.
  if (!o.Role.empty() && newSpec.Role.empty()) {
    plan.Notes.push_back(
        "nsc cannot turn a scoped signing key back into a plain one: remove the key and add it "
        "again for that");
  }
  return plan;
}

}  // namespace corvane::nsc
