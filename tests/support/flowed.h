#pragma once
// A text as a reader takes it in: every run of blanks and line breaks made
// one space, so a message wrapped to any width reads as the message itself.

#include <string>

namespace corvane::testing {

inline std::string Flowed(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\n';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  return out;
}

}  // namespace corvane::testing
