#pragma once
// Picker labels laid out in columns, measured in terminal cells as the tables
// are, so that non-ASCII and wide names line up.

#include <string>

namespace corvane::ui {

/// The text followed by blanks up to n cells; a wider text is left whole.
std::string padRight(const std::string& text, size_t n);

}  // namespace corvane::ui
