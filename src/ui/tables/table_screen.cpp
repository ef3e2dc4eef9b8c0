// The table screen on the Model: opening a table, its keys and mouse, its
// frame with the message line, and rebuilding it after the store reloads.
#include <algorithm>

#include "term/cmd.h"
#include "ui/app/model.h"
#include "ui/styles/fit.h"
#include "ui/tables/table.h"
#include "ui/tree/layout.h"

namespace corvane::ui {
namespace {

constexpr int kWheelRows = 3;

}  // namespace

// A table of the same kind, reopened while the table screen shows, keeps the old cursor and
// window. Because setSize already ran, clamp measures them against the new rows.
void Model::openTable(Table t) {
  t.setSize(width, height);
  if (tbl && tbl->kind == t.kind && scr == screenTable) {
    t.cursor = tbl->cursor;
    t.offset = tbl->offset;
    t.clamp();
  }
  tbl = std::make_shared<Table>(std::move(t));
  scr = screenTable;
}

void Model::refreshTable() {
  if (!tbl) return;
  if (tbl->kind == ui::tableKeys) {
    // The store's keys table is shared, not rebuilt for each showing.
    std::shared_ptr<Table> fresh = sharedKeysTable();
    if (fresh != tbl) {
      fresh->cursor = tbl->cursor;
      fresh->offset = tbl->offset;
    }
    fresh->setSize(width, height);
    tbl = std::move(fresh);
    return;
  }
  const nsc::Account* acct = nullptr;
  if (tbl->acct != nullptr) {
    // The account is looked up again by name in the current store. Without an operator, or once
    // the account is gone, the screen falls back to main and keeps the old table.
    acct = store && store->Op ? store->FindAccount(tbl->acct->Name) : nullptr;
    if (acct == nullptr) {
      scr = screenMain;
      return;
    }
  }
  // When the rebuild yields nothing (as for the expirations report), the old table stays as it
  // was.
  std::optional<Table> fresh = rebuildTable(acct);
  if (!fresh) return;
  fresh->setSize(width, height);
  fresh->cursor = tbl->cursor;
  fresh->offset = tbl->offset;
  fresh->clamp();
  tbl = std::make_shared<Table>(std::move(*fresh));
}

// The signing keys table takes the pointer as it is, so a null acct reaches it. The tiers table
// needs an account and yields nothing without one.
std::optional<Table> Model::rebuildTable(const nsc::Account* acct) {
  switch (tbl->kind) {
    case tableExports:
      return exportsTable(*acct);
    case tableImports:
      return importsTable(*acct);
    case tableMappings:
      return mappingsTable(*acct);
    case tableRevocations:
      return revocationsTable(*acct);
    case tableSigningKeys:
      return signingKeysTable(acct);
    case ui::tableKeys:
      return keysTable();
    case tableTiers:
      if (acct) return tiersTable(*acct);
      return std::nullopt;
    default:
      return std::nullopt;  // the expirations report stays as it was
  }
}

// Keys that updateTable does not handle itself go to the handler of the current table's kind. An
// unknown kind returns no command.
term::Cmd Model::tableKeys(const std::string& key) {
  switch (tbl->kind) {
    case tableExports:
      return exportKeys(key);
    case tableImports:
      return importKeys(key);
    case tableMappings:
      return mappingKeys(key);
    case tableRevocations:
      return revocationKeys(key);
    case tableSigningKeys:
      return signingKeyKeys(key);
    case ui::tableKeys:
      return keysKeys(key);
    case tableExpirations:
      return expirationKeys(key);
    case tableTiers:
      return tierKeys(key);
    default:
      return nullptr;
  }
}

term::Cmd Model::showAccountTable(const nsc::Account* acct, const std::string& pickTitle,
                                  Table (Model::*build)(const nsc::Account&) const) {
  if (acct == nullptr) {
    // Without an account, the user picks one first, and the table is built and opened in the
    // picker's callback.
    return pickAccount(pickTitle, [build](Model& m, const nsc::Account& chosen) {
      m.openTable((m.*build)(chosen));
      return term::Cmd{};
    });
  }
  openTable((this->*build)(*acct));
  return nullptr;
}

void Model::resizeTable() {
  if (tbl) tbl->setSize(width, height);
}

std::string Model::tableView() {
  if (!tbl) return mainView();
  std::string out = tbl->View();
  const std::vector<std::string> message = messageLines();
  // When there is no message, a blank line still ends the view.
  if (message.empty()) return out + "\n";
  for (const std::string& line : message) out += "\n" + line;
  return out;
}

term::Cmd Model::updateTable(const term::Msg& msg) {
  if (!tbl) {
    scr = screenMain;
    return nullptr;
  }
  Table& t = *tbl;
  if (const term::MouseMsg* m = term::AsMouse(msg)) {
    if (m->action == term::MouseAction::kPress && m->button == term::MouseButton::kWheelUp) {
      // The wheel moves the cursor by three rows, possibly out of range; the clamp below pulls it
      // back.
      t.cursor -= kWheelRows;
    } else if (m->action == term::MouseAction::kPress &&
               m->button == term::MouseButton::kWheelDown) {
      t.cursor += kWheelRows;
    } else if (m->action == term::MouseAction::kPress && m->button == term::MouseButton::kLeft) {
      const int row = t.offset + m->y - t.firstRowLine();
      if (m->y < t.firstRowLine() || row >= t.rowCount() || row >= t.offset + t.listHeight()) {
        return nullptr;
      }
      // A click on the row already under the cursor acts as enter.
      if (row == t.cursor) return tableKeys("enter");
      t.cursor = row;
    }
    t.clamp();
    return nullptr;
  }
  const term::KeyMsg* k = term::AsKey(msg);
  if (k == nullptr) return nullptr;
  const std::string& key = k->key;
  // On an empty table this is -1; clamp then turns the cursor to 0.
  const int last = t.rowCount() - 1;
  if (key == "?" || key == "f1") {
    openHelp();
  } else if (key == "j" || key == "down") {
    ++t.cursor;
  } else if (key == "k" || key == "up") {
    --t.cursor;
  } else if (key == "g" || key == "home") {
    t.cursor = 0;
  } else if (key == "G" || key == "end") {
    t.cursor = last;
  } else if (key == "pgup") {
    t.cursor -= t.listHeight();
  } else if (key == "pgdown") {
    t.cursor += t.listHeight();
  } else if (key == "q" || key == "esc") {
    scr = screenMain;
    return nullptr;
  } else if (key == "r") {
    return busyReload();
  } else {
    return tableKeys(key);
  }
  // The movement keys change the cursor freely, and this clamp keeps it inside the rows and the
  // window.
  t.clamp();
  return nullptr;
}

}  // namespace corvane::ui
