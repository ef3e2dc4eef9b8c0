#pragma once
// Picker labels laid out in columns the way printf's "%-20s" pads them.

#include <string>

namespace corvane::ui {

/// The text followed by blanks up to n bytes; a longer text is left whole.
std::string padRight(const std::string& text, size_t n);

}  // namespace corvane::ui
