// corvane in tmux on a store made by the real nsc: a blank path for saved
// credentials is refused, since a seed is written only where the user typed;
// a key export limited to one user, with every kind ticked and removal on, is
// marked dangerous and counts, kind by kind, the keys it writes and removes,
// the operator's and the account's among them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/sample_store.h"
#include "support/scratch_dir.h"
#include "support/temp_store.h"
#include "ui/e2e/tmux.h"

namespace corvane::e2e {
namespace {

TEST(KeyExportCredsE2ETest, ABlankCredsPathIsRefusedAndAKeyExportCountsWhatItMoves) {
  ASSERT_FALSE(Binary().empty()) << "CORVANE_BINARY is not set";
  corvane::testing::TempStore store;
  const corvane::testing::SampleStore sample = corvane::testing::MakeSampleStore(store);
  corvane::testing::ScratchDir out;
  Tmux tmux;
  ASSERT_NO_FATAL_FAILURE(Launch(tmux, store.Dir(), "   ▸ alpha", "", out.Path()));

  // alice is the first user of alpha, the first account after SYS.
  for (const char* key : {"j", "j", "Right", "j"}) tmux.Keys(key);
  ASSERT_TRUE(tmux.WaitForText(" Selected: user alice")) << tmux.Last();

  // Her creds file is there: the menu shows it first, then show, then save.
  tmux.Keys("c");
  ASSERT_TRUE(tmux.WaitForText("Save the credentials to a file…")) << tmux.Last();
  for (const char* key : {"Down", "Down", "Enter"}) tmux.Keys(key);
  ASSERT_TRUE(tmux.WaitForAll({"Save credentials to", "> alice.creds"})) << tmux.Last();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForAll({"Save credentials to", "a path is required"})) << tmux.Last();
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitForText(" Selected: user alice")) << tmux.Last();

  const std::string dir = (out.Path() / "keys").string();
  tmux.Keys("I");
  ASSERT_TRUE(tmux.WaitForText("Export keys to a directory (nsc export keys)…")) << tmux.Last();
  for (const char* key : {"Down", "Enter"}) tmux.Keys(key);
  ASSERT_TRUE(tmux.WaitForText("Export keys of operator acme")) << tmux.Last();
  tmux.Keys("Enter");
  tmux.Keys(dir);
  tmux.Keys("Enter");
  // Four kind toggles down is the account: (all), SYS, alpha.
  for (int i = 0; i < 5; ++i) tmux.Keys("Down");
  for (const char* key : {"Right", "Right", "Down", "Enter"}) tmux.Keys(key);
  tmux.Keys("alice");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForAll({"Limit to account:", "alpha", "Limit to user:", "alice"}))
      << tmux.Last();
  // Filter, the keys no one references, overwrite, then removal.
  for (int i = 0; i < 5; ++i) tmux.Keys("Down");
  tmux.Keys("Space");
  tmux.Keys("C-s");
  ASSERT_TRUE(tmux.WaitForAll(
      {"Preview — Export keys to " + dir, "⚠ This changes what servers or other accounts see",
       "export keys --dir " + dir + " --all", "--account alpha --user alice --remove",
       "Note: the export writes 4 keys: 2 operator keys, 1 account key and 1 user key",
       "Note: it removes from the keystore the same 4 keys: 2 operator keys, 1 account key and 1 "
       "user key"}))
      << tmux.Last();
  tmux.Keys("y");
  ASSERT_TRUE(tmux.WaitForText("✓ 3 command(s) ran.")) << tmux.Last();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText(" Selected: user alice")) << tmux.Last();
  tmux.Keys("q");
  ASSERT_TRUE(WaitForPrompt(tmux)) << tmux.Last();

  for (const std::string& key :
       {sample.Operator.Key, sample.SigningKey.Key, sample.Alpha.Key, sample.Alice.Key}) {
    EXPECT_TRUE(std::filesystem::exists(dir + "/" + key + ".nk")) << key;
    EXPECT_FALSE(std::filesystem::exists(corvane::testing::KeyFilePath(store, key))) << key;
  }
}

}  // namespace
}  // namespace corvane::e2e
