/*
 * Checks that ToRunes decodes UTF-8 and that RuneCount agrees with it, then that FromRunes and
 * FromRune encode back.
 */
#include "term/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::term {
namespace {

TEST(Utf8, DecodesAndReplacesInvalidBytes) {
  struct Case {
    const char* name;
    std::string in;
    std::u32string want;
  };
  // Each bad byte becomes its own U+FFFD: the truncated "\xe4\xb8" gives two, the surrogate three,
  // and the value past U+10FFFF four.
  const std::vector<Case> cases = {
      {"ascii", "ab", U"ab"},
      {"two, three and four bytes", "é中🙂", U"é中🙂"},
      {"lone continuation byte",
       "a\x80"
       "b",
       U"a\uFFFDb"},
      {"truncated sequence at the end", "a\xe4\xb8", U"a\uFFFD\uFFFD"},
      {"overlong encoding", "\xc0\xaf", U"\uFFFD\uFFFD"},
      {"surrogate", "\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToRunes(c.in), c.want);
    // RuneCount counts replacement runes too.
    EXPECT_EQ(RuneCount(c.in), static_cast<int>(c.want.size()));
  }
}

TEST(Utf8, EncodesRoundTrip) {
  const std::string s = "aé中🙂";
  EXPECT_EQ(FromRunes(ToRunes(s)), s);
  EXPECT_EQ(FromRune(0xD800), "\uFFFD") << "a surrogate is not encoded";
}

}  // namespace
}  // namespace corvane::term
