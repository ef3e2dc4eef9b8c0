// "v" on a store made by the real nsc: revoking a user and taking it back.
#include "support/next_second.h"
#include "term/width.h"
#include "ui/live_test.h"

namespace corvane::ui {
namespace {

using namespace testing;
using corvane::testing::WaitForNextSecond;

using RevokeTest = LiveModelTest;

TEST_F(RevokeTest, RevokesAUserAndTakesTheRevocationBack) {
  const std::string key = UserOf("A", "u").Claims->Claims.Subject;
  Select(nsc::KindUser, "u");
  Press({"v"});
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_TRUE(m_->plan.Dangerous());
  ASSERT_EQ(m_->plan.Cmds.size(), 1u);
  // By key: nsc finds a name only by reading every user of the account.
  EXPECT_EQ(m_->plan.Cmds[0].Args, (nsc::ArgList{"revocations", "add-user", "-a", "A", "-u", key}));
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

// Servers accept a JWT issued after its key's revocation: the row, the
// details and the revoked users table say so, and "v" revokes it again.
TEST_F(RevokeTest, AUserReissuedAfterItsRevocationIsNoLongerShownRevoked) {
  const std::string key = UserOf("A", "u").Claims->Claims.Subject;
  temp_.Nsc({"revocations", "add-user", "-a", "A", "-u", key});
  Reload();
  Select(nsc::KindUser, "u");
  EXPECT_NE(Screen().find("REVOKED"), std::string::npos) << Screen();
  WaitForNextSecond();
  temp_.Nsc({"edit", "user", "-a", "A", "-n", "u", "--tag", "later"});
  Reload();
  Select(nsc::KindUser, "u");
  EXPECT_EQ(Screen().find("REVOKED"), std::string::npos) << Screen();

  Press({"enter"});
  ASSERT_EQ(m_->scr, screenDetails);
  EXPECT_NE(Screen().find("not in effect: this JWT was issued after the revocation of"),
            std::string::npos)
      << Screen();
  Press({"esc"});
  Select(nsc::KindAccount, "A");
  Press({"enter"});
  const std::string details = term::StripEscapes(m_->detailText());
  EXPECT_NE(details.find("(its JWT was issued later: accepted)"), std::string::npos) << details;
  Press({"esc", "R"});
  ASSERT_EQ(m_->scr, screenTable);
  ASSERT_EQ(m_->tbl->rows.size(), 1u);
  EXPECT_EQ(m_->tbl->rows[0].cells.at(3), "accepted: issued later");
  Press({"esc"});

  Select(nsc::KindUser, "u");
  Press({"v"});
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_TRUE(m_->plan.Dangerous());
  EXPECT_EQ(m_->plan.Cmds.at(0).Args,
            (nsc::ArgList{"revocations", "add-user", "-a", "A", "-u", key}));
  Confirm();
  Select(nsc::KindUser, "u");
  EXPECT_NE(Screen().find("REVOKED"), std::string::npos) << Screen();
}

// At 120 columns every row of the revoked users table ended in "…"
// ("accepted: issued late…"): the columns now fit the width, the key giving
// way on a narrower screen.
TEST_F(RevokeTest, TheRevokedUsersTableFitsItsColumnsToTheWidth) {
  const std::string key = UserOf("A", "u").Claims->Claims.Subject;
  temp_.Nsc({"revocations", "add-user", "-a", "A", "-u", key});
  WaitForNextSecond();
  temp_.Nsc({"edit", "user", "-a", "A", "-n", "u", "--tag", "later"});
  Reload();
  Select(nsc::KindAccount, "A");
  Press("R");
  ASSERT_EQ(m_->scr, screenTable);
  ASSERT_EQ(m_->tbl->rows.size(), 1u);
  const std::string issued = m_->tbl->rows[0].cells.at(2);
  for (int width : {250, 120, 100, 80}) {
    SCOPED_TRACE(width);
    Drive(m_->Update(Size(width, 30)));
    const std::string row = Lines(*m_).at(m_->tbl->firstRowLine());
    EXPECT_LE(term::StringWidth(row), width);
    // The row ends in its last cell whole, after the date whole.
    const std::string trimmed = row.substr(0, row.find_last_not_of(' ') + 1);
    EXPECT_TRUE(trimmed.ends_with(issued + " accepted: issued later")) << row;
    const bool keyWhole = row.find(key) != std::string::npos;
    EXPECT_EQ(keyWhole, width >= 120) << row;
    if (!keyWhole) {
      EXPECT_NE(row.find(key.substr(0, 10)), std::string::npos) << row;
      EXPECT_NE(row.find("… " + issued), std::string::npos) << row;
    }
  }
}

// Taking back the user's own entry would leave it revoked with everyone.
TEST_F(RevokeTest, AUserRevokedWithEveryUserIsNotTakenBackAlone) {
  temp_.Nsc({"revocations", "add-user", "-a", "A", "-u", "*"});
  Reload();
  Select(nsc::KindUser, "u");
  EXPECT_NE(Screen().find("REVOKED"), std::string::npos) << Screen();
  Press({"v"});
  EXPECT_EQ(m_->scr, screenMain);
  const std::string want = "user u is revoked with every user of account A issued before ";
  EXPECT_EQ(m_->errMsg.substr(0, want.size()), want);
  EXPECT_NE(m_->errMsg.find(": take that revocation back in the revoked users table (R)"),
            std::string::npos)
      << m_->errMsg;
}

TEST_F(RevokeTest, TheOperatorRowOnlySaysWhatToSelect) {
  Select(nsc::KindOperator, "acme");
  Press({"v"});
  EXPECT_EQ(m_->scr, screenMain);
  EXPECT_EQ(m_->status, "Select a user to revoke, or an account to see its revocations");
}

}  // namespace
}  // namespace corvane::ui
