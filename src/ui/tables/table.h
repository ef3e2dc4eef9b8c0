#pragma once
// The table screen's state: one kind of table (an account's exports, imports,
// mappings, revoked users, signing keys or tiers, the store's keys, the
// operator's signing keys, the expirations report), its columns and rows, the
// cursor and the window of rows shown. Each row holds a copy of its object,
// except in a table that makes its rows as they are drawn (the store's keys),
// whose rows point into the store; the table keeps the store its account or
// its rows live in: the Model rebuilds a shown table after a reload and drops
// one that no open screen returns to.

#include <any>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "nsc/store.h"
#include "term/style.h"

namespace corvane::ui {

/// The kinds of table, in the order of their values.
enum tableKind : int {
  tableExports = 0,
  tableImports = 1,
  tableMappings = 2,
  tableRevocations = 3,
  tableKeys = 4,
  tableExpirations = 5,
  tableSigningKeys = 6,
  tableTiers = 7,
};

/// A column: its header and its width in cells (0: it shares the width left over).
struct tcol {
  std::string name;
  int w = 0;
};

/// A row: one plain text per column (missing ones show empty), an optional
/// style of the palette for the whole row and for single cells (a cell's own
/// wins over the row's), and a copy of the object the row stands for, or a
/// pointer to it in a row made when drawn (its type depends on the kind;
/// empty for the expirations report).
struct trow {
  trow() = default;
  trow(std::vector<std::string> cells, const term::Style* style = nullptr, std::any ref = {})
      : cells(std::move(cells)), style(style), ref(std::move(ref)) {}

  std::vector<std::string> cells;
  const term::Style* style = nullptr;
  std::any ref;
  std::vector<const term::Style*> cellStyles;  // by column; missing or null: the row's

  /// The row's object as a T, held or pointed to; null when it holds something else.
  template <typename T>
  const T* as() const {
    if (const T* held = std::any_cast<T>(&ref)) return held;
    const T* const* pointed = std::any_cast<const T*>(&ref);
    return pointed != nullptr ? *pointed : nullptr;
  }
};

/// The rows of a table that makes them as they are drawn, from objects that
/// live elsewhere: a large table then costs a pointer per row, not a copy of
/// every text. A made row's ref points to its object, which must outlive the
/// source (the table keeps the store they live in).
class RowSource {
 public:
  virtual ~RowSource() = default;
  /// The number of rows.
  virtual size_t size() const = 0;
  /// Row i (below size()), made anew on each call.
  virtual trow at(size_t i) const = 0;
};

struct Table {
  static constexpr int kDescLines = 3;
  /// The rows shown whatever the message under the table takes.
  static constexpr int kMinRows = 3;

  tableKind kind = tableExports;
  std::string title;
  std::string desc;
  std::vector<tcol> cols;
  std::vector<trow> rows;  // the rows, unless source makes them
  /// Makes the rows as they are drawn; rows is then empty.
  std::shared_ptr<const RowSource> source;
  int cursor = 0;
  int offset = 0;
  int width = 80;
  int height = 24;
  std::vector<std::string> help;  // the kind's keys and what they do, in pairs
  /// The account the table belongs to, or null; it lives in store.
  const nsc::Account* acct = nullptr;
  /// Keeps acct alive while a dialog over the table outlasts a reload.
  std::shared_ptr<const nsc::Store> store;
  std::string within;    // the window of the expirations report
  std::string empty;     // shown when there are no rows
  int messageLines = 1;  // lines the screen's message line takes under the table

  /// Stores the terminal size in cells and lines, then clamps.
  void setSize(int width, int height);
  /// The description wrapped to the width: at most kDescLines lines.
  std::vector<std::string> descLines() const;
  /// Screen line of the first row: after the title, the description and the header.
  int firstRowLine() const;
  /// Rows shown: the larger of height - 4 - the description's lines - the
  /// message's lines and 3.
  int listHeight() const;
  /// The number of rows, held or made.
  int rowCount() const;
  /// Pulls the cursor into the rows, then moves the offset just far enough to show it.
  void clamp();
  /// The row under the cursor, or null when there is none. A made row is
  /// kept until the next call.
  const trow* selected() const;
  /// The object of the row under the cursor as a T; null without a row or
  /// when the row holds something else. A made row's object outlives the row.
  template <typename T>
  const T* selectedAs() const {
    const trow* row = selected();
    return row != nullptr ? row->as<T>() : nullptr;
  }
  /// The table screen above its message lines: list height + 4 lines + the
  /// description's, each cut to the width in cells.
  std::string View() const;

 private:
  mutable std::optional<trow> made_;  // the made row selected returned last
};

/// The widths in cells of the columns for a terminal width: fixed
/// columns keep theirs, flexible ones share what is left, at least 8 each.
std::vector<int> columnWidths(const std::vector<tcol>& cols, int width);

/// The keys table of store: every key nsc listed, sorted by kind (curve keys
/// last), name and key. Its rows are made as they are drawn and point into
/// the store. Reads nothing but the store, so any thread may build it.
Table KeysTableOf(const std::shared_ptr<const nsc::Store>& store);

/// The keys table of one store, built once by whoever asks first (a worker
/// after the load, or "K" before the worker got to it); whoever asks while it
/// is being built waits for it. Safe from several threads at once.
class KeysTableBuild {
 public:
  explicit KeysTableBuild(std::shared_ptr<const nsc::Store> store) : store_(std::move(store)) {}
  /// The table, built by this call unless it is built or being built.
  std::shared_ptr<Table> Get();
  const nsc::Store* store() const { return store_.get(); }

 private:
  std::shared_ptr<const nsc::Store> store_;
  std::once_flag once_;
  std::shared_ptr<Table> table_;
};

}  // namespace corvane::ui
