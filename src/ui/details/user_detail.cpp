// A user's own sections: its account and credentials, revocation, its
// permissions and its limits; and the permission rows accounts share.
#include "nsc/flags.h"
#include "ui/details/sections.h"
#include "ui/styles/palette.h"
#include "ui/tree/summary.h"

namespace corvane::ui {

// Also used for accounts. With no response permission the Responses row gets an empty text.
void permDetail(DetailWriter& w, const jwt::Permissions& perms) {
  w.rows("Publish allow", perms.Pub.Allow);
  w.rows("Publish deny", perms.Pub.Deny);
  w.rows("Subscribe allow", perms.Sub.Allow);
  w.rows("Subscribe deny", perms.Sub.Deny);
  std::string resp;
  if (perms.Resp) {
    // A TTL of zero or below reads "no expiry": MaxMsgs 1 with TTL 0 gives "up to 1 per request,
    // no expiry".
    resp = "up to " + std::to_string(perms.Resp->MaxMsgs) + " per request, " +
           (perms.Resp->TTLNanos <= 0 ? std::string("no expiry")
                                      : nsc::durationText(perms.Resp->TTLNanos));
  }
  w.row("Responses", resp);
}

void userDetail(DetailWriter& w, const nsc::Store& store, const nsc::User& user) {
  const Palette& p = palette();
  w.section("User");
  w.row("Account", user.Acct != nullptr ? user.Acct->Name : "");
  w.row("JWT file", user.Path);
  std::string creds;
  if (user.Claims) {
    // The credentials file is found by the JWT's subject; without claims or without an entry the
    // row stays empty.
    auto it = store.Creds.find(user.Claims->Claims.Subject);
    if (it != store.Creds.end()) creds = it->second;
  }
  w.row("Credentials file", creds);
  // Everything after this needs the decoded claims; the rows above are written for any user.
  if (!user.Claims) return;
  const jwt::UserClaims& c = *user.Claims;
  // A scoped signing key's template replaces the user's own permissions and limits.
  const jwt::UserScope* scope = userScope(user);
  // u and from decide every Permissions and Limits row below, so both sections show the scope's
  // template whenever a scope applies.
  const jwt::UserPermissionLimits& u = scope != nullptr ? scope->Template : c.User;
  const std::string from = scope != nullptr ? " (" + scopeName(*scope) + ")" : "";

  // A revocation that holds the user wins over the note below; a "*" key is an entry covering
  // every user of the account.
  if (const auto by = nsc::RevokedBy(user)) {
    w.warn("Revoked", std::string(by->Key == "*" ? "credentials of every user" : "credentials") +
                          " issued before " + nsc::Date(time0(by->At)) + " are rejected");
  } else if (user.Acct != nullptr && user.Acct->Claims) {
    // An entry older than this JWT does not hold it back: servers accept it.
    const auto& revocations = user.Acct->Claims->Revocations;
    // Reached only when RevokedBy found nothing, so an entry for this subject here is one that
    // does not apply.
    if (auto it = revocations.find(c.Claims.Subject); it != revocations.end()) {
      w.warn("Revocation", "not in effect: this JWT was issued after the revocation of " +
                               nsc::Date(time0(it->second)));
    }
  }
  w.row("Bearer token", u.BearerToken ? "yes" : "no");
  if (!c.IssuerAccount.empty()) {
    w.styledRow("Issuer account", keyLabel(store, c.IssuerAccount) + "  " +
                                      p.dimStyle.Render("(signed with a signing key)"));
  }
  if (scope != nullptr) {
    w.row("Scope", scopeName(*scope) + " of signing key " + nsc::ShortKey(c.Claims.Issuer) +
                       " applies: its permissions and limits, not the user's own");
  }
  w.rows("Tags", c.Claims.Tags);

  w.section("Permissions" + from);
  // The notice only explains the empty rows: permDetail still writes all of them after it.
  if (!hasPermLists(u.Perms) && !u.Perms.Resp) {
    w.styledRow("", p.dimStyle.Render(scope != nullptr ? "none in the scope: the account's default "
                                                         "permissions apply"
                                                       : "none of its own: the account's default "
                                                         "permissions apply"));
  }
  permDetail(w, u.Perms);

  w.section("Limits" + from);
  // Payload, data and subscriptions come from the scope's template when there is one, like every
  // row of this section.
  w.row("Message payload", nsc::Bytes(u.Limits.Payload));
  w.row("Data", nsc::Bytes(u.Limits.Data));
  w.row("Subscriptions", nsc::Limit(u.Limits.Subs));
  w.rows("Source networks", u.Limits.Src);
  w.row("Times", nsc::Times(u.Limits.Times));
  w.row("Time zone", u.Limits.Locale);
  w.rows("Connection types", u.AllowedConnectionTypes);
}

}  // namespace corvane::ui
