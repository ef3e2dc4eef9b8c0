#include "nsc/letter_case.h"

#include <utf8proc.h>

namespace corvane::nsc {
namespace {

// Go's strings.Map over the text: a byte that does not start a valid UTF-8
// sequence is read as U+FFFD, one byte at a time, and written as that.
std::string mapCase(std::string_view text, utf8proc_int32_t (*map)(utf8proc_int32_t)) {
  constexpr utf8proc_int32_t kReplacement = 0xFFFD;
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  for (size_t i = 0; i < text.size();) {
    utf8proc_int32_t c = 0;
    utf8proc_ssize_t n =
        utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(text.size() - i), &c);
    if (n <= 0) {
      c = kReplacement;
      n = 1;
    }
    utf8proc_uint8_t buf[4];
    const utf8proc_ssize_t len = utf8proc_encode_char(map(c), buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(len));
    i += static_cast<size_t>(n);
  }
  return out;
}

}  // namespace

std::string ToLower(std::string_view text) {
  return mapCase(text, utf8proc_tolower);
}

std::string ToUpper(std::string_view text) {
  return mapCase(text, utf8proc_toupper);
}

}  // namespace corvane::nsc
