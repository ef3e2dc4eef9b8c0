#include "term/segments.h"

#include <utf8proc.h>

#include "term/width.h"

namespace corvane::term {

size_t AsciiRun(std::string_view s) {
  size_t n = 0;
  while (n < s.size() && s[n] >= 0x20 && s[n] < 0x7F) ++n;
  if (n > 0 && n < s.size() && static_cast<unsigned char>(s[n]) >= 0x80) --n;
  return n;
}

size_t EscapeLength(std::string_view s) {
  if (s.size() < 2) return s.size();
  const char kind = s[1];
  if (kind == '[') {
    for (size_t i = 2; i < s.size(); ++i) {
      const auto c = static_cast<unsigned char>(s[i]);
      if (c >= 0x40 && c <= 0x7E) return i + 1;
      if (c < 0x20) return i;  // broken sequence: stop before the control
    }
    return s.size();
  }
  if (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X') {
    for (size_t i = 2; i < s.size(); ++i) {
      if (s[i] == '\a') return i + 1;
      if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '\\') return i + 2;
    }
    return s.size();
  }
  return 2;
}

bool IsSgr(std::string_view esc) {
  return esc.size() >= 3 && esc[0] == '\x1b' && esc[1] == '[' && esc.back() == 'm';
}

bool IsSgrReset(std::string_view esc) {
  if (!IsSgr(esc)) return false;
  std::string_view params = esc.substr(2, esc.size() - 3);
  for (char c : params) {
    if (c != '0' && c != ';') return false;
  }
  return true;
}

bool SegmentReader::Next(Segment& out) {
  if (pos_ >= s_.size()) return false;
  const std::string_view rest = s_.substr(pos_);
  if (rest[0] == '\x1b') {
    const size_t n = EscapeLength(rest);
    out = {rest.substr(0, n), true, 0};
    pos_ += n;
    return true;
  }
  // No grapheme rule joins two ASCII characters, and most text is ASCII: the
  // look-ups below cost many times more. Only the byte after this one can
  // join it, so only two are looked at: a whole run per segment would make
  // reading a long line take time in its square.
  if (AsciiRun(rest.substr(0, 2)) > 0) {
    out = {rest.substr(0, 1), false, 1};
    pos_ += 1;
    return true;
  }
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(rest.data());
  const auto size = static_cast<utf8proc_ssize_t>(rest.size());
  utf8proc_int32_t first = 0;
  utf8proc_ssize_t len = utf8proc_iterate(bytes, size, &first);
  if (len <= 0) {  // invalid byte: one replacement cell
    out = {rest.substr(0, 1), false, 1};
    pos_ += 1;
    return true;
  }
  int width = RuneWidth(static_cast<char32_t>(first));
  // Controls stand alone; everything else gathers its combining marks, joiners
  // and variation selectors into one cluster.
  if (first >= 0x20 && first != 0x7F) {
    utf8proc_int32_t state = 0;
    utf8proc_int32_t prev = first;
    while (len < size && rest[len] != '\x1b') {
      utf8proc_int32_t cp = 0;
      const utf8proc_ssize_t n = utf8proc_iterate(bytes + len, size - len, &cp);
      if (n <= 0 || cp < 0x20 || cp == 0x7F) break;
      if (utf8proc_grapheme_break_stateful(prev, cp, &state)) break;
      if (cp == 0xFE0F && width == 1) width = 2;  // emoji presentation
      prev = cp;
      len += n;
    }
  }
  out = {rest.substr(0, static_cast<size_t>(len)), false, width};
  pos_ += static_cast<size_t>(len);
  return true;
}

}  // namespace corvane::term
