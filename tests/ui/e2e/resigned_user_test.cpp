// corvane in tmux started with -K naming the account's own key, editing a
// user that the account's "reader" role signed: the preview says that -K
// signs the user again and names both signers; once run, nsc shows the
// account's key as the user's issuer. Started with -K naming a scoped role
// instead, an edit of a user holding limits of its own is refused before
// the preview, saying why and what to do.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "nsc/store.h"
#include "support/temp_store.h"
#include "ui/e2e/tmux.h"

namespace corvane::e2e {
namespace {

TEST(ResignedUserE2ETest, ThePreviewNamesTheSignerAnEditUnderKGivesTheUser) {
  ASSERT_FALSE(Binary().empty()) << "CORVANE_BINARY is not set";
  corvane::testing::TempStore store;
  store.Nsc({"add", "operator", "-n", "acme"});
  store.Nsc({"add", "account", "-n", "A"});
  store.Nsc({"edit", "signing-key", "-a", "A", "--sk", "generate", "--role", "reader",
             "--allow-sub", "r.>"});
  store.Nsc({"add", "user", "-a", "A", "-n", "r", "-K", "reader"});
  const nlohmann::json account =
      nlohmann::json::parse(nsc::jsonOf(store.Nsc({"describe", "account", "-n", "A", "--json"})));
  const std::string key = account["sub"];
  Tmux tmux;
  ASSERT_TRUE(tmux.Start()) << tmux.Last();

  tmux.Line(Binary() + " -H " + store.Dir().string() + " -K " + key);
  ASSERT_TRUE(tmux.WaitForText("   ▸ A ")) << tmux.Last();
  for (const char* k : {"j", "Right", "j"}) tmux.Keys(k);
  ASSERT_TRUE(tmux.WaitForText(" Selected: user r ")) << tmux.Last();
  tmux.Keys("e");
  ASSERT_TRUE(tmux.WaitForText("Edit user r of account A")) << tmux.Last();
  // A scoped user's editor opens on its tags, its first row to edit.
  ASSERT_TRUE(tmux.WaitForText("▸ Tags:")) << tmux.Last();
  tmux.Keys("Enter");
  tmux.Keys("audited");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("Tags:                   audited")) << tmux.Last();
  tmux.Keys("C-s");
  ASSERT_TRUE(tmux.WaitForAll({"Preview — Edit user r in account A",
                               "Note: -K signs user r again: its signer changes from the signing",
                               "role reader"}))
      << tmux.Last();
  tmux.Keys("y");
  ASSERT_TRUE(tmux.WaitForText("✓ 1 command(s) ran.")) << tmux.Last();
  tmux.Keys("q");
  ASSERT_TRUE(tmux.WaitForText(" Selected: user r ")) << tmux.Last();
  tmux.Keys("q");
  ASSERT_TRUE(WaitForPrompt(tmux)) << tmux.Last();

  const nlohmann::json user = nlohmann::json::parse(
      nsc::jsonOf(store.Nsc({"describe", "user", "-a", "A", "-n", "r", "--json"})));
  EXPECT_EQ(user["iss"], key);
  EXPECT_EQ(user["nats"]["tags"], (nlohmann::json{"audited"}));
}

// The same under -K reader for a user of the account's own key, whose
// limits of -1 are its own: nsc would refuse to sign it with the scoped
// key, and the save is refused before the preview, saying what to do.
TEST(ResignedUserE2ETest, AnEditUnderAScopedKOfAUserHoldingItsOwnIsRefused) {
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
  ASSERT_TRUE(tmux.Start()) << tmux.Last();

  tmux.Line(Binary() + " -H " + store.Dir().string() + " -K reader");
  ASSERT_TRUE(tmux.WaitForText("   ▸ A ")) << tmux.Last();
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
  tmux.Keys("q");
  ASSERT_TRUE(WaitForPrompt(tmux)) << tmux.Last();
  EXPECT_EQ(nsc::jsonOf(store.Nsc({"describe", "user", "-a", "A", "-n", "own", "--json"})), before);
}

}  // namespace
}  // namespace corvane::e2e
