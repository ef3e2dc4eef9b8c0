#pragma once
// The check every dialog applies to a new name (account, user, operator, the
// environment of nsc init, a nats CLI context).

#include <optional>
#include <string>

namespace corvane::ui {

/// Why the text cannot be a name nsc would take as exactly that one entity, or
/// none when it can: blank, "." or "..", inner blanks or slashes, control
/// characters, or a leading "-" (nsc would read it as a flag).
std::optional<std::string> validName(const std::string& text);

}  // namespace corvane::ui
