#pragma once
// Text from the store or from nsc is untrusted: a name, a tag or an error text
// may hold escape sequences or line breaks. Every such text passes through
// Printable where it enters a screen or standard error, so the terminal only
// ever sees it as characters, with its control characters made visible.

#include <algorithm>
#include <string>
#include <string_view>

#include "base/quote.h"

namespace corvane::base {
namespace printable_detail {

// Controls and the characters that break or reorder a line: the C1 controls,
// the line and paragraph separators, and the bidirectional embeddings,
// overrides and isolates.
inline bool hidden(char32_t r) {
  return (r >= 0x80 && r < 0xa0) || r == 0x2028 || r == 0x2029 || (r >= 0x202a && r <= 0x202e) ||
         (r >= 0x2066 && r <= 0x2069);
}

inline std::string visible(std::string_view text, bool keepLines) {
  // Most texts are printable ASCII and come back as they are, in one copy.
  if (std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; })) {
    return std::string(text);
  }
  std::string out;
  out.reserve(text.size());
  const std::string s(text);
  for (size_t i = 0; i < s.size();) {
    char32_t r = 0;
    const size_t n = quote_detail::decodeRune(s, i, r);
    if (n == 0) {  // not UTF-8: the byte as its value
      out += quote_detail::hex("\\x%02x", static_cast<unsigned char>(s[i]));
      ++i;
      continue;
    }
    i += n;
    if (keepLines && (r == '\n' || r == '\t')) {
      out += static_cast<char>(r);
    } else if (r == '\n') {
      out += "\\n";
    } else if (r == '\r') {
      out += "\\r";
    } else if (r == '\t') {
      out += "\\t";
    } else if (r < 0x20) {
      out += '^';
      out += static_cast<char>(r + 0x40);  // ESC as "^[", NUL as "^@"
    } else if (r == 0x7f) {
      out += "^?";
    } else if (hidden(r)) {
      out += quote_detail::hex("\\u%04x", static_cast<unsigned>(r));
    } else {
      out.append(s, i - n, n);
    }
  }
  return out;
}

}  // namespace printable_detail

/// The text as one line of printable characters: ESC and the other C0 controls
/// in caret notation ("^[", "^G"), DEL as "^?", newline, carriage return and
/// tab as "\n", "\r" and "\t", C1 controls, line separators and bidirectional
/// overrides as "\u009b", and a byte that is not UTF-8 as "\x9b".
inline std::string Printable(std::string_view text) {
  return printable_detail::visible(text, false);
}

/// Printable for a text of several lines (nsc's output): newlines and tabs are
/// kept for the caller to lay out, every other control is made visible.
inline std::string PrintableLines(std::string_view text) {
  return printable_detail::visible(text, true);
}

/// Printable of each item.
template <typename Items>
Items PrintableAll(Items items) {
  for (auto& item : items) item = Printable(item);
  return items;
}

}  // namespace corvane::base
