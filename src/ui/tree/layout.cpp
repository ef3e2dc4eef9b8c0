/*
 * Measures the main screen in terminal cells. packLine fills a header line, fitWidth pads or cuts
 * a text to an exact cell count, columnsFor sizes the tree columns, and mainHelp picks the help
 * lines for the width.
 */
#include "ui/tree/layout.h"

#include <algorithm>

#include "term/width.h"
#include "ui/styles/fit.h"

namespace corvane::ui {

std::string packLine(int width, const std::vector<std::string>& parts) {
  std::string line;
  int used = 0;
  for (const std::string& part : parts) {
    const int w = term::StringWidth(part);
    // Parts are never cut: the first part that would overflow drops itself and every part after
    // it.
    if (used + w > width) break;
    line += part;
    used += w;
  }
  return line;
}

std::string fitWidth(std::string_view text, int n) {
  if (n <= 0) return "";
  std::string out = fitCells(text, n);
  const int w = term::StringWidth(out);
  // fitCells may return fewer cells than n, for example when a wide character does not fit in the
  // last cell, so blanks make up the rest.
  if (w < n) out.append(static_cast<size_t>(n - w), ' ');
  return out;
}

Columns columnsFor(int width) {
  Columns c;
  // Width 100 gives key 14 and leaves 86 cells, so name is 26 and details 28. Width 80 leaves 66,
  // so name is max(14, 22) = 22 and details 12.
  c.key = width >= 120 ? 56 : 14;
  if (width - c.key >= 70) {
    c.name = 26;
    c.details = width - c.key - 58;
  } else {
    c.name = std::max(14, width - c.key - 44);
    c.details = width - c.name - c.key - 32;
  }
  return c;
}

std::vector<std::vector<std::string>> mainHelp(int width) {
  // At widths below 110, shorter help lines are used.
  if (width >= 110) {
    return {
        {"↑↓", "select", "→←", "expand/collapse", "enter", "details", "e", "edit", "a/A",
         "add user/account", "d", "delete", "n", "rename", "/", "filter", "J", "json"},
        {"x", "exports",      "i", "imports",  "M", "mappings", "R", "revocations",
         "s", "signing keys", "C", "callout",  "K", "keys",     "c", "creds",
         "v", "revoke",       "g", "generate", "S", "select"},
        {"p/P", "push/pull", "V", "validate", "X", "expirations", "O", "operator", "m", "mouse",
         "h", "all keys", "r", "reload", "?", "help", "q", "quit"},
    };
  }
  return {
      {"↑↓", "select", "→←", "expand", "enter", "details", "e", "edit", "a/A", "add", "d", "delete",
       "n", "rename", "/", "filter"},
      {"x/i/M/R", "exports/imports/maps/revocations", "c", "creds", "p/P", "push/pull"},
      {"h", "all keys", "?", "help", "q", "quit"},
  };
}

}  // namespace corvane::ui
