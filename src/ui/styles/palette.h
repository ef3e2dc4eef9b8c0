#pragma once
// The palette: the text styles every screen draws with. Built once on first
// use and only read afterwards; views copy a style before changing it.

#include <string>
#include <vector>

#include "term/style.h"

namespace corvane::ui {

struct Palette {
  term::Style titleStyle;        // title bars
  term::Style labelStyle;        // labels
  term::Style boldStyle;         // values
  term::Style headingStyle;      // section headings
  term::Style selectedStyle;     // the row under the cursor
  term::Style badStyle;          // expired, revoked or broken rows
  term::Style dimStyle;          // secondary text
  term::Style warnStyle;         // warnings and dangerous commands
  term::Style errStyle;          // the error line and failure marks
  term::Style okStyle;           // success marks
  term::Style helpKeyStyle;      // keys in help lines
  term::Style helpStyle;         // descriptions in help lines
  term::Style accentStyle;       // markers, numbers, command lines, typed text
  term::Style buttonStyle;       // a button without the focus
  term::Style buttonFocusStyle;  // a button with the focus
};

/// The palette; built on the first call (safe from any thread), never changed.
const Palette& palette();

/// The keys of the key-list picker and what they do, in pairs.
const std::vector<std::string>& keyListHelp();

}  // namespace corvane::ui
