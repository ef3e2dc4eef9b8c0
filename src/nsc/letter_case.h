#pragma once
// Letter case as nsc changes it: Go's strings.ToLower and strings.ToUpper,
// which nsc applies to tags, connection types and, to compare them, account
// names.

#include <string>
#include <string_view>

namespace corvane::nsc {

/// text with every character mapped as Go's unicode.ToLower maps it (simple
/// mappings: "Ä" to "ä", "ẞ" to "ß"); each byte that is not UTF-8 becomes
/// U+FFFD, as in Go.
std::string ToLower(std::string_view text);

/// ToLower's counterpart with Go's unicode.ToUpper.
std::string ToUpper(std::string_view text);

}  // namespace corvane::nsc
