// Durations against the real nsc: a response TTL or threshold of a minute or
// more is shown in Go's form (1m0s, 1h0m0s, 1m30s), and the editors take it
// back unchanged, as well as every other form nsc reads (1h30m, 1.5s).
#include <gtest/gtest.h>

#include "ui/live_test.h"

namespace corvane::ui {
namespace {

using namespace testing;

// ExportOf scans the claims of an account in order and returns the first export with that exact
// subject, or nullptr when none matches.
class DurationsLiveTest : public LiveModelTest {
 protected:
  const jwt::Export* ExportOf(const std::string& account, const std::string& subject) {
    for (const jwt::Export& e : Claims(account).Exports) {
      if (e.Subject == subject) return &e;
    }
    return nullptr;
  }
};

// nsc stores "1m" and the editor shows it as 1m0s. Saving that text unchanged must count as no
// change, so the shown form reads back as the same duration.
TEST_F(DurationsLiveTest, AUserResponseTTLOfAMinuteIsKeptAndRetyped) {
  temp_.Nsc(
      {"edit", "user", "-a", "A", "-n", "u", "--allow-pub-response=2", "--response-ttl", "1m"});
  Reload();
  Select(nsc::KindUser, "u");
  Press({"e"});
  EXPECT_EQ(Row("resp_ttl").text, "1m0s");
  Press("ctrl+s");
  EXPECT_EQ(m_->scr, screenMain) << m_->editor->errMsg;
  EXPECT_EQ(m_->status, "Nothing to change");

  Press({"e"});
  TypeInto("resp_ttl", "-5s");
  // A negative duration fails the field check, and the message lists the accepted forms.
  EXPECT_EQ(m_->editor->errMsg, "use a duration like 500ms, 5s, 2m or 1h");
  Press("esc");
  TypeInto("resp_ttl", "1h30m");
  EXPECT_EQ(m_->editor->errMsg, "");
  Press("ctrl+s");
  // The typed text goes to nsc as written, not reformatted to 1h30m0s.
  EXPECT_EQ(Preview(), "edit user -a A -n u --allow-pub-response=2 --response-ttl 1h30m\n");
  Confirm();
  // The TTL is stored in nanoseconds: 1h30m is 5400 s, which is 5,400,000,000,000 ns.
  EXPECT_EQ(DescribeUser("A", "u")["nats"]["resp"]["ttl"], int64_t{5'400'000'000'000});
  Select(nsc::KindUser, "u");
  Press({"e"});
  EXPECT_EQ(Row("resp_ttl").text, "1h30m0s");
}

TEST_F(DurationsLiveTest, AnAccountDefaultResponseTTLOfAnHourIsKeptAndRetyped) {
  temp_.Nsc({"edit", "account", "-n", "A", "--allow-pub-response=1", "--response-ttl", "1h"});
  Reload();
  m_->editAccount(Acct("A"));
  ASSERT_EQ(m_->scr, screenEditor);
  // The account default "1h" comes back as 1h0m0s.
  EXPECT_EQ(Row("resp_ttl").text, "1h0m0s");
  Press("ctrl+s");
  EXPECT_EQ(m_->scr, screenMain) << m_->editor->errMsg;
  EXPECT_EQ(m_->status, "Nothing to change");

  m_->editAccount(Acct("A"));
  Set("resp_ttl", "1.5s");
  SaveAndRun();
  const nlohmann::json resp =
      Describe({"account", "-n", "A"})["nats"]["default_permissions"]["resp"];
  // A fractional second is accepted: 1.5s is stored as 1,500,000,000 ns under default_permissions.
  EXPECT_EQ(resp["ttl"], int64_t{1'500'000'000});
}

TEST_F(DurationsLiveTest, AnExportResponseThresholdOf90SecondsIsKeptAndRetyped) {
  temp_.Nsc({"add", "export", "-a", "A", "--subject", "svc.time", "--service",
             "--response-threshold", "90s"});
  Reload();
  Drive(m_->showExports(&Acct("A")));
  ASSERT_EQ(m_->scr, screenTable);
  Press({"e"});
  ASSERT_EQ(m_->scr, screenEditor);
  // The 90s threshold is shown as 1m30s. Saving it unchanged returns to the exports table with
  // nothing to change.
  EXPECT_EQ(Row("threshold").text, "1m30s");
  Press("ctrl+s");
  EXPECT_EQ(m_->scr, screenTable) << m_->editor->errMsg;
  EXPECT_EQ(m_->status, "Nothing to change");

  Press({"e"});
  Set("threshold", "1h30m");
  SaveAndRun();
  const jwt::Export* e = ExportOf("A", "svc.time");
  ASSERT_NE(e, nullptr);
  // 1h30m is again 5,400,000,000,000 ns, read from the export in the reloaded claims.
  EXPECT_EQ(e->ResponseThreshold, 5'400'000'000'000);
}

}  // namespace
}  // namespace corvane::ui
