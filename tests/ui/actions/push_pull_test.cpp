// "p" and "P" need the operator's account server; with one they preview the
// push or pull of the row's account, or of all accounts from the operator.
#include "ui/live_test.h"

namespace corvane::ui {
namespace {

using namespace testing;

using PushPullTest = LiveModelTest;

TEST_F(PushPullTest, WithoutAnAccountServerOnlyTheErrorLine) {
  for (const std::string key : {"p", "P"}) {
    for (const nsc::Kind kind : {nsc::KindOperator, nsc::KindAccount, nsc::KindUser}) {
      SCOPED_TRACE(key + " " + nsc::KindString(kind));
      Select(kind, kind == nsc::KindOperator ? "acme" : kind == nsc::KindAccount ? "A" : "u");
      m_->setStatus("old");
      Press({key});
      EXPECT_EQ(m_->scr, screenMain);
      EXPECT_EQ(m_->errMsg,
                "the operator has no account server URL: set it with e on the operator first");
      EXPECT_EQ(m_->status, "");
    }
  }
}

TEST_F(PushPullTest, WithAnAccountServerThePlanNamesTheAccountOrAll) {
  temp_.Nsc({"edit", "operator", "--account-jwt-server-url", "http://127.0.0.1:9090/jwt/v1"});
  Reload();
  struct Case {
    nsc::Kind kind;
    std::string row;
    std::string key;
    nsc::ArgList args;
  };
  const Case cases[] = {
      {nsc::KindOperator, "acme", "p", {"push", "-A"}},
      {nsc::KindAccount, "A", "p", {"push", "-a", "A"}},
      {nsc::KindUser, "u", "P", {"pull", "-a", "A"}},
      {nsc::KindOperator, "acme", "P", {"pull", "-A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " " + c.row);
    Select(c.kind, c.row);
    Press({c.key});
    ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
    ASSERT_EQ(m_->plan.Cmds.size(), 1u);
    EXPECT_EQ(m_->plan.Cmds[0].Args, c.args);
    Press({"n"});
    EXPECT_EQ(m_->scr, screenMain);
  }
}

// nsc pulls one account only from an HTTP account server: from a NATS server
// it refuses ("can only pull all jwt"), so P says so on an account or user row.
TEST_F(PushPullTest, FromANatsServerOnlyTheOperatorRowPulls) {
  temp_.Nsc({"edit", "operator", "--account-jwt-server-url", "nats://127.0.0.1:4222"});
  Reload();
  const nsc::Result refused = temp_.Runner().Run({"pull", "-a", "A"});
  EXPECT_NE(refused.Output().find("can only pull all jwt"), std::string::npos) << refused.Output();
  for (const nsc::Kind kind : {nsc::KindAccount, nsc::KindUser}) {
    SCOPED_TRACE(nsc::KindString(kind));
    Select(kind, kind == nsc::KindAccount ? "A" : "u");
    Press({"P"});
    EXPECT_EQ(m_->scr, screenMain);
    EXPECT_EQ(m_->errMsg,
              "nsc pulls only all accounts from a NATS server: use P on the operator row");
  }
  Select(nsc::KindOperator, "acme");
  Press({"P"});
  ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
  EXPECT_EQ(m_->plan.Cmds[0].Args, (nsc::ArgList{"pull", "-A"}));
  Press({"n"});
  Select(nsc::KindAccount, "A");
  Press({"p"});
  ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
  EXPECT_EQ(m_->plan.Cmds[0].Args, (nsc::ArgList{"push", "-a", "A"}));
}

}  // namespace
}  // namespace corvane::ui
