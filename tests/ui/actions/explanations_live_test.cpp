// Texts that explain a state are read whole at 120 columns on a store made by
// the real nsc: the callout editor, a user's creds menu without its key or
// with its key state unknown, and the Role hint of a new scoped key.
#include <sys/stat.h>

#include <filesystem>

#include "ui/live_test.h"

namespace corvane::ui {
namespace {

using namespace testing;
namespace fs = std::filesystem;

class ExplanationsTest : public LiveModelTest {
 protected:
  void SetUp() override {
    LiveModelTest::SetUp();
    m_->Update(Size(120, 40));
  }
  // The screen with every run of blanks and line breaks as one space, so a
  // wrapped text reads as the text itself.
  std::string Flowed() {
    std::string out;
    for (char c : Screen()) {
      const bool blank = c == ' ' || c == '\n';
      if (blank && (out.empty() || out.back() == ' ')) continue;
      out += blank ? ' ' : c;
    }
    return out;
  }
  void ReadsWhole(const std::string& text) {
    EXPECT_NE(Flowed().find(text), std::string::npos) << text << "\n" << Screen();
    for (const std::string& line : Lines(*m_)) EXPECT_LE(term::StringWidth(line), 120) << line;
  }
};

// "…authorizes clients itself agai" was all the toggle's description showed.
TEST_F(ExplanationsTest, TheCalloutEditorReadsWhole) {
  m_->editAuthCallout(&Acct("A"));
  ASSERT_EQ(m_->scr, screenEditor);
  ReadsWhole(
      "An external service authorizes the clients of this account: the server sends it every "
      "connection request and the service answers with a signed user JWT.");
  GoTo("enabled");
  ReadsWhole(
      "off: nsc edit authcallout --disable, and the account authorizes clients itself again");
  GoTo("users");
  ReadsWhole(
      "user public keys (U…) that bypass the callout — the authorization service's own "
      "credentials; enter chooses, e types");
}

TEST_F(ExplanationsTest, TheCredsMenuSaysWholeWhyItOffersLess) {
  const std::string pub = UserOf("A", "u").Claims->Claims.Subject;
  fs::remove(m_->store->Keys.at(pub).KeyPath);
  Reload();
  Select(nsc::KindUser, "u");
  Press({"c"});
  ASSERT_EQ(m_->scr, screenPicker);
  ReadsWhole(m_->pk->desc);
  EXPECT_NE(m_->pk->desc.find("is not in the keystore"), std::string::npos) << m_->pk->desc;
  Press({"esc"});

  // The key state is unknown when nsc's key listing failed.
  ASSERT_EQ(mkfifo((temp_.Dir() / "acme/accounts/A/users/evil.jwt").c_str(), 0600), 0);
  Reload();
  Select(nsc::KindUser, "u");
  Press({"c"});
  ASSERT_EQ(m_->scr, screenPicker);
  EXPECT_NE(m_->pk->desc.find("is unknown (nsc's key listing failed)"), std::string::npos);
  ReadsWhole(m_->pk->desc);
}

TEST_F(ExplanationsTest, TheRoleHintOfANewScopedKeyReadsWhole) {
  Select(nsc::KindAccount, "A");
  Press({"s"});
  ASSERT_EQ(m_->scr, screenTable);
  ReadsWhole(m_->tbl->desc);  // the table's subtitle too
  Press({"a"});
  ASSERT_EQ(m_->scr, screenPicker);
  Press({"enter"});
  ASSERT_EQ(m_->scr, screenEditor);
  GoTo("role");
  ReadsWhole(
      "naming a role makes the key scoped: users signed with it get the template below instead "
      "of their own permissions; a new key needs one here (a plain key is added in the account "
      "editor's signing key list)");
}

}  // namespace
}  // namespace corvane::ui
