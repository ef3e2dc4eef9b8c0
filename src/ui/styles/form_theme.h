#pragma once
// The look of the one-input form: the base theme with the focused field's
// title, description, markers and button in the palette's colours.

#include "term/style.h"

namespace corvane::ui {

struct FormTheme {
  term::Style border;          // the bar in front of the focused field
  term::Style title;           // the field's title
  term::Style description;     // the line under the title
  term::Style selector;        // the input's prompt marker
  term::Style selectedOption;  // the typed text
  term::Style placeholder;     // the placeholder while the input is empty
  term::Style error;           // the check's message
  term::Style focusedButton;   // a focused button
};

/// The form theme, built once.
const FormTheme& formTheme();

}  // namespace corvane::ui
