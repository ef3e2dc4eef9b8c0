#pragma once
// Small text helpers every layer needs: ASCII white-space trimming and joining.

#include <string>
#include <string_view>
#include <vector>

namespace corvane::base {

/// The text without leading and trailing ASCII white space (" \t\n\v\f\r").
inline std::string_view TrimSpace(std::string_view s) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  const size_t first = s.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

/// The items joined by the separator; empty items keep their place.
inline std::string Join(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += sep;
    out += items[i];
  }
  return out;
}

}  // namespace corvane::base
