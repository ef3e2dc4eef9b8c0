// "v" on a store made by the real nsc: revoking a user and taking it back.
#include "ui/live_test.h"

namespace corvane::ui {
namespace {

using namespace testing;

using RevokeTest = LiveModelTest;

TEST_F(RevokeTest, RevokesAUserAndTakesTheRevocationBack) {
  const std::string key = UserOf("A", "u").Claims->Claims.Subject;
  Select(nsc::KindUser, "u");
  Press({"v"});
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_TRUE(m_->plan.Dangerous());
  ASSERT_EQ(m_->plan.Cmds.size(), 1u);
  EXPECT_EQ(m_->plan.Cmds[0].Args[0], "revocations");
  Press({"y"});
  EXPECT_NE(Screen().find("✓ 1 command(s) ran."), std::string::npos) << Screen();
  Press({"q"});
  ASSERT_EQ(m_->scr, screenMain);
  EXPECT_EQ(m_->store->FindAccount("A")->Claims->Revocations.count(key), 1u);

  Select(nsc::KindUser, "u");
  Press({"v"});
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_FALSE(m_->plan.Dangerous());
  Press({"y", "q"});
  EXPECT_EQ(m_->store->FindAccount("A")->Claims->Revocations.count(key), 0u);
}

TEST_F(RevokeTest, TheOperatorRowOnlySaysWhatToSelect) {
  Select(nsc::KindOperator, "acme");
  Press({"v"});
  EXPECT_EQ(m_->scr, screenMain);
  EXPECT_EQ(m_->status, "Select a user to revoke, or an account to see its revocations");
}

}  // namespace
}  // namespace corvane::ui
