// corvane in tmux editing an account made by the real nsc: "e" on the
// account, a new connection limit and a generated signing key through the
// key list, OK and confirm; nsc then reports both, and "s" lists the key.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "nsc/store.h"
#include "support/sample_store.h"
#include "support/temp_store.h"
#include "ui/e2e/tmux.h"

namespace corvane::e2e {
namespace {

TEST(AccountSigningKeyE2ETest, EditALimitAndGenerateASigningKey) {
  ASSERT_FALSE(Binary().empty()) << "CORVANE_BINARY is not set";
  corvane::testing::TempStore store;
  corvane::testing::MakeSampleStore(store);
  Tmux tmux;
  ASSERT_TRUE(tmux.Start()) << tmux.Last();

  StartOn(tmux, store.Dir());
  ASSERT_TRUE(tmux.WaitForText("   ▸ alpha")) << tmux.Last();
  for (const char* key : {"j", "j"}) tmux.Keys(key);
  ASSERT_TRUE(tmux.WaitForText(" Selected: account alpha")) << tmux.Last();
  tmux.Keys("e");
  ASSERT_TRUE(tmux.WaitForText("Edit account alpha")) << tmux.Last();

  // From "Description" down to "Max connections": nine rows.
  for (int i = 0; i < 9; ++i) tmux.Keys("j");
  tmux.Keys("Enter");
  for (const char* key : {"BSpace", "BSpace", "1", "2", "Enter"}) tmux.Keys(key);
  ASSERT_TRUE(tmux.WaitForText("Max connections")) << tmux.Last();
  // On to "Signing keys": eighteen rows further.
  for (int i = 0; i < 18; ++i) tmux.Keys("j");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForAll({"Signing keys", "» type an account public key"})) << tmux.Last();
  tmux.Keys("Enter");  // "generate" is the first entry
  ASSERT_TRUE(tmux.WaitForText("✓ generate")) << tmux.Last();
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitForAll({"Edit account alpha", "▸ Signing keys:", "generate"}))
      << tmux.Last();
  tmux.Keys("C-s");
  ASSERT_TRUE(tmux.WaitForAll({"Edit account alpha", "--conns 12", "--sk generate"}))
      << tmux.Last();
  tmux.Keys("y");
  ASSERT_TRUE(tmux.WaitForText("✓")) << tmux.Last();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText(" Selected: account alpha")) << tmux.Last();

  const nsc::Result described = store.Nsc({"describe", "account", "-n", "alpha", "--json"});
  const nlohmann::json claims = nlohmann::json::parse(nsc::jsonOf(described));
  EXPECT_EQ(claims["nats"]["limits"]["conn"], 12);
  ASSERT_EQ(claims["nats"]["signing_keys"].size(), 1u);
  const std::string key = claims["nats"]["signing_keys"][0];

  tmux.Keys("s");
  ASSERT_TRUE(tmux.WaitForAll({"Signing keys of account alpha", key.substr(0, 40)})) << tmux.Last();
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitForText(" Selected: account alpha")) << tmux.Last();
  tmux.Keys("q");
  ASSERT_TRUE(WaitForPrompt(tmux)) << tmux.Last();
}

}  // namespace
}  // namespace corvane::e2e
