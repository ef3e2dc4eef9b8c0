#pragma once
// The subject check of the mapping editor.

#include <optional>
#include <string>

namespace corvane::ui {

/// "a subject is required" for a text that is blank, "no spaces in a
/// subject" for one holding a space or a tab; none otherwise.
std::optional<std::string> validSubject(const std::string& text);

}  // namespace corvane::ui
