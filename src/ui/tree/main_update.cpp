// The main screen's input: moving through the tree, expanding and collapsing
// accounts, the filter line, the mouse, and handing the row under the cursor
// to the actions. Also the rows' rebuild, which keeps the selection.
#include <algorithm>

#include "term/cmd.h"
#include "ui/app/model.h"
#include "ui/tree/layout.h"
#include "ui/tree/rows.h"

namespace corvane::ui {
namespace {

// Rows the cursor moves per wheel notch, before clampCursor pulls it back into range. For example,
// at cursor 1 a wheel-up gives -2, which is clamped to 0.
constexpr int kWheelRows = 3;

// Status text that toggleMouse sets when the mouse is turned on. It also says that shift must be
// held to select text while mouse reporting is on.
const char kMouseOnNotice[] =
    "Mouse on: click a row to select it, click it again to open it, wheel scrolls (hold shift "
    "to select text)";

}  // namespace

// The list gets the screen height left after the fixed lines. It gives up one row for each message
// line past the first, and never drops below kMainMinRows. For example, with height 40 and two
// message lines it is 40 - kMainFixedLines - 1.
int Model::listHeight() const {
  const int messages = static_cast<int>(messageLines().size());
  return std::max(kMainMinRows, height - kMainFixedLines - std::max(messages - 1, 0));
}

// Returns the empty node whenever the cursor is out of range, as it is when rows is empty, so
// callers test empty() rather than indexing.
Node Model::selected() const {
  if (cursor < 0 || cursor >= static_cast<int>(rows.size())) return Node{};
  return rows[cursor];
}

// The order matters. The cursor is clamped first (to n-1, then to 0, so an empty list leaves it at
// 0). Then offset is moved so the cursor lies inside the window of listHeight rows. Last, offset
// is kept non-negative. For example, with 50 rows, a window of 20, cursor 30 and offset 0, offset
// becomes 11.
void Model::clampCursor() {
  const int n = static_cast<int>(rows.size());
  if (cursor >= n) cursor = n - 1;
  if (cursor < 0) cursor = 0;
  if (offset > cursor) offset = cursor;
  if (cursor >= offset + listHeight()) offset = cursor - listHeight() + 1;
  if (offset < 0) offset = 0;
}

// Rebuilds the visible rows from the cached index, the expansion map and the filter. It then puts
// the cursor back on the row selected before, or on row 0 when that row is gone, since both
// lookups return 0 on a miss.
void Model::rebuildRows() {
  // The rows point into the store the cache holds, so the key is read before
  // the cache lets that store go.
  const Node sel = selected();
  const std::string key = sel.empty() ? std::string() : selectionKey(sel);
  // The store the old index was built for. It is compared after the refresh to tell whether node
  // addresses from before still point into the same store.
  const nsc::Store* before = treeCache.index().store();
  // rows is emptied before the refresh because its nodes point into the store the cache may
  // release.
  rows.clear();
  treeCache.refresh(store, now);
  // Without an operator there are no rows, and the cursor resets to 0.
  if (!store || !store->Op) {
    cursor = 0;
    return;
  }
  const RowIndex& index = treeCache.index();
  rows = buildRows(index, expanded, filterQuery(filter.Value()));
  // In the same store with no key shared, the selected entity is found by
  // its address: comparing keys reads every listed entity, which on a large
  // store costs most of a keystroke.
  const bool sameEntities = !sel.empty() && index.store() == before && index.uniqueKeys();
  // findRow matches the old node by its pointers, and findSelection by the pub plus name text.
  // Either one falls back to row 0, which clampCursor then keeps inside the window.
  cursor = sameEntities ? findRow(rows, sel) : findSelection(rows, key);
  clampCursor();
}

// True when at least one account is marked open. Entries set to false count as closed.
bool Model::anyExpanded() const {
  return std::any_of(expanded.begin(), expanded.end(), [](const auto& e) { return e.second; });
}

// Marks every account of the current operator open or closed, and does nothing without an
// operator. Entries for names no longer in the store are left as they are.
void Model::expandAll(bool on) {
  if (!store || !store->Op) return;
  for (const nsc::Account& acct : store->Op->Accounts) expanded[acct.Name] = on;
}

// Refreshes the cache first so the counts match the current store and the current time.
ExpiryCounts Model::expiryCounts() {
  treeCache.refresh(store, now);
  return treeCache.expiries();
}

// Flips the flag and returns the terminal command for the new state, with a status line that tells
// the user about it.
term::Cmd Model::toggleMouse() {
  const bool wasOn = mouse;
  mouse = !mouse;
  if (wasOn) {
    setStatus("Mouse off");
    return term::DisableMouse();
  }
  setStatus(kMouseOnNotice);
  return term::EnableMouseCellMotion();
}

// Reuses tbl->within only when the last table is an expirations report with a window. Otherwise it
// uses the default window "1M".
term::Cmd Model::expirations() {
  // The window of the report shown last, unless another table came since.
  const bool again = tbl && tbl->kind == tableExpirations && !tbl->within.empty();
  return runExpirations(again ? tbl->within : "1M");
}

term::Cmd Model::updateEmpty(const term::KeyMsg& k) {
  const std::string& key = k.key;
  if (key == "?" || key == "f1") {
    openHelp();
  } else if (key == "enter" || key == "O" || key == "I" || key == "N") {
    if (store) return switchOperator();
  } else if (key == "r") {
    return busyReload();
  } else if (key == "q" || key == "esc") {
    quitting = true;
    return term::Quit();
  }
  return nullptr;
}

// A left press maps the screen row to a list row through offset and tableTop. For example, with
// tableTop 6, offset 10 and a click at y 8, the row is 12. Clicks above the table, past the last
// row or below the window do nothing.
term::Cmd Model::mouseMain(const term::MouseMsg& m) {
  if (m.action == term::MouseAction::kPress && m.button == term::MouseButton::kWheelUp) {
    cursor -= kWheelRows;
  } else if (m.action == term::MouseAction::kPress && m.button == term::MouseButton::kWheelDown) {
    cursor += kWheelRows;
  } else if (m.action == term::MouseAction::kPress && m.button == term::MouseButton::kLeft) {
    const int row = offset + m.y - tableTop;
    if (m.y < tableTop || row < 0 || row >= static_cast<int>(rows.size()) ||
        row >= offset + listHeight()) {
      return nullptr;
    }
    // A second click on the selected row is replayed through updateMain as an enter key, which
    // opens its details.
    if (row == cursor) return updateMain(term::KeyMsg{"enter", "", false, false});
    cursor = row;
  }
  clampCursor();
  return nullptr;
}

term::Cmd Model::updateMain(const term::Msg& msg) {
  // Mouse events are handled only while an operator is loaded. Otherwise they go on like any other
  // message.
  if (const term::MouseMsg* m = term::AsMouse(msg); m != nullptr && store && store->Op) {
    return mouseMain(*m);
  }
  const term::KeyMsg* k = term::AsKey(msg);
  if (k == nullptr) return nullptr;
  const std::string& key = k->key;

  // While the filter line has focus it takes the keys. Vertical movement leaves the line and still
  // moves the cursor, esc clears the filter, and enter keeps it and leaves. Any other key edits
  // the text, and the rows are rebuilt only when the text changed.
  if (filterOn) {
    if (key == "up" || key == "down" || key == "pgup" || key == "pgdown") {
      filterOn = false;  // and the key moves the cursor below
    } else if (key == "esc") {
      filter.Set("");
      filterOn = false;
      rebuildRows();
      return nullptr;
    } else if (key == "enter") {
      filterOn = false;
      return nullptr;
    } else {
      if (filter.Update(*k)) rebuildRows();
      return nullptr;
    }
  }
  // Without an operator, only the keys of the empty screen apply.
  if (!store || !store->Op) return updateEmpty(*k);

  // row and acct are read before any key moves the cursor. acct is the account itself or a user's
  // parent, and null on the operator row.
  const Node row = selected();
  const nsc::Account* acct = row.account();
  if (key == "up" || key == "k") {
    --cursor;
  } else if (key == "down" || key == "j") {
    ++cursor;
  } else if (key == "pgup") {
    cursor -= listHeight();
  } else if (key == "pgdown") {
    cursor += listHeight();
  } else if (key == "home") {
    cursor = 0;
  } else if (key == "end") {
    cursor = static_cast<int>(rows.size()) - 1;
  } else if (key == "right" || key == "l") {
    if (row.kind == nsc::KindOperator) {
      expandAll(true);
    } else if (row.kind == nsc::KindAccount) {
      expanded[row.acct->Name] = true;
    }
    rebuildRows();
  } else if (key == "left") {
    if (row.kind == nsc::KindOperator) {
      expandAll(false);
      rebuildRows();
    } else if (acct != nullptr) {
      expanded[acct->Name] = false;
      rebuildRows();
      for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].acct == acct) cursor = static_cast<int>(i);
      }
    }
  } else if (key == " " || key == "*") {
    if (key == " " && acct != nullptr) {
      expanded[acct->Name] = !expanded[acct->Name];
    } else {
      expandAll(!anyExpanded());
    }
    rebuildRows();
  } else if (key == "/") {
    filterOn = true;
    filter.Focus();
  } else if (key == "enter") {
    showDetails(row, screenMain);
  } else if (key == "J") {
    showJSON(row);
  } else if (key == "e") {
    return editEntity(row);
  } else if (key == "d" || key == "delete") {
    return deleteEntity(row);
  } else if (key == "n") {
    return renameEntity(row);
  } else if (key == "a") {
    return row.kind == nsc::KindOperator ? addAccount() : addUser(acct);
  } else if (key == "A") {
    return addAccount();
  } else if (key == "c") {
    return credentials(row);
  } else if (key == "v") {
    return revoke(row);
  } else if (key == "g") {
    return generate(row);
  } else if (key == "p") {
    return push(row);
  } else if (key == "P") {
    return pull(row);
  } else if (key == "S") {
    return selectEntity(row);
  } else if (key == "O") {
    return switchOperator();
  } else if (key == "I") {
    return importExport(row);
  } else if (key == "x") {
    return showExports(acct);
  } else if (key == "i") {
    return showImports(acct);
  } else if (key == "M") {
    return showMappings(acct);
  } else if (key == "R") {
    return showRevocations(acct);
  } else if (key == "C") {
    return editAuthCallout(acct);
  } else if (key == "T") {
    return showTiers(acct);
  } else if (key == "s") {
    return showSigningKeys(row);
  } else if (key == "K") {
    return showKeys();
  } else if (key == "V") {
    return validate();
  } else if (key == "X") {
    return expirations();
  } else if (key == "r") {
    return busyReload();
  } else if (key == "m") {
    return toggleMouse();
  } else if (key == "h") {
    openKeys();
  } else if (key == "?" || key == "f1") {
    openHelp();
  } else if (key == "q" || key == "esc") {
    // While a filter is set, q and esc clear it instead of quitting.
    if (filter.Empty()) {
      quitting = true;
      return term::Quit();
    }
    filter.Set("");
    rebuildRows();
  }
  // Every branch that moves the cursor or rebuilds the rows ends here, so cursor and offset stay
  // in range.
  clampCursor();
  return nullptr;
}

}  // namespace corvane::ui
