// corvane in tmux changing a user in a store made by the real nsc: open the
// editor, change a permission and a limit, preview, confirm, read the result,
// check with nsc that the store changed, then validate the store.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/temp_store.h"
#include "ui/e2e/tmux.h"

namespace corvane::e2e {
namespace {

TEST(EditUserE2ETest, EditPreviewConfirmReloadThenValidate) {
  ASSERT_FALSE(Binary().empty()) << "CORVANE_BINARY is not set";
  corvane::testing::TempStore store;
  store.Nsc({"add", "operator", "-n", "acme", "--sys"});
  store.Nsc({"add", "account", "-n", "A"});
  store.Nsc({"add", "user", "-a", "A", "-n", "u"});
  store.Nsc({"add", "user", "-a", "A", "-n", "old", "--expiry", "2020-01-01"});
  Tmux tmux;
  ASSERT_NO_FATAL_FAILURE(Launch(tmux, store.Dir(), "   ▸ A "));

  for (const char* key : {"j", "Right", "j", "j"}) tmux.Keys(key);
  ASSERT_TRUE(tmux.WaitForText(" Selected: user u ")) << tmux.Last();

  ASSERT_NO_FATAL_FAILURE(AllowPublish(tmux, "orders.>"));
  // Eight rows further down is "Max subscriptions", which holds -1.
  for (int i = 0; i < 8; ++i) tmux.Keys("Down");
  for (const char* key : {"Enter", "BSpace", "BSpace", "1", "0", "Enter"}) tmux.Keys(key);
  ASSERT_TRUE(tmux.WaitForText("Max subscriptions:                 10")) << tmux.Last();

  tmux.Keys("C-s");
  ASSERT_TRUE(tmux.WaitForAll({"Preview — Edit user u in account A", "[1/1] apply the changes",
                               "edit user -a A -n u --allow-pub 'orders.>' --subs 10"}))
      << tmux.Last();
  tmux.Keys("y");
  ASSERT_TRUE(tmux.WaitForAll(
      {"Result — Edit user u in account A", "✓ 1 command(s) ran.", "[ OK ] edited user \"u\""}))
      << tmux.Last();
  tmux.Keys("q");
  ASSERT_TRUE(tmux.WaitForAll({" Selected: user u ", "pub 1"})) << tmux.Last();

  const nsc::Result described = store.Nsc({"describe", "user", "-a", "A", "-n", "u", "--json"});
  const nlohmann::json claims = nlohmann::json::parse(described.Stdout, nullptr, false);
  EXPECT_EQ(claims["nats"]["pub"]["allow"], (nlohmann::json{"orders.>"}));
  EXPECT_EQ(claims["nats"]["subs"], 10);

  tmux.Keys("V");
  ASSERT_TRUE(tmux.WaitForAll({"Validation (nsc validate -A) — failed",
                               "✗ nsc validate -A: Error: validation found errors",
                               "user \"old\": claim is expired"}))
      << tmux.Last();
  tmux.Keys("q");
  ASSERT_TRUE(tmux.WaitForText(" Selected: user u ")) << tmux.Last();
  tmux.Keys("q");
  ASSERT_TRUE(WaitForPrompt(tmux)) << tmux.Last();
}

}  // namespace
}  // namespace corvane::e2e
