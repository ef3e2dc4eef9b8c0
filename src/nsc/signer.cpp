// Leaving -K off the commands the operator signs when it names an account key.
// nsc resolves -K, for such a command, first as a role of the current
// account's scoped signing keys (whatever kind of key the command needs), then
// as a public key, a seed or a key file; checked against nsc v2.15.0.

#include "nsc/signer.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "base/strings.h"
#include "jwt/nkeys.h"
#include "jwt/seed_key.h"
#include "nsc/claims.h"
#include "nsc/env.h"
#include "nsc/fileio.h"
#include "nsc/plan_targets.h"
#include "nsc/runner.h"
#include "nsc/trust.h"

namespace corvane::nsc {
namespace {

// The subcommands whose signer nsc resolves as an operator key.
constexpr std::array<std::pair<std::string_view, std::string_view>, 25> kOperatorSigned{{
    {"add", "account"},
    {"edit", "account"},
    {"delete", "account"},
    {"rename", "account"},
    {"import", "account"},
    {"add", "export"},
    {"edit", "export"},
    {"delete", "export"},
    {"add", "import"},
    {"delete", "import"},
    {"add", "mapping"},
    {"delete", "mapping"},
    {"edit", "authcallout"},
    {"edit", "signing-key"},
    {"delete", "user"},
    {"revocations", "add-user"},
    {"revocations", "add_user"},
    {"revocations", "delete-user"},
    {"revocations", "delete_user"},
    {"revocations", "add_activation"},
    {"revocations", "add-activation"},
    {"revocations", "delete_activation"},
    {"revocations", "delete-activation"},
    {"edit", "operator"},
    {"add", "operator"},
}};

}  // namespace

bool OperatorSigns(const ArgList& args) {
  return std::any_of(kOperatorSigned.begin(), kOperatorSigned.end(), [&](const auto& command) {
    return IsCommand(args, command.first, command.second);
  });
}

void LeaveAccountKeyOff(Plan& plan, const KeyFlag& keyFlag) {
  const auto signs = [](const Command& cmd) { return !cmd.Local && OperatorSigns(cmd.Args); };
  if (keyFlag.Empty() || std::none_of(plan.Cmds.begin(), plan.Cmds.end(), signs)) return;
  const std::string& named = keyFlag.AccountKey();
  if (named.empty()) return;
  std::vector<std::string> numbers;
  for (size_t i = 0; i < plan.Cmds.size(); ++i) {
    Command& cmd = plan.Cmds[i];
    if (signs(cmd)) {
      cmd.WithoutKey = true;
      numbers.push_back(std::to_string(i + 1));
    }
    for (Command& step : cmd.Restore) step.WithoutKey = signs(step);
    for (Command& step : cmd.Undo) step.WithoutKey = signs(step);
  }
  plan.Notes.push_back("-K names " + named +
                       ", which nsc would sign the operator's JWTs with and no server "
                       "accepts: command(s) " +
                       base::Join(numbers, ", ") +
                       " run without -K, so nsc signs them with an operator key of the keystore");
}

bool KeyText(const std::string& keyFlag) {
  for (const jwt::KeyRole role :
       {jwt::KeyRole::Operator, jwt::KeyRole::Account, jwt::KeyRole::User}) {
    if (jwt::IsPublicKey(keyFlag, role)) return true;
  }
  return IsSeed(keyFlag);
}

namespace {

// Who must issue what a command writes: a phrase, its key and its signing keys.
struct Issuer {
  std::string name;  // "operator op", "account A"
  std::string key;
  std::vector<std::string> signing;
};

std::optional<Issuer> issuerOf(const Store& store, const ArgList& args) {
  if (args.size() < 2) return std::nullopt;
  if (IsCommand(args, "add", "operator")) return std::nullopt;  // -K is its new key
  // A user deleted without being revoked leaves the account JWT as it is:
  // nsc signs nothing then.
  if (IsCommand(args, "delete", "user") && !HasFlag(args, "--revoke")) {
    return std::nullopt;
  }
  if (OperatorSigns(args)) {
    if (!store.Op || !store.Op->Claims) return std::nullopt;
    return Issuer{"operator " + store.Op->Name, store.Op->Claims->Claims.Subject,
                  store.Op->Claims->SigningKeys};
  }
  const bool accountSigns = IsCommand(args, "add", "user") || IsCommand(args, "edit", "user") ||
                            IsCommand(args, "generate", "activation");
  if (!accountSigns) return std::nullopt;
  const Account* acct = AccountFlagged(store, args);
  if (acct == nullptr) return std::nullopt;
  Issuer issuer{"account " + acct->Name, acct->Claims->Claims.Subject, {}};
  for (const auto& [key, scope] : acct->Claims->SigningKeys) issuer.signing.push_back(key);
  return issuer;
}

// What a key is to the store, as a phrase.
std::string keyPhrase(const Store& store, const std::string& pub) {
  if (store.Op && store.Op->Claims) {
    const jwt::OperatorClaims& op = *store.Op->Claims;
    if (op.Claims.Subject == pub) return "the key of operator " + store.Op->Name;
    if (OperatorSigningKey(op, pub)) return "a signing key of operator " + store.Op->Name;
  }
  if (jwt::IsPublicKey(pub, jwt::KeyRole::Account)) {
    const std::string phrase = AccountKeyPhrase(store, pub);
    if (!phrase.starts_with("the account key ")) return phrase + " (" + ShortKey(pub) + ")";
  }
  if (store.Op) {
    for (const Account& acct : store.Op->Accounts) {
      for (const User& user : acct.Users) {
        if (user.Claims && user.Claims->Claims.Subject == pub) {
          return "the key of user " + user.Name + " of account " + acct.Name;
        }
      }
    }
  }
  return "the key " + ShortKey(pub) + ", which no operator or account of the store has";
}

}  // namespace

std::optional<Error> WrongSigner(const Store& store, const Plan& plan, const KeyFlag& keyFlag) {
  if (keyFlag.Empty()) return std::nullopt;
  const std::optional<std::string> key = keyFlag.KeyBeyondRoles();
  for (const PlanCommand& c : EveryCommand(plan)) {
    const Command* cmd = c.Cmd;
    // A command's own -K comes later on nsc's line and wins over the session's.
    if (cmd->Local || cmd->WithoutKey || FlagValue(cmd->Args, "-K") != nullptr) continue;
    const std::optional<Issuer> issuer = issuerOf(store, cmd->Args);
    if (!issuer) continue;
    if (!key) return std::nullopt;
    if (*key == issuer->key ||
        std::find(issuer->signing.begin(), issuer->signing.end(), *key) != issuer->signing.end()) {
      continue;
    }
    return Error(
        "-K is " + keyPhrase(store, *key) + ", but \"" +
        base::Join(std::vector<std::string>(cmd->Args.begin(), cmd->Args.begin() + 2), " ") +
        "\" writes a JWT that " + issuer->name + " (" + ShortKey(issuer->key) +
        ") or one of its signing keys must issue");
  }
  return std::nullopt;
}

std::optional<std::string> UserSeedGiven(const std::string& keyFlag) {
  constexpr std::string_view kInstead =
      ", and a user key issues no JWT that nsc writes: give the key of the operator or of an "
      "account, or one of their signing keys";
  const auto userSeed = [](const std::string& text) { return IsSeed(text) && text[1] == 'U'; };
  if (userSeed(keyFlag)) return "-K holds a user seed" + std::string(kInstead);
  if (keyFlag.empty() || IsSeed(keyFlag)) return std::nullopt;
  // nsc reads any other value it cannot take as a role or a key as a file.
  auto content = ReadFile(expandHome(keyFlag));
  if (!content) return std::nullopt;
  std::string text(base::TrimSpace(*content));
  const bool user = userSeed(text);
  jwt::Wipe(text);
  jwt::Wipe(*content);
  if (!user) return std::nullopt;
  return "-K names the file " + keyFlag + ", which holds a user seed" + std::string(kInstead);
}

}  // namespace corvane::nsc
