// The error and status lines read whole at 60, 80 and 120 columns, on the
// screen they were given on: wrapped, with the body giving up lines so that
// nothing is pushed off the screen; and a message left on a screen does not
// follow the user to the next one.
#include <gtest/gtest.h>

#include "nsc/edits/account.h"
#include "support/flowed.h"
#include "term/width.h"
#include "ui/live_test.h"

namespace corvane::ui {
namespace {

using corvane::testing::Flowed;

using namespace testing;

constexpr int kHeight = 24;
constexpr int kSmallHeight = 18;

class WholeMessagesTest : public LiveModelTest {
 protected:
  // At each width, on a normal and a small terminal, the screen shows
  // message whole, fills the terminal's height (the editor: up to it) and no
  // more, and still ends in its footer.
  void ExpectWhole(const std::string& message, ui::Screen screen, const std::string& footer,
                   int smallHeight = kSmallHeight) {
    for (int height : {kHeight, smallHeight}) {
      for (int width : {60, 80, 120}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        Drive(m_->Update(Size(width, height)));
        ASSERT_EQ(m_->scr, screen) << m_->errMsg;
        const std::vector<std::string> lines = Lines(*m_);
        // The editor draws two lines fewer than the terminal has.
        if (screen == screenEditor) {
          EXPECT_LE(lines.size(), static_cast<size_t>(height)) << Screen();
        } else {
          EXPECT_EQ(lines.size(), static_cast<size_t>(height)) << Screen();
        }
        for (const std::string& line : lines) EXPECT_LE(term::StringWidth(line), width) << line;
        EXPECT_NE(Flowed(Screen()).find(Flowed(message)), std::string::npos) << Screen();
        EXPECT_NE(lines.back().find(footer), std::string::npos) << Screen();
      }
    }
    Drive(m_->Update(Size(80, kHeight)));
  }
};

TEST_F(WholeMessagesTest, TheRefusalToTakeOneUserOutOfARevocationOfAll) {
  temp_.Nsc({"revocations", "add-user", "-a", "A", "-u", "*"});
  Reload();
  Select(nsc::KindUser, "u");
  Press("v");
  ASSERT_NE(m_->errMsg.find("(R)"), std::string::npos) << m_->errMsg;
  ExpectWhole(m_->errMsg, screenMain, "q quit");
  // The tree gave up rows for it, and the cursor row is still in view.
  EXPECT_NE(Screen().find(" Selected: user u "), std::string::npos);
}

TEST_F(WholeMessagesTest, TheRefusalOfAKeyThatMayNotSignTheChange) {
  temp_.Nsc({"add", "account", "-n", "B"});
  nsc::Dirs session = temp_.Dirs();
  session.Key = KeyOf("A");
  Start(session);
  m_->addUser(&Acct("B"));
  Set("name", "x");
  Press("ctrl+s");
  // Refused in the editor, which stays open with the name typed.
  ASSERT_EQ(m_->scr, screenEditor);
  ASSERT_EQ(m_->editor->errMsg.rfind("-K is the key of account A (", 0), 0u) << m_->editor->errMsg;
  EXPECT_EQ(m_->editor->str("name"), "x");
  ExpectWhole(m_->editor->errMsg, screenEditor, "esc cancel");
}

// A refusal naming many accounts was cut at a third of the height: it takes
// the lines the editor's rows can give up, and is read whole.
TEST_F(WholeMessagesTest, ARefusalNamingManyAccountsInTheEditor) {
  temp_.Nsc({"add", "account", "-n", "B"});
  std::string owners;
  for (int i = 1; i <= 13; ++i) {
    const std::string name =
        "team-engineering-" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    temp_.Nsc({"add", "account", "-n", name});
    temp_.Nsc({"edit", "signing-key", "-a", name, "--sk", "generate", "--role", "writer"});
    owners += (owners.empty() ? "" : ", ") + name;
  }
  nsc::Dirs session = temp_.Dirs();
  session.Key = "writer";
  Start(session);
  m_->addUser(&Acct("B"));
  Set("name", "x");
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenEditor);
  const std::string& refusal = m_->editor->errMsg;
  ASSERT_NE(refusal.find("role writer belongs to account(s) " + owners), std::string::npos)
      << refusal;
  // Longer than the third of the height it was cut to at 60 columns.
  ASSERT_GT(term::StringWidth(refusal), (kHeight / 3) * 58);
  // Its eleven lines at 60 columns leave the editor its four rows at 20 lines.
  ExpectWhole(refusal, screenEditor, "esc cancel", 20);
  EXPECT_EQ(m_->editor->str("name"), "x");
}

TEST_F(WholeMessagesTest, TheRefusalOfAnArgumentTooLongOnTheDetailsPane) {
  Select(nsc::KindAccount, "A");
  Press("enter");
  ASSERT_EQ(m_->scr, screenDetails);
  nsc::Plan plan;
  plan.Title = "Edit account A";
  plan.Add("apply the changes",
           {"edit", "account", "-n", "A", "--description", std::string(200000, 'x')});
  Drive(m_->runPlan(plan));
  EXPECT_EQ(m_->errMsg,
            "command 1: the value of --description is 200000 bytes, over the 131071 bytes the "
            "system passes in one argument: nothing was run");
  ExpectWhole(m_->errMsg, screenDetails, "esc back");
  EXPECT_EQ(Lines(*m_).at(1), "Identity");
}

TEST_F(WholeMessagesTest, ThePlanCheckRefusalOnTheResultScreen) {
  temp_.Nsc({"add", "operator", "-n", "op2"});
  temp_.Nsc({"add", "account", "-n", "A"});
  temp_.Nsc({"select", "operator", "acme"});
  Reload();
  Drive(m_->runPlan(nsc::DeleteAccount("A", false, false, false, false)));
  ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
  temp_.Nsc({"select", "operator", "op2"});
  Press("y");
  ExpectWhole("✗ Nothing was run: the plan was refused before its first command.", screenResult,
              "back (reloads the store)");
  ExpectWhole(
      "nsc's current operator is now operator \"op2\", not operator \"acme\" as when the store "
      "was loaded: nothing was run, reload the store and make the change again",
      screenResult, "back (reloads the store)");
}

TEST_F(WholeMessagesTest, AStatusUnderATable) {
  Select(nsc::KindAccount, "SYS");
  Press({"T", "a"});
  ASSERT_EQ(m_->status,
            "The system account cannot have JetStream limits or tiers: nsc refuses them.");
  ExpectWhole(m_->status, screenTable, "");
  Drive(m_->Update(Size(60, kHeight)));
  const std::vector<std::string> lines = Lines(*m_);
  EXPECT_EQ(lines.back(), " nsc refuses them.");
  EXPECT_EQ(lines.at(lines.size() - 3), "esc back");  // the table's footer above it
}

// "Cancelled" stayed on the status line after its screen was left: it was
// read later under the mappings table.
TEST_F(WholeMessagesTest, AMessageGoesWithTheScreenItWasGivenOn) {
  const auto shows = [&](const std::string& text) {
    return Screen().find(text) != std::string::npos;
  };
  Select(nsc::KindAccount, "A");
  Press({"e", "esc"});
  ASSERT_EQ(m_->scr, screenMain);
  EXPECT_TRUE(shows(" Cancelled"));
  Press("M");
  ASSERT_EQ(m_->scr, screenTable);
  EXPECT_FALSE(shows("Cancelled")) << Screen();
  Press("esc");
  EXPECT_FALSE(shows("Cancelled")) << Screen();

  // On the details pane too, which shows it until the pane is left.
  Press({"enter", "e", "esc"});
  ASSERT_EQ(m_->scr, screenDetails);
  EXPECT_TRUE(shows(" Cancelled")) << Screen();
  Press("down");  // scrolling stays on the pane: the message stays
  EXPECT_TRUE(shows(" Cancelled")) << Screen();
  Press("esc");
  ASSERT_EQ(m_->scr, screenMain);
  EXPECT_FALSE(shows("Cancelled")) << Screen();
  EXPECT_EQ(m_->status, "");
}

}  // namespace
}  // namespace corvane::ui
