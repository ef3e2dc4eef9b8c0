// corvane in tmux started with -K naming the account's own key, editing a
// user that the account's "reader" role signed: the preview says that -K
// signs the user again and names both signers; once run, nsc shows the
// account's key as the user's issuer.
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
  ASSERT_NO_FATAL_FAILURE(Launch(tmux, store.Dir(), "   ▸ A ", " -K " + key));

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

}  // namespace
}  // namespace corvane::e2e
