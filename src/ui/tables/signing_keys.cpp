// The signing keys table of an account (keys with their scopes) or of the
// operator, and what its keys do: add, edit the scope, remove.
#include "ui/tables/signing_keys.h"

#include <cctype>

#include "base/strings.h"
#include "nsc/claims.h"
#include "nsc/edits/account.h"
#include "nsc/edits/operator.h"
#include "ui/actions/key_list.h"
#include "ui/app/model.h"
#include "ui/styles/fit.h"
#include "ui/styles/palette.h"
#include "ui/tables/account_rows.h"
#include "ui/tables/table.h"
#include "ui/tree/summary.h"

namespace corvane::ui {

namespace {

// Each item is lowercased and joined with commas, e.g. {"STANDARD", "WebSocket"} gives
// "standard,websocket"; the cast through unsigned char keeps std::tolower defined for bytes above
// 127.
std::string lowerJoined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) {
    if (!out.empty()) out += ",";
    for (char c : item) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// Null when no store is loaded or the store has no account of that name.
const nsc::Account* accountNamed(const Model& m, const std::string& name) {
  return m.store ? m.store->FindAccount(name) : nullptr;
}

// Null for a null account or one without claims; otherwise it points into the account, so it lives
// only as long as the account does.
const jwt::AccountClaims* claimsOf(const nsc::Account* acct) {
  return acct && acct->Claims ? &*acct->Claims : nullptr;
}

// The operator's record with a change to its signing keys, as a plan.
term::Cmd editOperatorKeys(Model& m, const std::function<void(nsc::StringList&)>& change) {
  // Without a loaded operator no plan is made. The spec is read from the operator's claims,
  // copied, the copy's signing keys changed, and the plan built from the loaded spec and the
  // changed copy.
  if (!m.store || !m.store->Op) return nullptr;
  const nsc::Operator& op = *m.store->Op;
  const nsc::OperatorSpec loaded =
      nsc::OperatorSpecFrom(op.Name, op.Claims ? &*op.Claims : nullptr, "");
  nsc::OperatorSpec edited = loaded;
  change(edited.SigningKeys);
  return m.runPlan(nsc::EditOperator(loaded, edited));
}

// The account's record with a change to its signing keys, as a plan.
term::Cmd editAccountKeys(Model& m, const std::string& account,
                          const std::function<void(nsc::StringList&)>& change,
                          const std::string& note) {
  // acct can be null here, for instance when the account is no longer in the store; claimsOf then
  // hands null on to AccountSpecFrom.
  const nsc::Account* acct = accountNamed(m, account);
  const nsc::AccountSpec loaded = nsc::AccountSpecFrom(account, claimsOf(acct));
  nsc::AccountSpec edited = loaded;
  change(edited.SigningKeys);
  nsc::Plan plan = nsc::EditAccount(loaded, edited);
  // The note is attached only when given: adding a key passes an empty one, removing a key passes
  // its warning.
  if (!note.empty()) plan.Notes.push_back(note);
  return m.runPlan(plan);
}

}  // namespace

std::string scopeSummary(const jwt::UserScope& scope) {
  const jwt::UserPermissionLimits& t = scope.Template;
  std::vector<std::string> items;
  if (std::string perms = permSummary(t.Perms); !perms.empty()) items.push_back(perms);
  if (t.Limits.Subs != -1 || t.Limits.Data != -1 || t.Limits.Payload != -1) {
    items.push_back("limits");
  }
  if (!t.Limits.Src.empty()) items.push_back("src " + base::Join(t.Limits.Src, ","));
  if (!t.Limits.Times.empty()) items.push_back("times");
  if (!t.AllowedConnectionTypes.empty()) items.push_back(lowerJoined(t.AllowedConnectionTypes));
  if (t.BearerToken) items.push_back("bearer");
  // Starts with "(" so the table dims it as a note.
  if (items.empty()) return "(empty template: no permissions at all)";
  return base::Join(items, ", ");
}

// KeyStored's three states become "yes", "no" or "?" for unknown.
std::string storedYN(const nsc::Store& store, const std::string& key) {
  const std::optional<bool> stored = store.KeyStored(key);
  return !stored ? "?" : *stored ? "yes" : "no";
}

// Both "no" and "?" get the warning style; only a key known to be stored is drawn plainly.
const term::Style* keyStyle(const nsc::Store& store, const std::string& key) {
  return storedYN(store, key) == "yes" ? nullptr : &palette().warnStyle;
}

// A row with no account opens the operator's table.
term::Cmd Model::showSigningKeys(const Node& row) {
  openTable(signingKeysTable(row.account()));
  return nullptr;
}

// A null acct selects the operator's table, any other the account's.
Table Model::signingKeysTable(const nsc::Account* acct) {
  Table t;
  if (acct) {
    t = accountTable(tableSigningKeys, *acct, store);
    // From here on acct is the table's own account, the one the key handler reads back through
    // tbl->acct.
    acct = t.acct;
  } else {
    t.kind = tableSigningKeys;
    t.store = store;
  }
  t.cols = {{"Public key", 56}, {"Role", 14}, {"Stored", 7}, {"Description", 0}, {"Template", 0}};
  t.empty = "no signing keys (a adds one)";
  if (acct) {
    t.title = "Signing keys of account " + acct->Name;
    t.desc =
        "Keys that may sign users of this account. A key with a role is scoped: every user it "
        "signs gets the template below, whatever its own JWT says.";
    t.help = {"a", "add", "enter/e", "edit the scope", "d", "remove", "esc", "back"};
    if (!acct->Claims) return t;
    for (const std::string& key : nsc::SigningKeyList(acct->Claims->SigningKeys)) {
      trow r;
      r.ref = key;
      r.style = keyStyle(*store, key);
      // Scoped gives a scope only for a key with a role; the others show the unscoped note.
      if (auto scope = nsc::Scoped(acct->Claims->SigningKeys, key)) {
        r.cells = {key, scope->Role, storedYN(*store, key), scope->Description,
                   scopeSummary(*scope)};
      } else {
        r.cells = {key, "", storedYN(*store, key), "",
                   "(not scoped: users keep their own permissions)"};
      }
      // The notes in parentheses stand apart from a template's own words.
      if (r.cells[4].starts_with("("))
        r.cellStyles = {nullptr, nullptr, nullptr, nullptr, &palette().dimStyle};
      t.rows.push_back(std::move(r));
    }
    return t;
  }
  const nsc::Operator* op = store ? store->Op.get() : nullptr;
  t.title = "Signing keys of operator " + (op ? op->Name : std::string());
  t.desc =
      "Keys that may sign accounts instead of the operator's identity key: the identity key can "
      "then stay offline.";
  t.help = {"a", "add", "d", "remove", "esc", "back"};
  if (!op || !op->Claims) return t;
  // Operator keys carry no role or template, so those cells stay blank.
  for (const std::string& key : op->Claims->SigningKeys) {
    trow r;
    r.ref = key;
    r.style = keyStyle(*store, key);
    r.cells = {key, "", storedYN(*store, key), "", ""};
    t.rows.push_back(std::move(r));
  }
  return t;
}

// tbl->acct being null marks the operator table. Adding needs no selection; editing and removing
// need a selected row whose ref is a key string.
term::Cmd Model::signingKeyKeys(const std::string& key) {
  if (!tbl) return nullptr;
  const nsc::Account* acct = tbl->acct;
  const std::string account = acct ? acct->Name : "";
  const trow* row = tbl->selected();
  const std::string* pub = row ? row->as<std::string>() : nullptr;
  if (key == "a") {
    if (acct) {
      return addKeyPicker("Add a signing key to account " + account, 'A',
                          [account](Model& m, const std::string& value) -> term::Cmd {
                            // "generate" goes to the scope editor rather than being added as a
                            // key.
                            if (value == "generate") {
                              return m.editSigningKey(account, "generate", std::nullopt);
                            }
                            // The lambda holds value by reference; editAccountKeys calls the
                            // change before it returns, while value still exists.
                            return editAccountKeys(
                                m, account, [&](nsc::StringList& keys) { keys.push_back(value); },
                                "");
                          });
    }
    // The operator signs only with operator keys: nsc refuses an account key.
    return addKeyPicker("Add an operator signing key", 'O', [](Model& m, const std::string& value) {
      return editOperatorKeys(m, [&](nsc::StringList& keys) { keys.push_back(value); });
    });
  }
  if (!pub) return nullptr;
  if (key == "e" || key == "enter") {
    // Scopes exist only for account keys, so enter and e do nothing on the operator table.
    if (!acct) return nullptr;
    std::optional<jwt::UserScope> scope;
    if (acct->Claims) scope = nsc::Scoped(acct->Claims->SigningKeys, *pub);
    return editSigningKey(account, *pub, scope);
  }
  if (key == "d" || key == "x" || key == "delete") {
    const std::string gone = *pub;
    // std::erase removes each entry equal to the key, so a key listed twice goes entirely.
    auto drop = [gone](nsc::StringList& keys) { std::erase(keys, gone); };
    if (acct) {
      return editAccountKeys(*this, account, drop,
                             "users already signed with this key stop validating: re-sign or "
                             "delete them, then push the account");
    }
    return editOperatorKeys(*this, drop);
  }
  return nullptr;
}

// The picker's "generate" goes straight to done; the other item opens a form that accepts only a
// key of the prefix's kind and passes the typed text to done. Prefix 'O' selects the operator
// wording, any other the account wording.
term::Cmd Model::addKeyPicker(const std::string& title, char prefix, PickFn done) {
  const bool op = prefix == 'O';
  std::vector<PickItem> items{
      {"» generate a new key pair (the private key goes into the keystore)", "generate"},
      {"» use an existing public key…", kTypeKeyValue},
  };
  PickFn pick = [done, prefix, op](Model& m, const std::string& value) -> term::Cmd {
    if (value == "generate") return done(m, value);
    // Cleared first because the form takes formVals.str as its starting text, so it would
    // otherwise show the last entry.
    m.formVals.str.clear();
    const std::string wrong =
        keyKindMessage(op ? "Operator public key" : "Account public key", prefix);
    // Taken exactly as typed: a stray space is a wrong key, not a trimmed one.
    Validator check = [prefix, wrong](const std::string& text) -> std::optional<std::string> {
      if (keyOfKind(text, prefix)) return std::nullopt;
      return wrong;
    };
    Form f = inputForm("Public key",
                       op ? "An operator public key (O…) whose private key signs on behalf of "
                            "this entity."
                          : "An account public key (A…) whose private key signs on behalf of "
                            "this entity.",
                       std::string(1, prefix) + "…", m.formVals.str, std::move(check));
    // done runs on the model the form hands back, reading the text the form left in formVals.str.
    return m.openForm(std::move(f), [done](Model& mm) { return done(mm, mm.formVals.str); });
  };
  openPicker(title, "", "generate", std::move(items), std::move(pick));
  return nullptr;
}

}  // namespace corvane::ui
