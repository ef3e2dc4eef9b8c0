/*
 * Draws one table screen and keeps its cursor inside the rows it shows. The Model sets the size,
 * which clamps; View then lays out the title, a wrapped description, a header from columnWidths
 * and a window of rows that starts at offset and is listHeight long. Rows come either from the
 * rows vector or from a RowSource that makes each one anew, so selected keeps its last made row in
 * made_. Every cell passes through Printable and fitWidth, so each drawn line fills exactly the
 * terminal width.
 */
#include "ui/tables/table.h"

#include <algorithm>

#include "base/printable.h"
#include "term/width.h"
#include "ui/styles/fit.h"
#include "ui/styles/palette.h"
#include "ui/tree/layout.h"

namespace corvane::ui {
namespace {

// A path keeps its end: cut at the front behind "…", then padded to n cells.
std::string fitPath(const std::string& text, int n) {
  // When the path is too wide, the front is cut so that the end shows. For example, a path 20
  // cells wide in 10 cells skips 11 cells and keeps the last 9 behind "…".
  const int w = term::StringWidth(text);
  if (w <= n || n <= 1) return fitWidth(text, n);
  return fitWidth("…" + term::Skip(text, w - (n - 1)), n);
}

// Cells come from the store: control characters are shown, never sent.
std::string fitCell(const std::string& text, int n) {
  const std::string shown = base::Printable(text);
  // Only texts that start with "/" or "~" are treated as paths and keep their ends; other texts
  // are cut at the end.
  if (!shown.empty() && (shown[0] == '/' || shown[0] == '~')) return fitPath(shown, n);
  return fitWidth(shown, n);
}

}  // namespace

std::vector<int> columnWidths(const std::vector<tcol>& cols, int width) {
  int fixed = 0;
  int flexible = 0;
  for (const tcol& c : cols) {
    if (c.w > 0) {
      fixed += c.w + 1;
    } else {
      ++flexible;
    }
  }
  // Each fixed column also takes its separating blank. For example, the tiers columns add up to 94
  // cells plus 8 blanks, which makes 102; at width 120 the one flexible column gets
  // max((120-102-1)/1-1, 8) = 16. Each flexible column gets at least 8 cells, even when the line
  // then overflows.
  const int share = flexible > 0 ? std::max((width - fixed - 1) / flexible - 1, 8) : 0;
  std::vector<int> widths;
  for (const tcol& c : cols) widths.push_back(c.w > 0 ? c.w : share);
  return widths;
}

void Table::setSize(int w, int h) {
  width = w;
  height = h;
  // Clamping here matters because a smaller height shrinks listHeight, which can leave the cursor
  // below the window.
  clamp();
}

std::vector<std::string> Table::descLines() const {
  return wrap(base::Printable(desc), width - 2, kDescLines);
}

int Table::firstRowLine() const {
  return 2 + static_cast<int>(descLines().size());
}

int Table::listHeight() const {
  return std::max(height - 2 - firstRowLine() - messageLines, kMinRows);
}

int Table::rowCount() const {
  return static_cast<int>(source ? source->size() : rows.size());
}

void Table::clamp() {
  const int n = rowCount();
  // When the table is empty, the cursor becomes 0.
  cursor = std::clamp(cursor, 0, std::max(n - 1, 0));
  if (offset > cursor) offset = cursor;
  // The window moves only as far as it must. For example, with a list height of 5, cursor 7 and
  // offset 0, the offset becomes 3, so rows 3–7 show.
  if (cursor >= offset + listHeight()) offset = cursor - listHeight() + 1;
  offset = std::max(offset, 0);
}

const trow* Table::selected() const {
  if (cursor < 0 || cursor >= rowCount()) return nullptr;
  if (!source) return &rows[cursor];
  // The row is kept in made_ so that the returned pointer stays valid after this call returns,
  // until the next call replaces it.
  made_ = source->at(static_cast<size_t>(cursor));
  return &*made_;
}

std::string Table::View() const {
  const Palette& p = palette();
  std::string out = titleBar(width, base::Printable(title)) + "\n";
  // The description says what the rows are: it is read whole, over a few lines.
  for (const std::string& line : descLines()) out += p.dimStyle.Render(" " + line) + "\n";

  const std::vector<int> widths = columnWidths(cols, width);
  std::string header = " ";
  for (size_t i = 0; i < cols.size(); ++i) header += fitWidth(cols[i].name, widths[i]) + " ";
  out += p.headingStyle.Render(fitWidth(header, width)) + "\n";

  const int h = listHeight();
  const int total = rowCount();
  int drawn = 0;
  trow made;
  for (int i = offset; i < total && drawn < h; ++i, ++drawn) {
    // A made row is copied into the local made, which keeps it alive for this pass of the loop.
    const trow& r = source ? (made = source->at(static_cast<size_t>(i))) : rows[i];
    const bool selectedRow = i == cursor;
    // Cells are drawn one by one in their style; the cursor row in its own.
    const auto styled = [&](const std::string& text, size_t c) {
      const term::Style* style = c < r.cellStyles.size() ? r.cellStyles[c] : nullptr;
      if (style == nullptr) style = r.style;
      // The cursor row's cells stay unstyled here because the whole line is rendered in
      // selectedStyle below.
      return selectedRow || style == nullptr ? text : style->Render(text);
    };
    // The leading blank uses the index cols.size(), so it takes the row's style unless cellStyles
    // is longer than the columns.
    std::string line = styled(" ", cols.size());
    for (size_t c = 0; c < cols.size(); ++c) {
      line += styled(fitCell(c < r.cells.size() ? r.cells[c] : "", widths[c]) + " ", c);
    }
    line = fitWidth(line, width);
    out += (selectedRow ? p.selectedStyle.Render(line) : line) + "\n";
  }
  if (total == 0) {
    // The empty text says why there are no rows: wrapped in the rows' place.
    for (const std::string& line : wrap(base::Printable(empty), width - 4, h)) {
      out += p.dimStyle.Render("   " + line) + "\n";
      ++drawn;
    }
  }
  for (; drawn < h; ++drawn) out += "\n";

  if (total > h) {
    // For example, offset 10, 17 rows shown and 40 in total give "(11–27 of 40)".
    out += p.dimStyle.Render(" (" + std::to_string(offset + 1) + "–" +
                             std::to_string(std::min(offset + h, total)) + " of " +
                             std::to_string(total) + ")");
  }
  out += "\n" + helpLineFit(help, width);
  return ui::clamp(width, out);
}

}  // namespace corvane::ui
