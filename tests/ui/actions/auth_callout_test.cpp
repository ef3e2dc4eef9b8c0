// The authorization callout editor against the real nsc: enabling with auth
// users, allowed accounts and a generated curve key, changing, disabling.
#include <gtest/gtest.h>

#include "ui/actions/key_list.h"
#include "ui/live_test.h"

namespace corvane::ui {
namespace {

using namespace testing;

// Each test starts from a store that the real nsc built: operator op, account A1 with user svc,
// and account B2 with user other. Start then loads that store into the model, and the tests edit
// A1's callout.
class AuthCalloutTest : public LiveTest {
 protected:
  void SetUp() override {
    temp_.Nsc({"add", "operator", "-n", "op"});
    temp_.Nsc({"add", "account", "-n", "A1"});
    temp_.Nsc({"add", "user", "-a", "A1", "-n", "svc"});
    temp_.Nsc({"add", "account", "-n", "B2"});
    temp_.Nsc({"add", "user", "-a", "B2", "-n", "other"});
    Start();
  }
  // The account's public key, which is its claims subject; the accounts picker offers accounts
  // under this value, so Choose(b2) selects B2.
  std::string Sub(const nsc::Account& a) { return a.Claims->Claims.Subject; }
  std::string UserSub(const std::string& acct, const std::string& user) {
    return Acct(acct).FindUser(user)->Claims->Claims.Subject;
  }
  // Reads back what nsc actually stored for A1's callout, from its describe output, rather than
  // what the editor shows.
  nlohmann::json Auth() { return Describe({"account", "-n", "A1"})["nats"]["authorization"]; }
  // Every test that edits A1 goes through here, so a failure to reach the editor screen shows up
  // at the call that caused it.
  void Edit() {
    m_->editAuthCallout(&Acct("A1"));
    ASSERT_EQ(m_->scr, screenEditor);
  }
};

TEST_F(AuthCalloutTest, EnableChangeAndDisable) {
  const std::string svc = UserSub("A1", "svc");
  const std::string other = UserSub("B2", "other");
  const std::string b2 = Sub(Acct("B2"));
  Edit();
  EXPECT_EQ(m_->editor->title, "Authorization callout — A1");
  EXPECT_FALSE(m_->editor->on("enabled"));
  GoTo("users");
  Press("enter");
  ASSERT_EQ(m_->scr, screenPicker);
  // The account's own users first, then the others marked with their account.
  ASSERT_EQ(m_->pk->items.size(), 3u);
  EXPECT_EQ(m_->pk->items[0].label, "  " + padded("svc", 20) + " " + svc);
  EXPECT_EQ(m_->pk->items[1].label, "  " + padded("other", 20) + " " + other + "   (account B2)");
  Choose(svc);
  Press("esc");
  GoTo("accounts");
  Press("enter");
  // "*" is the wildcard entry; the note on the next check confirms it stands for any account the
  // service can issue users for.
  Choose("*");
  Press("esc");
  EXPECT_EQ(m_->editor->get("accounts").note(), "* (any account this service can issue users for)");
  // "generate" asks for a new curve key. The checks below expect an X key of 56 characters in the
  // stored claims.
  Set("curve", "generate");
  Toggle("enabled");
  SaveAndRun();
  nlohmann::json auth = Auth();
  EXPECT_EQ(auth["auth_users"], nlohmann::json::array({svc}));
  EXPECT_EQ(auth["allowed_accounts"], nlohmann::json::array({"*"}));
  const std::string xkey = auth["xkey"];
  EXPECT_EQ(xkey.size(), 56u);
  EXPECT_EQ(xkey[0], 'X');

  // Change: a named account instead of the wildcard, a second auth user.
  Edit();
  // Reopening loads the saved claims, so the toggle is on and the curve field holds the stored key
  // rather than "generate".
  EXPECT_TRUE(m_->editor->on("enabled"));
  EXPECT_EQ(m_->editor->get("curve").text, xkey);
  GoTo("accounts");
  Press("enter");
  // Choosing "*" again clears the wildcard, leaving only B2's key; the later check expects exactly
  // that one entry.
  Choose("*");
  Choose(b2);
  Press("esc");
  GoTo("users");
  Press("enter");
  Choose(other);
  Press("esc");
  SaveAndRun();
  auth = Auth();
  EXPECT_EQ(auth["auth_users"].size(), 2u);
  EXPECT_EQ(auth["allowed_accounts"], nlohmann::json::array({b2}));
  // The curve field was left as loaded, so the second save keeps the same key.
  EXPECT_EQ(auth["xkey"], xkey);

  // Off: one dangerous --disable, whatever the lists hold.
  Edit();
  Toggle("enabled");
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenPreview);
  ASSERT_EQ(m_->plan.Cmds.size(), 1u);
  EXPECT_EQ(m_->plan.Cmds[0].Args.back(), "--disable");
  Press("y");
  Press("enter");
  EXPECT_FALSE(Describe({"account", "-n", "A1"})["nats"].contains("authorization") &&
               Auth().contains("auth_users"));
}

TEST_F(AuthCalloutTest, RefusedSavesAndCurveChecksBuildNoPlan) {
  // No auth user was chosen, so saving with the callout enabled is refused before any plan exists.
  Edit();
  Toggle("enabled");
  Press("ctrl+s");
  // The editor stays open as it was, with the message, and no plan is shown.
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->errMsg,
            "an authorization callout needs at least one auth user (the key the authorization "
            "service connects with)");
  EXPECT_TRUE(m_->editor->on("enabled"));
  Press("esc");
  EXPECT_EQ(m_->scr, screenMain);
  Edit();
  GoTo("curve");
  Press("enter");
  // "Xshort" starts with X but is not 56 characters long, so the curve check rejects it when Enter
  // confirms the field.
  m_->editor->input.SetValue("Xshort");
  Press("enter");
  EXPECT_EQ(m_->editor->errMsg, "an X key (56 characters starting with X), \"generate\", or blank");
}

TEST_F(AuthCalloutTest, WithoutAnAccountItAsksForOne) {
  // With no account given, a picker asks for one first, and the choice then opens the editor for
  // that account.
  m_->editAuthCallout(nullptr);
  ASSERT_EQ(m_->scr, screenPicker);
  EXPECT_EQ(m_->pk->title, "Authorization callout of which account?");
  Choose("B2");
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->title, "Authorization callout — B2");
}

TEST_F(AuthCalloutTest, AnAccountWithoutClaimsOpensEmpty) {
  // An account with no claims loaded still opens the editor, with the toggle off and the users and
  // curve fields blank.
  nsc::Account broken;
  broken.Name = "gone";
  m_->editAuthCallout(&broken);
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_FALSE(m_->editor->on("enabled"));
  EXPECT_EQ(m_->editor->get("users").text, "");
  EXPECT_EQ(m_->editor->get("curve").text, "");
}

}  // namespace
}  // namespace corvane::ui
