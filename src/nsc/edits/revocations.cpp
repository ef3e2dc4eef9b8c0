/*
 * Builds revocation plans as nsc argument lists. User and key revocations share RevokeKeyArgs, the
 * add-user form with -u. Activation revocations and their removal share activationArgs, which
 * hands the service choice to flagSet::boolean. Plans that add a revocation use AddDanger; plans
 * that remove one use Add.
 */
#include "nsc/edits/revocations.h"

#include <utility>

#include "nsc/claims.h"
#include "nsc/flags.h"

namespace corvane::nsc {

namespace {

ArgList activationArgs(const char* verb, const std::string& account, const std::string& subject,
                       const std::string& target, bool service) {
  // The verb is the revocations subcommand as nsc spells it here, for example "add_activation" or
  // "delete_activation".
  flagSet f({"revocations", verb, "-a", account, "-s", subject, "-t", target});
  f.boolean("--service", service);
  return std::move(f.Args);
}

}  // namespace

ArgList RevokeKeyArgs(const std::string& account, const std::string& key) {
  return {"revocations", "add-user", "-a", account, "-u", key};
}

Plan RevokeUser(const std::string& account, const std::string& user, const std::string& key) {
  Plan plan;
  plan.Title = "Revoke user " + user + " in account " + account;
  plan.AddDanger(
      "revoke every credential of the user issued before now (the account JWT must be pushed for "
      "servers to see it)",
      key.empty() ? ArgList{"revocations", "add-user", "-a", account, "-n", user}
                  : RevokeKeyArgs(account, key));
  return plan;
}

Plan RevokeKey(const std::string& account, const std::string& key) {
  Plan plan;
  plan.Title = "Revoke key " + ShortKey(key) + " in account " + account;
  plan.AddDanger("revoke every credential of the key issued before now",
                 RevokeKeyArgs(account, key));
  return plan;
}

void RevokeAgain(Plan& plan, const std::string& account, const std::string& key) {
  // A plan with no commands reissues nothing, so there is nothing to revoke again and it stays
  // empty.
  if (plan.Empty()) return;
  // The command is appended after the reissue so that the revocation is dated after the new JWT.
  plan.AddDanger("revoke the user again, as of now: the reissued JWT is newer than its revocation",
                 RevokeKeyArgs(account, key));
  plan.Notes.push_back(
      "the user is revoked, and servers judge a JWT by when it was issued: without the last "
      "command the reissued JWT would be accepted (push the account for servers to see it)");
}

Plan UnrevokeKey(const std::string& account, const std::string& key) {
  Plan plan;
  plan.Title = "Remove revocation of " + ShortKey(key) + " in account " + account;
  plan.Add("remove the revocation", {"revocations", "delete-user", "-a", account, "-u", key});
  return plan;
}

Plan RevokeActivation(const std::string& account, const std::string& subject,
                      const std::string& target, bool service) {
  Plan plan;
  plan.Title = "Revoke activation of " + subject + " for " + ShortKey(target);
  plan.AddDanger("revoke the importing account's access to the export",
                 activationArgs("add_activation", account, subject, target, service));
  return plan;
}

Plan UnrevokeActivation(const std::string& account, const std::string& subject,
                        const std::string& target, bool service) {
  Plan plan;
  plan.Title = "Remove activation revocation of " + subject + " for " + ShortKey(target);
  plan.Add("remove the revocation",
           activationArgs("delete_activation", account, subject, target, service));
  return plan;
}

}  // namespace corvane::nsc
