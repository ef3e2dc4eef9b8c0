// "V" on a store made by the real nsc: a clean store and one whose problems
// nsc reports while it exits 1.
#include "ui/live_test.h"

namespace corvane::ui {
namespace {

using namespace testing;

using ValidateTest = LiveModelTest;

TEST_F(ValidateTest, ShowsTheReportAlsoWhenItFindsProblems) {
  Press({"V"});
  ASSERT_EQ(m_->scr, screenText) << m_->errMsg;
  EXPECT_NE(Lines(*m_)[0].find("Validation (nsc validate -A)"), std::string::npos);
  EXPECT_EQ(Lines(*m_)[0].find("failed"), std::string::npos);
  EXPECT_NE(Screen().find("No issues found"), std::string::npos);
  Press({"q"});

  temp_.Nsc({"add", "user", "-a", "A", "-n", "old", "--expiry", "2020-01-01"});
  Reload();
  Press({"V"});
  ASSERT_EQ(m_->scr, screenText) << m_->errMsg;
  const std::vector<std::string> lines = Lines(*m_);
  EXPECT_NE(lines[0].find("Validation (nsc validate -A) — failed"), std::string::npos);
  EXPECT_EQ(lines[1].rfind("✗ nsc validate -A: Error: validation found errors", 0), 0u) << lines[1];
  EXPECT_NE(Screen().find("user \"old\": claim is expired"), std::string::npos) << Screen();
  Press({"q"});
  EXPECT_EQ(m_->scr, screenMain);
}

}  // namespace
}  // namespace corvane::ui
