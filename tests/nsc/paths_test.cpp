/*
 * Table tests for CleanPath and Quote. Their expected values follow Go's path.Clean and
 * strconv.Quote, including how each treats roots, dot-dot, control characters and bytes that are
 * not valid UTF-8.
 */
#include "nsc/paths.h"

#include <gtest/gtest.h>

#include "nsc/quote.h"

namespace corvane::nsc {
namespace {

// Worked case "a/b/../../../c": two ".." cancel a and b, and a third cannot cancel anything in a
// relative path, so it stays and gives "../c". At the root a ".." is simply dropped, as in
// "/../a".
TEST(CleanPathTest, MatchesGo) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"", "."},
      {"/", "/"},
      {"//a//b/", "/a/b"},
      {"a/./b", "a/b"},
      {"a/../b", "b"},
      {"/../a", "/a"},
      {"../a/..", ".."},
      {"a/..", "."},
      {"./", "."},
      {"/a/b/../../..", "/"},
      {"a/b/../../../c", "../c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(CleanPath(c.in), c.want);
  }
}

TEST(QuoteTest, EscapesLikeGo) {
  struct Case {
    const char* name;
    std::string in, want;
  } cases[] = {
      {"plain", "abc", "\"abc\""},
      {"empty", "", "\"\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"controls", "\n\t\r\a\b\f\v", "\"\\n\\t\\r\\a\\b\\f\\v\""},
      {"other control", std::string("\x01\x7f", 2), "\"\\x01\\x7f\""},
      {"nul", std::string("a\0b", 3), "\"a\\x00b\""},
      {"printable unicode", "caf\xc3\xa9 \xe2\x80\xa6", "\"caf\xc3\xa9 \xe2\x80\xa6\""},
      {"invalid utf-8", "a\xff\xc3", "\"a\\xff\\xc3\""},
      {"c1 control", "\xc2\x85", "\"\\u0085\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Quote(c.in), c.want);
  }
}

}  // namespace
}  // namespace corvane::nsc
