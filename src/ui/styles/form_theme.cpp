/*
 * Builds the one-input form's styles once from a default style, using one accent colour and one
 * grey for the focused field's parts and numbered colours for the rest. formTheme hands out that
 * single built theme.
 */
#include "ui/styles/form_theme.h"

namespace corvane::ui {

namespace {

const term::AdaptiveColor kAccent{"#005f87", "#5fd7ff"};
const term::AdaptiveColor kGrey{"#6c6c6c", "#8a8a8a"};

FormTheme build() {
  const term::Style s;
  FormTheme t;
  t.border = s.Foreground("8");
  t.title = s.Foreground(kAccent).Bold();
  t.description = s.Foreground(kGrey);
  t.selector = s.Foreground(kAccent);
  t.selectedOption = s.Foreground(kAccent).Bold();
  t.placeholder = s.Foreground("8");
  t.error = s.Foreground("9");
  t.focusedButton = s.Foreground("0").Background(kAccent);
  return t;
}

}  // namespace

const FormTheme& formTheme() {
  // A function-local static is built on the first call, and the same object is returned on every
  // call after.
  static const FormTheme theme = build();
  return theme;
}

}  // namespace corvane::ui
