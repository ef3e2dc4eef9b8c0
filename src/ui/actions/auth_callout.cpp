// The authorization callout editor of an account: the toggle, the two key
// lists and the curve key, saved through the callout plan.
#include "base/strings.h"
#include "nsc/edits/callout.h"
#include "ui/actions/key_list.h"
#include "ui/app/model.h"

namespace corvane::ui {

namespace {

// Returns the text without its surrounding whitespace, as a new string.
std::string trim(const std::string& s) {
  return std::string(base::TrimSpace(s));
}

// Trims first, then accepts blank, the exact word generate, or a key that keyOfKind recognises as
// an X key. For example, " generate " passes but "Generate" gets the message below.
std::optional<std::string> checkCurve(const std::string& text) {
  const std::string t = trim(text);
  if (t.empty() || t == "generate" || keyOfKind(t, 'X')) return std::nullopt;
  return "an X key (56 characters starting with X), \"generate\", or blank";
}

// A key-list row: its names line comes from the store the editor opened on.
Field keyRow(const std::string& key, const std::string& label, const std::vector<std::string>& keys,
             const std::string& desc, std::shared_ptr<const nsc::Store> store,
             std::function<term::Cmd(Model&, Field&)> pick) {
  // The pick callback is stored as given. The names line is attached only when a store exists, and
  // the lambda holds the shared_ptr, so that store lives as long as the field.
  Field f = listField(key, label, keys, desc);
  f.pick = std::move(pick);
  if (store) {
    f.annotate = [store](const std::string& text) { return keyNames(*store, text); };
  }
  return f;
}

// A save the rows' own checks cannot judge (no auth user, "*" beside named
// accounts) leaves the editor open with the message.
term::Cmd saveAuthCallout(Model& m, Editor& ed, const nsc::AuthCalloutSpec& loaded) {
  // Starts from the loaded spec, so any field this editor has no row for keeps its loaded value.
  // EditAuthCallout receives both the loaded and the edited spec.
  nsc::AuthCalloutSpec edited = loaded;
  edited.Enabled = ed.on("enabled");
  edited.AuthUsers = ed.list("users");
  edited.AllowedAccounts = ed.list("accounts");
  edited.Curve = ed.str("curve");
  if (auto err = nsc::ValidateAuthCallout(edited)) {
    m.setError(err->Message());
    return nullptr;
  }
  return m.runPlan(nsc::EditAuthCallout(loaded, edited));
}

}  // namespace

// Without an account, it first asks for one and then re-enters with the chosen account.
term::Cmd Model::editAuthCallout(const nsc::Account* acct) {
  if (!acct) {
    return pickAccount(
        "Authorization callout of which account?",
        [](Model& m, const nsc::Account& chosen) { return m.editAuthCallout(&chosen); });
  }
  // An account without claims gets its spec built from a null claims pointer.
  const nsc::AuthCalloutSpec loaded =
      nsc::AuthCalloutSpecFrom(acct->Name, acct->Claims ? &*acct->Claims : nullptr);
  // The name is copied so the pick and title code capture a string rather than the account.
  const std::string name = acct->Name;
  std::vector<Field> rows{
      section("Authorization callout of account " + name),
      infoField("",
                "An external service authorizes the clients of this account: the server sends "
                "it every connection request and the service answers with a signed user JWT."),
      boolField("enabled", "Authorization callout enabled", loaded.Enabled,
                "off: nsc edit authcallout --disable, and the account authorizes clients itself "
                "again"),
      keyRow("users", "Auth users", loaded.AuthUsers,
             "user public keys (U…) that bypass the callout — the authorization service's own "
             "credentials; enter chooses, e types",
             store, [name](Model& m, Field& f) { return m.pickUserKey(name, f); }),
      keyRow("accounts", "Allowed accounts", loaded.AllowedAccounts,
             "account public keys (A…) the service may issue users for, or * for any; enter "
             "chooses, e types",
             store, [](Model& m, Field& f) { return m.pickAccountKey(f); }),
      textField("curve", "Curve key", loaded.Curve,
                "X key the server encrypts the requests to: an X key, \"generate\" for a new "
                "one, blank for none",
                "(none)", checkCurve),
  };
  // The save lambda captures the loaded spec by value, so a save starts from what the dialog
  // showed even if the model's store is replaced meanwhile.
  openEditor(newEditor("Authorization callout — " + name, std::move(rows), width, height),
             [loaded](Model& m, Editor& ed) { return saveAuthCallout(m, ed, loaded); });
  return nullptr;
}

}  // namespace corvane::ui
