/*
 * Builds the two one-line texts shown for a tree row: the Details summary and the selection line
 * under the table. Each summary helper handles one entity kind and appends its parts to a shared
 * vector, and summary then adds the parts every row shares: key storage, tags, verification and
 * link warnings. userScope decides whether a user's signing-key scope template replaces the user's
 * own permissions and limits, and both texts follow that choice. Each finished text is joined and
 * then passed through Printable, so control characters coming from claims, names or errors are
 * shown as visible escapes.
 */
#include "ui/tree/summary.h"

#include <chrono>
#include <vector>

#include "base/printable.h"
#include "base/quote.h"
#include "nsc/flags.h"

namespace corvane::ui {
namespace {

// Puts sep only between parts, so an empty vector gives "" and one part is returned as is;
// {"a","b"} with ", " gives "a, b".
std::string join(const std::vector<std::string>& parts, const std::string& sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += sep;
    out += parts[i];
  }
  return out;
}

// Always uses the plural word: counted(1, "users") gives "1 users".
std::string counted(size_t n, const char* what) {
  return std::to_string(n) + " " + what;
}

// The counts part is added even when the claims failed to decode; the parts drawn from claims
// follow only when claims are present.
void operatorParts(const nsc::Operator& op, std::vector<std::string>& parts) {
  parts.push_back(counted(op.Accounts.size(), "accounts") + ", " +
                  counted(op.UserCount(), "users"));
  if (!op.Claims) return;
  const jwt::OperatorClaims& c = *op.Claims;
  if (!c.SigningKeys.empty()) parts.push_back(counted(c.SigningKeys.size(), "signing keys"));
  if (c.StrictSigningKeyUsage) parts.push_back("signing keys required");
  // An empty server URL is itself reported as a part.
  if (c.AccountServerURL.empty()) parts.push_back("no account server");
}

void accountParts(const nsc::Store& store, const nsc::Account& acct,
                  std::vector<std::string>& parts) {
  parts.push_back(counted(acct.Users.size(), "users"));
  if (!acct.Claims) return;
  const jwt::AccountClaims& c = *acct.Claims;
  // The non-empty subject test stops an account without a subject from matching an operator whose
  // SystemAccount is also empty.
  if (store.Op && store.Op->Claims && !c.Claims.Subject.empty() &&
      store.Op->Claims->SystemAccount == c.Claims.Subject) {
    parts.push_back("system account");
  }
  if (!c.Exports.empty()) parts.push_back(counted(c.Exports.size(), "exports"));
  if (!c.Imports.empty()) parts.push_back(counted(c.Imports.size(), "imports"));
  if (!c.Mappings.empty()) parts.push_back(counted(c.Mappings.size(), "mappings"));
  // Tiers {1, 3} give "JetStream R1/R3". The plain "JetStream" part appears only when there are no
  // tiers, so a row never shows both.
  const std::vector<int> tiers = nsc::TierNumbers(&c);
  if (!tiers.empty()) {
    std::string js = "JetStream ";
    for (size_t i = 0; i < tiers.size(); ++i) {
      if (i > 0) js += "/";
      js += "R" + std::to_string(tiers[i]);
    }
    parts.push_back(js);
  } else if (nsc::JSEnabled(c)) {
    parts.push_back("JetStream");
  }
  if (!c.SigningKeys.empty()) parts.push_back(counted(c.SigningKeys.size(), "sk"));
  if (!c.Revocations.empty()) parts.push_back(counted(c.Revocations.size(), "revoked"));
  if (!c.Authorization.AuthUsers.empty()) parts.push_back("auth callout");
  if (hasPermLists(c.DefaultPermissions)) parts.push_back("default perms");
}

// What a user may do: its own claims, or the template of its signing key's scope.
void permLimitParts(const jwt::UserPermissionLimits& u, std::vector<std::string>& parts) {
  // A limit of -1 means no limit. Any other value, 0 included, adds the single "limits" part.
  if (u.BearerToken) parts.push_back("bearer");
  if (hasPermLists(u.Perms)) parts.push_back(permSummary(u.Perms));
  if (u.Limits.Subs != -1 || u.Limits.Data != -1 || u.Limits.Payload != -1) {
    parts.push_back("limits");
  }
  if (!u.Limits.Src.empty()) parts.push_back("src " + nsc::joinComma(u.Limits.Src));
  if (!u.Limits.Times.empty()) parts.push_back("times");
  if (!u.AllowedConnectionTypes.empty()) {
    std::string types = nsc::joinComma(u.AllowedConnectionTypes);
    // Lower-cases ASCII letters only, so "STANDARD" is shown as "standard".
    for (char& ch : types) {
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    parts.push_back(types);
  }
}

// row.user must be non-null; summary calls this only then. A user without decoded claims adds
// nothing here, not even REVOKED or creds.
void userParts(const nsc::Store& store, const Node& row, std::vector<std::string>& parts) {
  const nsc::User& user = *row.user;
  if (!user.Claims) return;
  const jwt::UserClaims& c = *user.Claims;
  if (row.revoked()) parts.push_back("REVOKED");
  // When a scope applies, its template is summarised in place of the user's own permissions, and
  // "signed by sk" is not added because the scope name already names the key.
  if (const jwt::UserScope* scope = userScope(user)) {
    parts.push_back(scopeName(*scope));
    permLimitParts(scope->Template, parts);
  } else {
    permLimitParts(c.User, parts);
    if (!c.IssuerAccount.empty()) parts.push_back("signed by sk");
  }
  // Credentials are looked up by the user's subject key.
  if (store.Creds.contains(c.Claims.Subject)) parts.push_back("creds");
}

}  // namespace

// Returns null when the user has no claims, no issuer, no account or account claims, when the
// issuer is not one of the account's signing keys, or when that key is a plain key with no scope.
const jwt::UserScope* userScope(const nsc::User& user) {
  if (!user.Claims || user.Claims->Claims.Issuer.empty()) return nullptr;
  if (user.Acct == nullptr || !user.Acct->Claims) return nullptr;
  const auto& keys = user.Acct->Claims->SigningKeys;
  const auto it = keys.find(user.Claims->Claims.Issuer);
  return it != keys.end() && it->second ? &*it->second : nullptr;
}

// The role is preferred; the short key is used only when the role is empty.
std::string scopeName(const jwt::UserScope& scope) {
  return "scope " + (scope.Role.empty() ? nsc::ShortKey(scope.Key) : scope.Role);
}

// A nonzero count is added as seconds to the default Time, so 60 gives one minute past it.
nsc::Time time0(int64_t seconds) {
  if (seconds == 0) return nsc::Time{};
  return nsc::Time{} + std::chrono::seconds(seconds);
}

// Only the four subject lists are checked; a response permission alone returns false.
bool hasPermLists(const jwt::Permissions& perms) {
  return !perms.Pub.Allow.empty() || !perms.Pub.Deny.empty() || !perms.Sub.Allow.empty() ||
         !perms.Sub.Deny.empty();
}

// Publish and subscribe denials are added into one count. Pub allow 2, pub deny 1, sub deny 2 and
// a response permission give "pub 2 deny 3 resp".
std::string permSummary(const jwt::Permissions& perms) {
  std::vector<std::string> parts;
  if (!perms.Pub.Allow.empty()) parts.push_back("pub " + std::to_string(perms.Pub.Allow.size()));
  if (!perms.Sub.Allow.empty()) parts.push_back("sub " + std::to_string(perms.Sub.Allow.size()));
  const size_t deny = perms.Pub.Deny.size() + perms.Sub.Deny.size();
  if (deny != 0) parts.push_back("deny " + std::to_string(deny));
  if (perms.Resp) parts.push_back("resp");
  return join(parts, " ");
}

// The groups are separated by two blanks because the subjects inside each group are already joined
// by commas.
std::string permText(const jwt::Permissions& perms) {
  std::vector<std::string> parts;
  if (!perms.Pub.Allow.empty()) parts.push_back("pub " + nsc::joinComma(perms.Pub.Allow));
  if (!perms.Pub.Deny.empty()) parts.push_back("pub-deny " + nsc::joinComma(perms.Pub.Deny));
  if (!perms.Sub.Allow.empty()) parts.push_back("sub " + nsc::joinComma(perms.Sub.Allow));
  if (!perms.Sub.Deny.empty()) parts.push_back("sub-deny " + nsc::joinComma(perms.Sub.Deny));
  if (perms.Resp) {
    parts.push_back("resp " + std::to_string(perms.Resp->MaxMsgs) + "/" +
                    nsc::durationText(perms.Resp->TTLNanos));
  }
  return join(parts, "  ");
}

// The entity parts come first, then the parts every row shares, in a fixed order.
std::string summary(const nsc::Store& store, const Node& row) {
  std::vector<std::string> parts;
  if (row.op != nullptr) operatorParts(*row.op, parts);
  if (row.acct != nullptr) accountParts(store, *row.acct, parts);
  if (row.user != nullptr) userParts(store, row, parts);
  // A row that shows no entity gives empty text. The helpers above run only for pointers that are
  // set, so nothing was added for such a row.
  if (row.empty()) return {};
  const std::string& pub = row.pub();
  if (!pub.empty()) {
    // KeyStored has three results: no value adds "key unknown", false adds "no key", and true adds
    // nothing.
    const std::optional<bool> stored = store.KeyStored(pub);
    if (!stored) parts.push_back("key unknown");
    if (stored == false) parts.push_back("no key");
  }
  if (!row.tags().empty()) parts.push_back(join(row.tags(), " "));
  // The row's error message is preferred to the generic "unverified".
  if (!row.verified()) {
    const Error* err = row.err();
    parts.push_back(err != nullptr ? "⚠ " + err->Message() : "⚠ unverified");
  }
  if (const auto other = row.misnamedAs()) parts.push_back("⚠ JWT named " + base::Quote(*other));
  if (!row.linkTarget().empty()) {
    parts.push_back("⚠ JWT is a link to " + base::Quote(row.linkTarget()));
  }
  if (const nsc::SymLink& dir = row.linkedDir(); !dir.empty()) {
    parts.push_back("⚠ " + row.linkedDirName() + " is a link to " + base::Quote(dir.Target));
  }
  return base::Printable(join(parts, ", "));
}

// IssuedAt is always shown, even when it is 0. Expires and NotBefore are shown only when nonzero,
// since 0 means unset.
std::string selectionLine(const nsc::Store& store, const Node& row, const KeyNamer& nameOf) {
  std::vector<std::string> parts;
  if (const jwt::Common* c = row.claims()) {
    parts.push_back("issued " + nsc::Date(time0(c->IssuedAt)));
    if (c->Expires != 0) parts.push_back("expires " + nsc::Date(time0(c->Expires)));
    if (c->NotBefore != 0) parts.push_back("valid from " + nsc::Date(time0(c->NotBefore)));
    // The issuer is left out for self-signed claims, where it equals the subject.
    if (c->Issuer != c->Subject)
      parts.push_back("issued by " + (nameOf ? nameOf(c->Issuer) : store.NameOf(c->Issuer)));
  }
  // The ! operator tests whether the optional holds a value, so only an unknown result adds this
  // part; a known false does not.
  if (!row.pub().empty() && !store.KeyStored(row.pub())) {
    parts.push_back("key stored: unknown (nsc's key listing failed)");
  }
  if (row.op != nullptr) parts.push_back("store " + row.op->Dir);
  if (row.acct != nullptr && row.acct->Claims) {
    const jwt::AccountClaims& a = *row.acct->Claims;
    if (!a.Description.empty()) parts.push_back(a.Description);
    if (hasPermLists(a.DefaultPermissions)) {
      parts.push_back("default " + permText(a.DefaultPermissions));
    }
  }
  if (row.user != nullptr && row.user->Claims) {
    const jwt::UserClaims& u = *row.user->Claims;
    const jwt::UserScope* scope = userScope(*row.user);
    if (scope != nullptr) parts.push_back(scopeName(*scope) + " applies");
    // A scope template's permissions replace the user's own, which matches what summary shows.
    const jwt::Permissions& perms = scope != nullptr ? scope->Template.Perms : u.User.Perms;
    if (hasPermLists(perms)) parts.push_back(permText(perms));
    auto creds = store.Creds.find(u.Claims.Subject);
    // Appends the value the store keeps for this subject in Creds.
    if (creds != store.Creds.end()) parts.push_back("creds " + creds->second);
  }
  return base::Printable(join(parts, " · "));
}

}  // namespace corvane::ui
