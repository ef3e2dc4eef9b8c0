/*
 * Reads an account's external authorization claims into an editable callout spec, checks a spec
 * before use, and compares two specs into at most one nsc "edit authcallout" command. Disabling
 * wins over every other change; otherwise user, account and curve differences are joined into one
 * command.
 */
#include "nsc/edits/callout.h"

#include <algorithm>
#include <utility>

#include "nsc/flags.h"

namespace corvane::nsc {

AuthCalloutSpec AuthCalloutSpecFrom(const std::string& account, const jwt::AccountClaims* claims) {
  AuthCalloutSpec s;
  s.Account = account;
  if (claims == nullptr) return s;
  const jwt::ExternalAuthorization& auth = claims->Authorization;
  s.AuthUsers = auth.AuthUsers;
  s.AllowedAccounts = auth.AllowedAccounts;
  s.Curve = auth.XKey;
  // Enabled comes only from auth users: claims that list allowed accounts but no auth users load
  // as disabled.
  s.Enabled = !auth.AuthUsers.empty();
  return s;
}

std::optional<Error> ValidateAuthCallout(const AuthCalloutSpec& spec) {
  if (!spec.Enabled) return std::nullopt;
  if (spec.AuthUsers.empty()) {
    return Error(
        "an authorization callout needs at least one auth user (the key the authorization service "
        "connects with)");
  }
  const auto& allowed = spec.AllowedAccounts;
  // "*" may stand alone; ["*", "A"] is refused, and so is "*" listed twice.
  if (allowed.size() > 1 && std::find(allowed.begin(), allowed.end(), "*") != allowed.end()) {
    return Error("allowed accounts: \"*\" cannot be combined with named accounts");
  }
  return std::nullopt;
}

Plan EditAuthCallout(const AuthCalloutSpec& oldSpec, const AuthCalloutSpec& newSpec) {
  Plan plan;
  plan.Title = "Edit the authorization callout of account " + newSpec.Account;
  flagSet f({"edit", "authcallout", "-a", newSpec.Account});
  // Disabling sends only --disable and ignores every other difference.
  if (oldSpec.Enabled && !newSpec.Enabled) {
    f.boolean("--disable", true);
    plan.AddDanger("remove the authorization callout (clients are authorized by the account again)",
                   std::move(f.Args));
    return plan;
  }
  const size_t base = f.size();
  ListDiff users = diffList(oldSpec.AuthUsers, newSpec.AuthUsers);
  f.list("--auth-user", users.Added);
  f.list("--rm-auth-user", users.Removed);
  ListDiff accounts = diffList(oldSpec.AllowedAccounts, newSpec.AllowedAccounts);
  f.list("--allowed-account", accounts.Added);
  f.list("--rm-allowed-account", accounts.Removed);
  if (newSpec.Curve.empty() && !oldSpec.Curve.empty()) {
    f.boolean("--rm-curve", true);
  } else if (!newSpec.Curve.empty() && newSpec.Curve != oldSpec.Curve) {
    f.str("--curve", newSpec.Curve);
  }
  if (f.size() == base) return plan;
  plan.Add(oldSpec.Enabled ? "apply the changes" : "enable the authorization callout",
           std::move(f.Args));
  return plan;
}

}  // namespace corvane::nsc
