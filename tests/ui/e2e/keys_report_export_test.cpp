// corvane in tmux on a store made by the real nsc: "K" lists the keys, "X"
// shows nsc's expirations report, and "I" on a user writes its JWT to a file
// (the preset name, in the working directory) that nsc reads back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/sample_store.h"
#include "support/scratch_dir.h"
#include "support/temp_store.h"
#include "ui/e2e/tmux.h"

namespace corvane::e2e {
namespace {

TEST(KeysReportExportE2ETest, KeysThenReportThenUserJWTToAFile) {
  ASSERT_FALSE(Binary().empty()) << "CORVANE_BINARY is not set";
  corvane::testing::TempStore store;
  const corvane::testing::SampleStore sample = corvane::testing::MakeSampleStore(store);
  corvane::testing::ScratchDir out;
  Tmux tmux;
  ASSERT_NO_FATAL_FAILURE(Launch(tmux, store.Dir(), "   ▸ alpha", "", out.Path()));

  tmux.Keys("K");
  ASSERT_TRUE(
      tmux.WaitForAll({"Keys of operator acme", " alice ", sample.Alice.Key, "a generate an nkey"}))
      << tmux.Last();
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitForText("   ▸ alpha")) << tmux.Last();

  tmux.Keys("X");
  ASSERT_TRUE(tmux.WaitForAll({"Expiration report (within 1M)", "soon", "acme/alpha/expiring"}))
      << tmux.Last();
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitForText("   ▸ alpha")) << tmux.Last();

  // alice is the first user of alpha, the first account after SYS.
  for (const char* key : {"j", "j", "Right", "j"}) tmux.Keys(key);
  ASSERT_TRUE(tmux.WaitForText(" Selected: user alice")) << tmux.Last();
  tmux.Keys("I");
  ASSERT_TRUE(tmux.WaitForText("Export the JWT of user alice to a file…")) << tmux.Last();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("Write the JWT of alice to")) << tmux.Last();
  tmux.Keys("Enter");
  // nsc writes into a private directory, from which the file is moved into place.
  ASSERT_TRUE(tmux.WaitForAll(
      {"describe user -a alpha -n alice --raw --output-file", "/.corvane-", "mv -T", "alice.jwt"}))
      << tmux.Last();
  tmux.Keys("y");
  ASSERT_TRUE(tmux.WaitForText("✓ 4 command(s) ran.")) << tmux.Last();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText(" Selected: user alice")) << tmux.Last();
  tmux.Keys("q");
  ASSERT_TRUE(WaitForPrompt(tmux)) << tmux.Last();

  const std::string file = (out.Path() / "alice.jwt").string();
  ASSERT_TRUE(std::filesystem::exists(file));
  const nsc::Result described = store.Nsc({"describe", "jwt", "-f", file, "--json"});
  EXPECT_NE(described.Stdout.find(sample.Alice.Key), std::string::npos) << described.Stdout;
}

}  // namespace
}  // namespace corvane::e2e
