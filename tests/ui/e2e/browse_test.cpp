// corvane in tmux browsing a store made by the real nsc: expand an account,
// filter to one user, open its details, switch to the raw JSON and back,
// leave the pane, clear the filter and quit.
#include <gtest/gtest.h>

#include <string>

#include "support/sample_store.h"
#include "support/temp_store.h"
#include "ui/e2e/tmux.h"

namespace corvane::e2e {
namespace {

TEST(BrowseE2ETest, ExpandFilterDetailsJSONBackAndQuit) {
  ASSERT_FALSE(Binary().empty()) << "CORVANE_BINARY is not set";
  corvane::testing::TempStore store;
  const corvane::testing::SampleStore sample = corvane::testing::MakeSampleStore(store);
  Tmux tmux;
  ASSERT_TRUE(tmux.Start()) << tmux.Last();

  StartOn(tmux, store.Dir());
  ASSERT_TRUE(tmux.WaitForText("   ▸ alpha")) << tmux.Last();

  for (const char* key : {"j", "j", "Right"}) tmux.Keys(key);
  ASSERT_TRUE(tmux.WaitForAll({"       keyless", "   ▾ alpha"})) << tmux.Last();

  tmux.Keys("/");
  for (const char* key : {"a", "l", "i", "c", "e"}) tmux.Keys(key);
  ASSERT_TRUE(tmux.WaitForText("Filter: alice")) << tmux.Last();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForAll({"(3 shown, esc clears)"}, {"keyless"})) << tmux.Last();

  tmux.Keys("Down");
  ASSERT_TRUE(tmux.WaitForText(" Selected: user alice")) << tmux.Last();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForAll(
      {"corvane — user alice — operator acme", " Public key             " + sample.Alice.Key}))
      << tmux.Last();

  tmux.Keys("J");
  ASSERT_TRUE(
      tmux.WaitForAll({"corvane — user alice (JSON)", "\"sub\": \"" + sample.Alice.Key + "\""}))
      << tmux.Last();
  tmux.Keys("J");
  ASSERT_TRUE(tmux.WaitForText("Identity")) << tmux.Last();

  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitForText(" Selected: user alice")) << tmux.Last();
  tmux.Keys("q");  // clears the filter
  ASSERT_TRUE(tmux.WaitForText("       keyless")) << tmux.Last();
  tmux.Keys("q");
  ASSERT_TRUE(WaitForPrompt(tmux)) << tmux.Last();
}

}  // namespace
}  // namespace corvane::e2e
