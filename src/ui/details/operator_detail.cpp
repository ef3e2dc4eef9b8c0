// The operator's own sections: its store, servers and signing settings.
#include "ui/details/sections.h"

namespace corvane::ui {

// The Store rows come from the store's own records, so they are written even when the operator JWT
// did not decode.
void operatorDetail(DetailWriter& w, const nsc::Store& store, const nsc::Operator& op) {
  w.section("Store");
  w.row("Directory", op.Dir);
  w.row("JWT file", op.Path);
  w.row("Accounts",
        std::to_string(op.Accounts.size()) + " (" + std::to_string(op.UserCount()) + " users)");
  w.row("Current account", store.Env.Account);
  // Servers and Signing come only from the claims: without them the pane ends after Store.
  if (!op.Claims) return;
  const jwt::OperatorClaims& c = *op.Claims;

  w.section("Servers");
  w.row("Account server URL", c.AccountServerURL);
  w.rows("Service URLs", c.OperatorServiceURLs);
  w.row("System account", keyLabel(store, c.SystemAccount));
  w.row("Assert server version", c.AssertServerVersion);

  w.section("Signing");
  w.row("Require signing keys", c.StrictSigningKeyUsage ? "yes" : "no");
  // keyList returns strings that are already styled, hence styledRows.
  w.styledRows("Signing keys", keyList(store, c.SigningKeys));
  w.rows("Tags", c.Claims.Tags);
}

}  // namespace corvane::ui
