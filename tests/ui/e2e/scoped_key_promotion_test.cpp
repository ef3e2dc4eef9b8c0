// corvane in tmux giving a role to a plain signing key of account A that
// signed user u1 (which holds nsc's limits of -1 as its own): the preview
// warns, says the edit makes the key a scoped one, and names u1 as a user
// servers then refuse. Declined, the key stays plain.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "nsc/store.h"
#include "support/temp_store.h"
#include "ui/e2e/tmux.h"

namespace corvane::e2e {
namespace {

nlohmann::json signingKeys(const corvane::testing::TempStore& store) {
  const nsc::Result described = store.Nsc({"describe", "account", "-n", "A", "--json"});
  return nlohmann::json::parse(nsc::jsonOf(described))["nats"]["signing_keys"];
}

TEST(ScopedKeyPromotionE2ETest, ThePreviewNamesTheUsersAServerRefusesOnceTheKeyIsScoped) {
  ASSERT_FALSE(Binary().empty()) << "CORVANE_BINARY is not set";
  corvane::testing::TempStore store;
  store.Nsc({"add", "operator", "-n", "acme"});
  store.Nsc({"add", "account", "-n", "A"});
  store.Nsc({"edit", "account", "-n", "A", "--sk", "generate"});
  ASSERT_EQ(signingKeys(store).size(), 1u);
  const std::string key = signingKeys(store)[0];
  ASSERT_TRUE(store.Nsc({"add", "user", "-a", "A", "-n", "u1", "-K", key}).OK());
  Tmux tmux;
  ASSERT_NO_FATAL_FAILURE(Launch(tmux, store.Dir(), "   ▸ A "));

  tmux.Keys("j");
  ASSERT_TRUE(tmux.WaitForText(" Selected: account A")) << tmux.Last();
  tmux.Keys("s");
  ASSERT_TRUE(tmux.WaitForText("Signing keys of account A")) << tmux.Last();
  tmux.Keys("e");
  ASSERT_TRUE(tmux.WaitForText("Scope of signing key")) << tmux.Last();
  tmux.Keys("Enter");
  tmux.Keys("ops");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("ops")) << tmux.Last();
  tmux.Keys("C-s");
  ASSERT_TRUE(tmux.WaitForAll(
      {"⚠ This changes what servers", "--role ops", "plain signing key", "1 of them: u1"}))
      << tmux.Last();
  tmux.Keys("n");
  ASSERT_TRUE(tmux.WaitForText("Signing keys of account A")) << tmux.Last();
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitForText(" Selected: account A")) << tmux.Last();
  tmux.Keys("q");
  ASSERT_TRUE(WaitForPrompt(tmux)) << tmux.Last();
  EXPECT_TRUE(signingKeys(store)[0].is_string()) << signingKeys(store);
}

}  // namespace
}  // namespace corvane::e2e
