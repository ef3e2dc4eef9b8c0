// corvane in tmux coming back to the details pane from the screens opened
// over it: the pane shows its entity again, never the text of the screen
// that was left (a plan's preview, or the credentials with their seed).
#include <gtest/gtest.h>

#include <string>

#include "support/temp_store.h"
#include "ui/e2e/tmux.h"

namespace corvane::e2e {
namespace {

class DetailsReturnE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Binary().empty()) << "CORVANE_BINARY is not set";
    store_.Nsc({"add", "operator", "-n", "acme", "--sys"});
    store_.Nsc({"add", "account", "-n", "A"});
    store_.Nsc({"add", "user", "-a", "A", "-n", "u"});
    ASSERT_TRUE(tmux_.Start()) << tmux_.Last();
    StartOn(tmux_, store_.Dir());
    ASSERT_TRUE(tmux_.WaitForText("   ▸ A ")) << tmux_.Last();
  }

  corvane::testing::TempStore store_;
  Tmux tmux_;
};

TEST_F(DetailsReturnE2ETest, LeavingAPreviewShowsTheAccountAgain) {
  for (const char* back : {"n", "Escape"}) {
    SCOPED_TRACE(back);
    tmux_.Keys("j");
    ASSERT_TRUE(tmux_.WaitForText(" Selected: account A ")) << tmux_.Last();
    tmux_.Keys("Enter");
    ASSERT_TRUE(tmux_.WaitForAll({"corvane — account A — operator acme", "Identity"}))
        << tmux_.Last();
    tmux_.Keys("e");
    ASSERT_TRUE(tmux_.WaitForText("Edit account A")) << tmux_.Last();
    tmux_.Keys("Enter");  // the description, the first row that takes the cursor
    tmux_.Keys("sales");
    tmux_.Keys("Enter");
    tmux_.Keys("C-s");
    ASSERT_TRUE(tmux_.WaitForAll({"Preview — Edit account A", "--description sales"}))
        << tmux_.Last();
    tmux_.Keys(back);
    ASSERT_TRUE(tmux_.WaitForAll({"corvane — account A — operator acme", "Identity",
                                  " Name                   A", "esc back"},
                                 {"Preview", "--description", "[1/1]", "Cancelled"}))
        << tmux_.Last();
    tmux_.Keys("Escape");
    ASSERT_TRUE(tmux_.WaitForText(" Selected: account A ")) << tmux_.Last();
    tmux_.Keys("k");
  }
}

TEST_F(DetailsReturnE2ETest, LeavingTheCredentialsTakesTheSeedOffTheScreen) {
  const nsc::Result creds = store_.Nsc({"generate", "creds", "-a", "A", "-n", "u"});
  const size_t at = creds.Stdout.find("\nSU");
  ASSERT_NE(at, std::string::npos) << creds.Stdout;
  const std::string seed = creds.Stdout.substr(at + 1, 58);

  for (const char* key : {"j", "Right", "j"}) tmux_.Keys(key);
  ASSERT_TRUE(tmux_.WaitForText(" Selected: user u ")) << tmux_.Last();
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitForAll({"corvane — user u — operator acme", "Identity"})) << tmux_.Last();
  tmux_.Keys("c");
  ASSERT_TRUE(tmux_.WaitForText("Show the credentials (nsc generate creds)")) << tmux_.Last();
  tmux_.Keys("generate creds");  // the picker's filter
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitForAll({"Credentials of u", "NKEY SEED", seed})) << tmux_.Last();

  tmux_.Keys("Escape");
  ASSERT_TRUE(tmux_.WaitForAll(
      {"corvane — user u — operator acme", "Identity", " Name                   u"},
      {"NKEY SEED", seed, "BEGIN"}))
      << tmux_.Last();
  // Nor anywhere the pane leads to and back.
  tmux_.Keys("Escape");
  ASSERT_TRUE(tmux_.WaitForAll({" Selected: user u "}, {"NKEY SEED", seed})) << tmux_.Last();
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitForAll({"Identity"}, {"NKEY SEED", seed})) << tmux_.Last();
  tmux_.Keys("q");
  tmux_.Keys("q");
  ASSERT_TRUE(WaitForPrompt(tmux_)) << tmux_.Last();
}

}  // namespace
}  // namespace corvane::e2e
