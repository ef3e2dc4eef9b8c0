// A stand-in for the main screen until the tree lands: the loading screen,
// the screen of a store without an operator, and a plain list of the
// operator, accounts and users with the keys that reach the other screens.
// The tree (rows, filter, expansion, mouse, layout) replaces this file whole.
#include <algorithm>

#include "term/cmd.h"
#include "ui/app/model.h"
#include "ui/styles/fit.h"
#include "ui/styles/palette.h"

namespace corvane::ui {

// List rows are the screen height minus 13 fixed lines, never fewer than 3.
int Model::listHeight() const {
  return std::max(3, height - 13);
}

// Returns the empty node when the cursor lies outside rows.
Node Model::selected() const {
  if (cursor < 0 || cursor >= static_cast<int>(rows.size())) return Node{};
  return rows[cursor];
}

// The cursor is put into [0, n-1] first, giving 0 on an empty list. Then offset is shifted so the
// cursor is in view, and last it is kept non-negative.
void Model::clampCursor() {
  const int n = static_cast<int>(rows.size());
  if (cursor >= n) cursor = n - 1;
  if (cursor < 0) cursor = 0;
  if (offset > cursor) offset = cursor;
  if (cursor >= offset + listHeight()) offset = cursor - listHeight() + 1;
  if (offset < 0) offset = 0;
}

// Lists the operator, every account and every user in store order, with no expansion and no
// filter. It then finds the row selected before by its pub plus name.
void Model::rebuildRows() {
  const Node sel = selected();
  // The key is built before rows is cleared, because the old nodes point into the store.
  const std::string key = sel.empty() ? "" : sel.pub() + sel.name();
  rows.clear();
  if (!store || !store->Op) {
    cursor = 0;
    return;
  }
  const nsc::Operator& op = *store->Op;
  rows.push_back(Node{nsc::KindOperator, &op, nullptr, nullptr});
  for (const nsc::Account& a : op.Accounts) {
    rows.push_back(Node{nsc::KindAccount, nullptr, &a, nullptr});
    for (const nsc::User& u : a.Users) rows.push_back(Node{nsc::KindUser, nullptr, nullptr, &u});
  }
  // Row 0 is the default when the key is not found. When several rows share the key, the last
  // match wins.
  cursor = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].pub() + rows[i].name() == key) cursor = static_cast<int>(i);
  }
  clampCursor();
}

std::string Model::mainView() {
  const Palette& p = palette();
  if (!store) return titleBar(width, "corvane") + "\n\n  Loading the nsc environment…\n";
  if (!store->Op) {
    std::string out = titleBar(width, "corvane — no operator") + "\n\n";
    out += " " + p.labelStyle.Render("Store:") + " " + store->Env.StoreDir + "\n";
    if (store->Operators.empty()) {
      out += " The store has no operators yet.\n\n " +
             helpLine({"enter/O", "initialize an environment or add an operator", "?", "help", "q",
                       "quit"});
    } else {
      std::string names;
      for (const std::string& n : store->Operators) names += (names.empty() ? "" : ", ") + n;
      out += " Operators: " + names + " — none is selected.\n\n " +
             helpLine({"enter/O", "select an operator", "?", "help", "q", "quit"});
    }
    // The error is fitted onto one line under the key help.
    if (!errMsg.empty()) out += "\n\n" + p.errStyle.Render(" " + fit(errMsg, width - 2));
    return out;
  }
  std::string out =
      titleBar(width, "NATS security settings for operator " + store->Op->Name) + "\n";
  // The table starts right under the one-line title, and mouse positions are measured from here.
  tableTop = 1;
  const int h = listHeight();
  int drawn = 0;
  for (int i = offset; i < static_cast<int>(rows.size()) && drawn < h; ++i, ++drawn) {
    const Node& n = rows[i];
    const std::string indent = n.kind == nsc::KindOperator  ? ""
                               : n.kind == nsc::KindAccount ? "  "
                                                            : "      ";
    // Names are padded to 40 cells and indented by depth: none for the operator, two spaces for an
    // account, six for a user.
    const std::string line = " " + fit(indent + n.name(), 40) + " " + nsc::KindString(n.kind);
    out += (i == cursor ? p.selectedStyle.Render(line) : line) + "\n";
  }
  for (; drawn < h; ++drawn) out += "\n";
  // Only one of these lines shows: an error takes the place of the status.
  if (!errMsg.empty()) {
    out += p.errStyle.Render(" " + fit(errMsg, width - 2));
  } else if (!status.empty()) {
    out += p.okStyle.Render(" " + fit(status, width - 2));
  }
  out += "\n " + helpLine({"↑↓", "select", "enter", "details", "e", "edit", "r", "reload", "h",
                           "all keys", "?", "help", "q", "quit"});
  return clamp(width, out);
}

term::Cmd Model::updateMain(const term::Msg& msg) {
  const term::KeyMsg* k = term::AsKey(msg);
  if (k == nullptr) return nullptr;
  const std::string& key = k->key;
  // Without an operator, only help, reload, quit and the operator choice work. The operator choice
  // also needs a loaded store.
  if (!store || !store->Op) {
    if (key == "?" || key == "f1") openHelp();
    if (key == "r") return busyReload();
    if (key == "q" || key == "esc") {
      quitting = true;
      return term::Quit();
    }
    if (store && (key == "enter" || key == "O" || key == "I" || key == "N")) {
      return switchOperator();
    }
    return nullptr;
  }
  const Node row = selected();
  const nsc::Account* acct = row.account();
  // The movement keys change the cursor and go on to clampCursor. The action keys return their
  // command at once, before any clamp.
  if (key == "up" || key == "k") --cursor;
  if (key == "down" || key == "j") ++cursor;
  if (key == "pgup") cursor -= listHeight();
  if (key == "pgdown") cursor += listHeight();
  if (key == "home") cursor = 0;
  if (key == "end") cursor = static_cast<int>(rows.size()) - 1;
  if (key == "enter") return showDetails(row, screenMain);
  if (key == "J") return showJSON(row);
  if (key == "e") return editEntity(row);
  if (key == "d" || key == "delete") return deleteEntity(row);
  if (key == "n") return renameEntity(row);
  if (key == "a") return row.kind == nsc::KindOperator ? addAccount() : addUser(acct);
  if (key == "A") return addAccount();
  if (key == "c") return credentials(row);
  if (key == "v") return revoke(row);
  if (key == "g") return generate(row);
  if (key == "p") return push(row);
  if (key == "P") return pull(row);
  if (key == "S") return selectEntity(row);
  if (key == "O") return switchOperator();
  if (key == "I") return importExport(row);
  if (key == "x") return showExports(acct);
  if (key == "i") return showImports(acct);
  if (key == "M") return showMappings(acct);
  if (key == "R") return showRevocations(acct);
  if (key == "C") return editAuthCallout(acct);
  if (key == "T") return showTiers(acct);
  if (key == "s") return showSigningKeys(row);
  if (key == "K") return showKeys();
  // V shows the text that nsc validate -A prints; X lists expirations within a 1M window.
  if (key == "V") return runText("Validation (nsc validate -A)", {"validate", "-A"});
  if (key == "X") return runExpirations("1M");
  if (key == "r") return busyReload();
  if (key == "h") openKeys();
  if (key == "?" || key == "f1") openHelp();
  // q and esc always quit here, since this screen has no filter to clear.
  if (key == "q" || key == "esc") {
    quitting = true;
    return term::Quit();
  }
  clampCursor();
  return nullptr;
}

}  // namespace corvane::ui
