// A session started with -K naming an account's role: the role signs the
// users of that account, and the account JWT stays the operator's. The
// preview shows exactly the lines that run, without -K where it is left off.
#include <gtest/gtest.h>

#include "term/width.h"
#include "ui/actions/entity_editors.h"
#include "ui/live_test.h"

namespace corvane::ui {
namespace {

using namespace testing;

class RoleSessionModelTest : public LiveTest {
 protected:
  void SetUp() override {
    temp_.Nsc({"add", "operator", "-n", "acme"});
    temp_.Nsc({"add", "account", "-n", "alpha"});
    temp_.Nsc({"edit", "signing-key", "-a", "alpha", "--sk", "generate", "--role", "ops"});
    session_ = temp_.Dirs();
    session_.Key = "ops";
  }

  std::string Details(const std::string& account) {
    Select(nsc::KindAccount, account);
    Press("enter");
    const std::string text = Screen();
    Press("esc");
    return text;
  }

  nsc::Dirs session_;
};

TEST_F(RoleSessionModelTest, AnAccountSignedByItsOwnRoleIsNotVerifiedUntilTheOperatorSignsIt) {
  // What the session did before: nsc signed the account with the role.
  ASSERT_TRUE(nsc::Exec(session_).Run({"edit", "account", "-n", "alpha", "--tag", "x"}).OK());
  Start(session_, 200, 50);
  const std::string broken = Details("alpha");
  EXPECT_NE(broken.find(" Signature              ⚠ valid, but not trusted: issued by A"), std::string::npos)
      << broken;
  EXPECT_NE(broken.find("which is neither its operator nor one of the operator's signing keys"),
            std::string::npos)
      << broken;

  // An edit in the same session is signed by the operator again.
  m_->editAccount(Acct("alpha"));
  Set("description", "mended");
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_EQ(Previewed(),
            "nsc -H " + temp_.Dir().string() + " edit account -n alpha --description mended\n");
  EXPECT_NE(Screen().find("Note: -K names the signing key of account alpha with role ops"),
            std::string::npos)
      << Screen();
  const std::string result = term::StripEscapes(RunPreviewed());
  EXPECT_NE(result.find("✓ nsc -H " + temp_.Dir().string() +
                        " edit account -n alpha --description mended"),
            std::string::npos)
      << result;
  EXPECT_EQ(Claims("alpha").Claims.Issuer, store().Op->Claims->Claims.Subject);
  EXPECT_NE(Details("alpha").find(" Signature              verified"), std::string::npos);
}

TEST_F(RoleSessionModelTest, UsersOfTheAccountAreSignedWithTheRole) {
  Start(session_);
  m_->addUser(&Acct("alpha"));
  Set("name", "bob");
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_NE(Previewed().find(" -K ops add user "), std::string::npos) << Previewed();
  EXPECT_TRUE(m_->plan.Notes.empty());
  Confirm();
  const nsc::User& bob = UserOf("alpha", "bob");
  ASSERT_TRUE(bob.Claims);
  EXPECT_TRUE(Claims("alpha").SigningKeys.contains(bob.Claims->Claims.Issuer));
  EXPECT_TRUE(bob.Verified);
}

}  // namespace
}  // namespace corvane::ui
