// The revoked users table through the Model against the real nsc: revoking a
// user picked from the list and one typed by key, and taking a revocation back.
#include <gtest/gtest.h>

#include "ui/live_test.h"

namespace corvane::ui {
namespace {

using namespace testing;

TEST_F(LiveTablesTest, RevokesUsersByPickOrByKeyAndTakesARevocationBack) {
  Drive(m_->showRevocations(&Acct("alpha")));
  ASSERT_EQ(m_->tbl->rows.size(), 1u);
  EXPECT_EQ(m_->tbl->rows[0].cells[0], "revoked");

  Press({"a"});
  ASSERT_EQ(m_->scr, screenPicker);
  EXPECT_EQ(m_->pk->title, "Revoke which user of alpha?");
  for (const PickItem& item : m_->pk->items) EXPECT_NE(item.value, KeyOf("alpha", "revoked"));
  // Chosen by its key: typed, "alice" could match another user's random key too.
  Choose(KeyOf("alpha", "alice"));
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_TRUE(m_->plan.Dangerous());
  Confirm();
  EXPECT_TRUE(Claims("alpha").Revocations.contains(KeyOf("alpha", "alice")));

  Press({"a"});
  Type("type a user");
  Press({"enter"});
  ASSERT_EQ(m_->scr, screenForm);
  Type(KeyOf("beta", "bob").substr(0, 55));
  Press({"enter"});
  EXPECT_EQ(m_->scr, screenForm);  // too short: refused
  Type(KeyOf("beta", "bob").substr(55));
  Press({"enter"});
  Confirm();
  EXPECT_TRUE(Claims("alpha").Revocations.contains(KeyOf("beta", "bob")));
  EXPECT_EQ(m_->tbl->rows.size(), 3u);

  Select(1, KeyOf("alpha", "alice"));
  Press({"enter"});
  EXPECT_FALSE(m_->plan.Dangerous());
  Confirm();
  EXPECT_FALSE(Claims("alpha").Revocations.contains(KeyOf("alpha", "alice")));
  EXPECT_TRUE(Claims("alpha").Revocations.contains(KeyOf("alpha", "revoked")));
  ASSERT_EQ(m_->scr, screenTable);
  EXPECT_EQ(m_->tbl->rows.size(), 2u);
}

}  // namespace
}  // namespace corvane::ui
