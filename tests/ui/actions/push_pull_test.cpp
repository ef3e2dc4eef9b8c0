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

// nsc refuses "pull -a" from NATS servers ("can only pull all jwt"): there
// only the operator row pulls, and pushing one account stays as it was.
TEST_F(PushPullTest, FromANatsResolverOnlyTheOperatorRowPulls) {
  for (const std::string url : {"nats://127.0.0.1:4222", "TLS://h:4222", "wss://h", "ws://h"}) {
    SCOPED_TRACE(url);
    temp_.Nsc({"edit", "operator", "--account-jwt-server-url", url});
    Reload();
    for (const nsc::Kind kind : {nsc::KindAccount, nsc::KindUser}) {
      Select(kind, kind == nsc::KindAccount ? "A" : "u");
      Press({"P"});
      EXPECT_EQ(m_->scr, screenMain);
      EXPECT_EQ(m_->errMsg,
                "nsc pulls from a NATS resolver only all accounts at once: press P on the operator "
                "row");
    }
    Press({"p"});
    ASSERT_EQ(m_->scr, screenPreview);
    EXPECT_EQ(m_->plan.Cmds.at(0).Args, (nsc::ArgList{"push", "-a", "A"}));
    Press({"n"});
    Select(nsc::KindOperator, "acme");
    Press({"P"});
    ASSERT_EQ(m_->scr, screenPreview);
    EXPECT_EQ(m_->plan.Cmds.at(0).Args, (nsc::ArgList{"pull", "-A"}));
    Press({"n"});
  }
}

}  // namespace
}  // namespace corvane::ui
