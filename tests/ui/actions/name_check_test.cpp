// The check of new names: what nsc would misread or write outside the store
// is refused with a short phrase.
#include "ui/actions/name_check.h"

#include <gtest/gtest.h>

namespace corvane::ui {
namespace {

// Each case pairs an input with the refusal phrase it should get, and std::nullopt means the name
// is accepted. Dots and dashes inside a name pass; only an exact "." or "..", or a leading "-", is
// refused for them.
TEST(ValidNameTest, RefusesWhatNscWouldNotTakeAsThatOneName) {
  struct Case {
    const char* name;
    std::string input;
    std::optional<std::string> expected;
  };
  // Blanks-only input gets "a name is required", not the spaces phrase, and " a" is refused rather
  // than trimmed, so a form's stray leading blank never reaches nsc.
  const Case cases[] = {
      {"plain", "alice", std::nullopt},
      {"dots inside", "a.b..c", std::nullopt},
      {"dash inside", "team-red", std::nullopt},
      {"utf-8", "Zoë", std::nullopt},
      {"empty", "", "a name is required"},
      {"blanks only", " \t ", "a name is required"},
      {"inner space", "a b", "no spaces or slashes"},
      {"inner tab", "a\tb", "no spaces or slashes"},
      {"slash", "a/b", "no spaces or slashes"},
      {"backslash", "a\\b", "no spaces or slashes"},
      {"leading blank left by a form", " a", "no spaces or slashes"},
      {"dot", ".", "a name cannot be . or .."},
      {"dot dot", "..", "a name cannot be . or .."},
      {"newline", "a\nb", "no control characters"},
      {"escape", "a\x1b[31mb", "no control characters"},
      {"delete", "a\x7f", "no control characters"},
      {"flag", "-x", "a name cannot begin with -"},
      {"lone dash", "-", "a name cannot begin with -"},
      {"double dash", "--OK", "a name cannot begin with -"},
  };
  for (const Case& c : cases) {
    // Labels any failure with the case name, since the loop shares one test.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(validName(c.input), c.expected);
  }
}

}  // namespace
}  // namespace corvane::ui
