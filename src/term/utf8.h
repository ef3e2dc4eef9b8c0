#pragma once
// UTF-8 to code points and back. Invalid bytes decode as U+FFFD, so any input
// round-trips into valid UTF-8.

#include <string>
#include <string_view>

namespace corvane::term {

/// The code points of s; each invalid byte becomes U+FFFD.
std::u32string ToRunes(std::string_view s);

/// UTF-8 encoding of runes.
std::string FromRunes(std::u32string_view runes);

/// UTF-8 encoding of one code point.
std::string FromRune(char32_t r);

/// Number of code points in s (characters, not cells).
int RuneCount(std::string_view s);

}  // namespace corvane::term
