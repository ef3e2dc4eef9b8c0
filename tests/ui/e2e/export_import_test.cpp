// corvane in tmux against a store made by the real nsc: "x" on an account
// opens its exports, "a" adds one through the editor and the preview, and the
// reloaded table lists it; then "i" on another account imports it, and nsc
// describes both accounts with them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "nsc/store.h"
#include "support/sample_store.h"
#include "support/temp_store.h"
#include "ui/e2e/tmux.h"

namespace corvane::e2e {
namespace {

TEST(ExportImportE2ETest, AddsAnExportAndImportsItIntoAnotherAccount) {
  ASSERT_FALSE(Binary().empty()) << "CORVANE_BINARY is not set";
  corvane::testing::TempStore store;
  const corvane::testing::SampleStore sample = corvane::testing::MakeSampleStore(store);
  Tmux tmux;
  ASSERT_TRUE(tmux.Start()) << tmux.Last();

  StartOn(tmux, store.Dir());
  ASSERT_TRUE(tmux.WaitForText("   ▸ alpha")) << tmux.Last();
  for (const char* key : {"j", "j"}) tmux.Keys(key);
  ASSERT_TRUE(tmux.WaitForText(" Selected: account alpha")) << tmux.Last();

  tmux.Keys("x");
  ASSERT_TRUE(tmux.WaitForAll({"Exports of account alpha", "   no exports (a adds one)"}))
      << tmux.Last();
  tmux.Keys("a");
  ASSERT_TRUE(tmux.WaitForText("Add export to alpha")) << tmux.Last();
  for (const char* key : {"Down", "Enter"}) tmux.Keys(key);  // edit the subject
  tmux.Line("e2e.data");
  tmux.Keys("C-s");
  ASSERT_TRUE(tmux.WaitForAll(
      {"Preview — Add export e2e.data to account alpha", "add export -a alpha -s e2e.data"}))
      << tmux.Last();
  tmux.Keys("y");
  ASSERT_TRUE(tmux.WaitForText("✓ 1 command(s) ran.")) << tmux.Last();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForAll({"Exports of account alpha", " stream   e2e.data"}, {"no exports"}))
      << tmux.Last();

  tmux.Keys("q");
  ASSERT_TRUE(tmux.WaitForText(" Selected: account alpha")) << tmux.Last();
  tmux.Keys("j");
  ASSERT_TRUE(tmux.WaitForText(" Selected: account beta")) << tmux.Last();
  tmux.Keys("i");
  ASSERT_TRUE(tmux.WaitForAll({"Imports of account beta", "   no imports (a adds one)"}))
      << tmux.Last();
  tmux.Keys("a");
  ASSERT_TRUE(tmux.WaitForText("Add import to beta")) << tmux.Last();
  // Down to the source account, which cycles past "(type a key below)" and SYS.
  for (const char* key : {"Down", "Right", "Right"}) tmux.Keys(key);
  for (const char* key : {"Down", "Down", "Enter"}) tmux.Keys(key);  // edit the remote subject
  tmux.Line("e2e.data");
  tmux.Keys("C-s");
  ASSERT_TRUE(tmux.WaitForAll({"Preview — Add import e2e.data to account beta",
                               sample.Alpha.Key + " --remote-subject e2e.data"}))
      << tmux.Last();
  tmux.Keys("y");
  ASSERT_TRUE(tmux.WaitForText("✓ 1 command(s) ran.")) << tmux.Last();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForAll({"Imports of account beta", " stream   e2e.data        alpha"},
                              {"no imports"}))
      << tmux.Last();

  for (const char* key : {"q", "q"}) tmux.Keys(key);
  ASSERT_TRUE(WaitForPrompt(tmux)) << tmux.Last();

  const nlohmann::json alpha = nlohmann::json::parse(
      nsc::jsonOf(store.Nsc({"describe", "account", "-n", "alpha", "--json"})));
  ASSERT_EQ(alpha["nats"]["exports"].size(), 1u) << alpha.dump();
  EXPECT_EQ(alpha["nats"]["exports"][0]["subject"], "e2e.data");
  EXPECT_EQ(alpha["nats"]["exports"][0]["type"], "stream");
  const nlohmann::json beta = nlohmann::json::parse(
      nsc::jsonOf(store.Nsc({"describe", "account", "-n", "beta", "--json"})));
  ASSERT_EQ(beta["nats"]["imports"].size(), 1u) << beta.dump();
  EXPECT_EQ(beta["nats"]["imports"][0]["subject"], "e2e.data");
  EXPECT_EQ(beta["nats"]["imports"][0]["account"], sample.Alpha.Key);
}

}  // namespace
}  // namespace corvane::e2e
