// Letter case as Go's strings.ToLower and ToUpper give it, which nsc uses to
// compare account names and to store tags: the expected texts are Go's.
#include "nsc/letter_case.h"

#include <gtest/gtest.h>

namespace corvane::nsc {
namespace {

TEST(LetterCaseTest, LowersAndUppersAsGoDoes) {
  const struct {
    const char* name;
    std::string text;
    std::string lower;
    std::string upper;
  } cases[] = {
      {"ascii", "Acme-7", "acme-7", "ACME-7"},
      {"umlaut", "Äcme", "äcme", "ÄCME"},
      {"dotted capital i", "İ", "i", "İ"},
      {"title case digraph", "ǅ", "ǆ", "Ǆ"},
      {"capital sharp s", "ẞ", "ß", "ẞ"},
      {"sigma", "Σσ", "σσ", "ΣΣ"},
      {"a byte that is not utf-8",
       "\xff"
       "A",
       "\xEF\xBF\xBD"
       "a",
       "\xEF\xBF\xBD"
       "A"},
      {"a cut sequence, byte by byte", "a\xe2\x82", "a\xEF\xBF\xBD\xEF\xBF\xBD",
       "A\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"empty", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToLower(c.text), c.lower);
    EXPECT_EQ(ToUpper(c.text), c.upper);
  }
}

}  // namespace
}  // namespace corvane::nsc
