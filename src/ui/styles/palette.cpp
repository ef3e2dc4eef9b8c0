/*
 * Builds the shared text styles once from a default style and a few two-valued colours, and keeps
 * the key-list picker's help pairs. Both palette and keyListHelp hold a function-local static that
 * is built on the first call and returned by reference afterwards. The helpers in fit.cpp draw
 * title bars, help lines and message lines with these styles. Views read a style and never write
 * it.
 */
#include "ui/styles/palette.h"

namespace corvane::ui {

namespace {

const term::AdaptiveColor kAccent{"#005f87", "#5fd7ff"};
const term::AdaptiveColor kGrey{"#6c6c6c", "#8a8a8a"};
const term::AdaptiveColor kGreen{"#008700", "#5fd75f"};
const term::AdaptiveColor kRed{"#af0000", "#ff5f5f"};
const term::AdaptiveColor kOrange{"#af5f00", "#ffaf00"};
const term::AdaptiveColor kSelection{"#d7e4f2", "#3a3f5c"};

Palette build() {
  const term::Style s;
  Palette p;
  // titleBar gives this style the full width n but fits the title to n - 2 cells, leaving room for
  // this one-cell side padding.
  p.titleStyle = s.Bold()
                     .Foreground(term::AdaptiveColor{"#ffffff", "#ffffff"})
                     .Background(term::AdaptiveColor{"#005f87", "#1f3f5f"})
                     .Padding(0, 1);
  p.labelStyle = s.Foreground(kGrey);
  p.boldStyle = s.Bold();
  p.headingStyle = s.Foreground(kAccent).Bold().Underline();
  p.selectedStyle = s.Background(kSelection).Bold();
  p.badStyle = s.Foreground(kRed);
  p.dimStyle = s.Foreground(kGrey);
  p.warnStyle = s.Foreground(kOrange);
  p.errStyle = s.Foreground(kRed).Bold();
  p.okStyle = s.Foreground(kGreen).Bold();
  p.helpKeyStyle = s.Foreground(kAccent).Bold();
  p.helpStyle = s.Foreground(kGrey);
  p.accentStyle = s.Foreground(kAccent).Bold();
  p.buttonStyle = s.Foreground(kGrey).Padding(0, 2);
  p.buttonFocusStyle = s.Bold()
                           .Foreground(term::AdaptiveColor{"#ffffff", "#000000"})
                           .Background(kAccent)
                           .Padding(0, 2);
  return p;
}

}  // namespace

// Built on the first call and returned by reference, so every caller shares one palette.
const Palette& palette() {
  static const Palette p = build();
  return p;
}

// Key, description, key, description: helpLineFit treats the "esc" pair as a way out, so it stays
// in view at narrow widths.
const std::vector<std::string>& keyListHelp() {
  static const std::vector<std::string> help = {"type",  "filter",
                                                "↑/↓",   "move",
                                                "enter", "add / remove (✓ = in the list)",
                                                "esc",   "back to the editor"};
  return help;
}

}  // namespace corvane::ui
