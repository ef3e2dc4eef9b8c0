/*
 * Checks that Printable turns terminal controls, line breaks, stray bytes and bidirectional or
 * separator characters into visible escapes, while ordinary and non-ASCII text stays as it is. It
 * also checks that the line and list variants follow the same rules.
 */
#include "base/printable.h"

#include <gtest/gtest.h>

namespace corvane::base {
namespace {

struct Case {
  const char* name;
  std::string input;
  std::string expected;
};

TEST(PrintableTest, MakesEveryControlVisible) {
  const Case cases[] = {
      {"plain text stays", "alice", "alice"},
      {"non-ASCII stays", "élan 東京 👨‍👩‍👧", "élan 東京 👨‍👩‍👧"},
      {"SGR in a name", "evil\x1b[31mRED\x1b[0m", "evil^[[31mRED^[[0m"},
      {"OSC title ended by BEL", "\x1b]0;pwned\x07", "^[]0;pwned^G"},
      {"OSC 52 ended by ST", "\x1b]52;c;ZXZpbA==\x1b\\", "^[]52;c;ZXZpbA==^[\\"},
      {"line breaks and tab", "a\nb\r\tc", "a\\nb\\r\\tc"},
      {"NUL and DEL", std::string("a\0b\x7f", 4), "a^@b^?"},
      {"C1 CSI as UTF-8",
       "a\xc2\x9b"
       "2Jb",
       "a\\u009b2Jb"},
      {"a byte that is not UTF-8",
       "a\x9b"
       "2J",
       "a\\x9b2J"},
      {"bidirectional override", "abc\u202Exyz", "abc\\u202exyz"},
      {"line separator", "a\u2028b", "a\\u2028b"},
      {"caret and backslash stay", "^[ \\n", "^[ \\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Printable(c.input), c.expected);
    EXPECT_EQ(Printable(Printable(c.input)), c.expected);  // shown once, shown alike
  }
}

TEST(PrintableTest, LinesKeepTheirBreaksAndTabsOnly) {
  // Only \n and \t are kept; the \r of "\r\n" is still escaped.
  EXPECT_EQ(PrintableLines("Error: \x1b[2Jgone\n\tnext\r\n"), "Error: ^[[2Jgone\n\tnext\\r\n");
}

TEST(PrintableTest, AllMakesEachItemVisible) {
  const std::vector<std::string> tags = {"ok", "bad\x1b[?25l"};
  EXPECT_EQ(PrintableAll(tags), (std::vector<std::string>{"ok", "bad^[[?25l"}));
}

}  // namespace
}  // namespace corvane::base
