// The key map: every key of the main screen, the editors and the other
// screens, in one column on narrow terminals and two from 98 cells.
#include <string>
#include <vector>

#include "ui/app/model.h"
#include "ui/styles/fit.h"
#include "ui/styles/palette.h"

namespace corvane::ui {

namespace {

// One row of the key map: a key text and a short description, both pointing to string literals.
struct KeyRow {
  const char* key;
  const char* desc;
};

// A titled group, printed as a heading followed by its rows.
struct KeySection {
  const char* title;
  std::vector<KeyRow> rows;
};

const std::vector<KeySection>& keySections() {
  // Built once, on the first call. Sections and rows print in this order, and rows fill each
  // column top to bottom before the next one.
  static const std::vector<KeySection> sections = {
      {"Main screen",
       {{"↑/↓ j/k", "move"},
        {"pgup/pgdn", "page"},
        {"home/end", "first / last"},
        {"→/← space *", "expand / collapse"},
        {"/", "filter (arrows edit it)"},
        {"enter", "details"},
        {"e", "edit"},
        {"a / A", "add user / account"},
        {"d / del", "delete (also an operator)"},
        {"n", "rename account or user"},
        {"x / i", "exports / imports"},
        {"M / R", "mappings / revocations"},
        {"s", "signing keys"},
        {"C", "auth callout"},
        {"T", "JetStream tiers"},
        {"K", "keys"},
        {"I", "import / export"},
        {"c", "credentials (user)"},
        {"v", "revoke user"},
        {"g", "generate config / activation"},
        {"p / P", "push / pull"},
        {"V / X", "validate / expirations"},
        {"S", "nsc select"},
        {"O", "switch operator"},
        {"J", "raw JSON"},
        {"m", "toggle mouse"},
        {"r", "reload"},
        {"h / ?", "keys / help"},
        {"ctrl+z", "suspend"},
        {"q / esc / ctrl+c", "quit"}}},
      {"Editors",
       {{"↑/↓ tab", "move"},
        {"enter", "edit text / toggle"},
        {"enter", "key fields: add / remove"},
        {"e", "key fields: type"},
        {"space", "toggle"},
        {"←/→", "choice"},
        {"ctrl+s / f10", "OK"},
        {"esc / q", "cancel"}}},
      {"Tables and other screens",
       {{"↑/↓", "move / scroll"},
        {"←/→", "scroll wide text"},
        {"enter", "details / confirm"},
        {"a e d", "add / edit / delete"},
        {"esc / q", "back"}}},
  };
  return sections;
}

std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

std::string keymapView(int width) {
  const Palette& p = palette();
  // Keys are fitted to 17 and descriptions to 28, so a two-column line is 1 + 2 × (1 + 17 + 1 +
  // 28) + 2 = 97 cells, which fits from 98.
  const size_t columns = width >= 98 ? 2 : 1;
  std::string out;
  bool first = true;
  for (const KeySection& section : keySections()) {
    // A blank line goes between sections, none before the first.
    if (!first) out += "\n";
    first = false;
    out += p.headingStyle.Render(section.title) + "\n";
    const size_t n = section.rows.size();
    // Rounds up: the 30 main-screen rows give 15 per column in two columns, and the 5 table rows
    // give 3 and 2.
    const size_t perColumn = (n + columns - 1) / columns;
    for (size_t i = 0; i < perColumn; ++i) {
      std::string line = " ";
      for (size_t c = 0; c < columns; ++c) {
        // Column-major order: with 5 rows and 3 per column, the third line holds row 2 and stops
        // at row 5, which does not exist.
        const size_t r = i + c * perColumn;
        if (r >= n) break;
        line += " " + p.helpKeyStyle.Render(fit(section.rows[r].key, 17)) + " " +
                fit(section.rows[r].desc, 28);
        // The gap goes only between columns, not after the last one.
        if (c + 1 < columns) line += "  ";
      }
      out += trimRight(line) + "\n";
    }
  }
  return out;
}

}  // namespace corvane::ui
