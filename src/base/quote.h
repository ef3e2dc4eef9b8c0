#pragma once
// Go's %q quoting, so that error texts read exactly as Go tools (nsc, the
// NATS libraries) word them: a double-quoted text with Go's escapes.

#include <cstdio>
#include <string>

namespace corvane::base {
namespace quote_detail {

// The length of the valid UTF-8 sequence at s[i] and its code point; 0 when invalid.
inline size_t decodeRune(const std::string& s, size_t i, char32_t& rune) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  size_t len = 0;
  char32_t min = 0;
  if (b0 < 0x80) {
    rune = b0;
    return 1;
  } else if ((b0 & 0xe0) == 0xc0) {
    len = 2, rune = b0 & 0x1f, min = 0x80;
  } else if ((b0 & 0xf0) == 0xe0) {
    len = 3, rune = b0 & 0x0f, min = 0x800;
  } else if ((b0 & 0xf8) == 0xf0) {
    len = 4, rune = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return 0;
    rune = (rune << 6) | (byte(i + k) & 0x3f);
  }
  if (rune < min || rune > 0x10ffff || (rune >= 0xd800 && rune <= 0xdfff)) return 0;
  return len;
}

// Go's unicode.IsPrint, close enough for error texts: controls, the soft hyphen
// and the line separators are escaped, other characters are printed.
inline bool printable(char32_t r) {
  if (r < 0x20 || r == 0x7f) return false;
  if (r >= 0x80 && r < 0xa0) return false;
  return r != 0xad && r != 0x2028 && r != 0x2029 && r != 0xfeff;
}

inline std::string hex(const char* format, unsigned value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

}  // namespace quote_detail

/// The text in double quotes with Go's escapes (\n, \", \\, \x.. for bad UTF-8 ...).
inline std::string Quote(const std::string& text) {
  using namespace quote_detail;
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    char32_t r = 0;
    const size_t n = decodeRune(text, i, r);
    if (n == 0) {
      out += hex("\\x%02x", static_cast<unsigned char>(text[i]));
      ++i;
      continue;
    }
    switch (r) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\v':
        out += "\\v";
        break;
      default:
        if (printable(r)) {
          out.append(text, i, n);
        } else if (r < 0x80) {
          out += hex("\\x%02x", static_cast<unsigned>(r));
        } else if (r < 0x10000) {
          out += hex("\\u%04x", static_cast<unsigned>(r));
        } else {
          out += hex("\\U%08x", static_cast<unsigned>(r));
        }
    }
    i += n;
  }
  return out + "\"";
}

}  // namespace corvane::base
