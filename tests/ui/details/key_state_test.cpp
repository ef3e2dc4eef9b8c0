// One unreadable JWT makes nsc list no key at all: every key shown as
// missing would be a lie. The tree, the selection line and the details say
// that whether a key is stored is unknown, and the warning says why; the keys
// table says so too.
#include <filesystem>
#include <fstream>

#include "ui/live_test.h"

namespace corvane::ui {
namespace {

using namespace testing;

TEST_F(LiveModelTest, AFailedKeyListingShowsKeysAsUnknownNotMissing) {
  std::ofstream(temp_.Dir() / "acme" / "accounts" / "A" / "users" / "bad.jwt") << "garbage\n";
  Reload();
  EXPECT_EQ(m_->errMsg, "list keys: Error: expected 3 chunks (broken JWT: user bad of account A)");
  Select(nsc::KindUser, "u");
  const std::string screen = Screen();
  EXPECT_EQ(screen.find("no key"), std::string::npos) << screen;
  EXPECT_NE(screen.find("key unknown"), std::string::npos) << screen;
  EXPECT_NE(screen.find("key stored: unknown (nsc's key listing failed)"), std::string::npos)
      << screen;

  Press({"enter"});
  ASSERT_EQ(m_->scr, screenDetails);
  EXPECT_NE(Screen().find("⚠ unknown: nsc's key listing failed, see the warning"),
            std::string::npos)
      << Screen();
  EXPECT_EQ(Screen().find("not in the keystore"), std::string::npos) << Screen();

  // The keys table says why it lists nothing, not that nsc listed nothing.
  Press({"esc", "K"});
  ASSERT_EQ(m_->scr, screenTable);
  EXPECT_NE(Screen().find("no key is known: list keys: Error: expected 3 chunks (broken JWT: "
                          "user bad of account A)"),
            std::string::npos)
      << Screen();
  EXPECT_EQ(Screen().find("returned nothing"), std::string::npos) << Screen();
}

}  // namespace
}  // namespace corvane::ui
