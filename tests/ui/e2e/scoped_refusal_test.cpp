// corvane in tmux started with -K naming the "reader" role of a scoped
// signing key, editing a user the account's own key made, whose limits of
// -1 are its own: nsc would refuse to sign it with the scoped key, so the
// save is refused before the preview, saying which key, what the user holds
// and what to do, in the editor, which stays open with the tag typed; the
// user's JWT is left as it was.
#include <gtest/gtest.h>

#include <string>

#include "nsc/store.h"
#include "support/temp_store.h"
#include "ui/e2e/tmux.h"

namespace corvane::e2e {
namespace {

TEST(ScopedRefusalE2ETest, AnEditUnderAScopedKOfAUserHoldingItsOwnIsRefused) {
  ASSERT_FALSE(Binary().empty()) << "CORVANE_BINARY is not set";
  corvane::testing::TempStore store;
  store.Nsc({"add", "operator", "-n", "acme"});
  store.Nsc({"add", "account", "-n", "A"});
  store.Nsc({"edit", "signing-key", "-a", "A", "--sk", "generate", "--role", "reader",
             "--allow-sub", "r.>"});
  store.Nsc({"add", "user", "-a", "A", "-n", "own"});
  const std::string before =
      nsc::jsonOf(store.Nsc({"describe", "user", "-a", "A", "-n", "own", "--json"}));
  Tmux tmux;
  ASSERT_NO_FATAL_FAILURE(Launch(tmux, store.Dir(), "   ▸ A ", " -K reader"));

  for (const char* k : {"j", "Right", "j"}) tmux.Keys(k);
  ASSERT_TRUE(tmux.WaitForText(" Selected: user own ")) << tmux.Last();
  tmux.Keys("e");
  ASSERT_TRUE(tmux.WaitForText("Edit user own of account A")) << tmux.Last();
  // The row under the bearer token: its tags.
  tmux.Keys("Down");
  ASSERT_TRUE(tmux.WaitForText("▸ Tags:")) << tmux.Last();
  tmux.Keys("Enter");
  tmux.Keys("audited");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("audited")) << tmux.Last();
  tmux.Keys("C-s");
  ASSERT_TRUE(
      tmux.WaitForAll({"-K reader is the scoped signing key of role reader", "nsc refuses to",
                       "holds a subscription limit of -1", "Not run: make this edit without -K",
                       "clear the user's own permissions and limits"}))
      << tmux.Last();
  EXPECT_EQ(tmux.Last().find("Preview"), std::string::npos) << tmux.Last();
  EXPECT_NE(tmux.Last().find("Edit user own of account A"), std::string::npos) << tmux.Last();
  EXPECT_NE(tmux.Last().find("audited"), std::string::npos) << tmux.Last();
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitForText(" Selected: user own ")) << tmux.Last();
  tmux.Keys("q");
  ASSERT_TRUE(WaitForPrompt(tmux)) << tmux.Last();
  EXPECT_EQ(nsc::jsonOf(store.Nsc({"describe", "user", "-a", "A", "-n", "own", "--json"})), before);
}

}  // namespace
}  // namespace corvane::e2e
