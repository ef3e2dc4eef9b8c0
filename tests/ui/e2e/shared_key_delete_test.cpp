// corvane in tmux deleting a user added with the key of another user of its
// account: the preview says that the revocation, being of the key, revokes
// that other user too, and that the key stays in the keystore for it, named
// as the deleted user's; once run, the other user still has its seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "nsc/claims.h"
#include "support/flowed.h"
#include "support/temp_store.h"
#include "ui/e2e/tmux.h"

namespace corvane::e2e {
namespace {

using corvane::testing::Flowed;

TEST(SharedKeyDeleteE2ETest, ThePreviewNamesTheUserThatSharesTheKey) {
  ASSERT_FALSE(Binary().empty()) << "CORVANE_BINARY is not set";
  corvane::testing::TempStore store;
  store.Nsc({"add", "operator", "-n", "acme"});
  store.Nsc({"add", "account", "-n", "A"});
  store.Nsc({"add", "user", "-a", "A", "-n", "u"});
  const nsc::Result described =
      store.Nsc({"describe", "user", "-a", "A", "-n", "u", "--field", "sub"});
  std::string key = described.Stdout;
  key.erase(std::remove_if(key.begin(), key.end(), [](char c) { return c == '"' || c == '\n'; }),
            key.end());
  ASSERT_EQ(key.size(), 56u) << described.Output();
  store.Nsc({"add", "user", "-a", "A", "-n", "v", "-k", key});
  Tmux tmux;
  ASSERT_NO_FATAL_FAILURE(Launch(tmux, store.Dir(), "   ▸ A "));

  for (const char* k : {"j", "Right", "j", "j"}) tmux.Keys(k);
  ASSERT_TRUE(tmux.WaitForText(" Selected: user v ")) << tmux.Last();
  tmux.Keys("d");
  ASSERT_TRUE(tmux.WaitForText("Delete user v of account A")) << tmux.Last();
  // Revoke (the first row), then the private key two rows below.
  for (const char* k : {"Space", "Down", "Down", "Space"}) tmux.Keys(k);
  tmux.Keys("C-s");
  const std::string revoked = "Note: the revocation is of the public key " + nsc::ShortKey(key) +
                              ", which user u of account A shares: it revokes u too";
  const std::string kept = "Note: the private key " + nsc::ShortKey(key) +
                           " of v (used by user u of account A) stays in the keystore because "
                           "another JWT uses it";
  ASSERT_TRUE(tmux.WaitFor([&](const std::string& pane) {
    const std::string text = Flowed(pane);
    return text.find("delete user -a A -n v --revoke") != std::string::npos &&
           text.find(revoked) != std::string::npos && text.find(kept) != std::string::npos;
  })) << tmux.Last();

  tmux.Keys("y");
  ASSERT_TRUE(tmux.WaitForText("✓ 1 command(s) ran.")) << tmux.Last();
  tmux.Keys("q");
  ASSERT_TRUE(tmux.WaitForText(" Selected: ")) << tmux.Last();
  const nsc::Result creds = store.Nsc({"generate", "creds", "-a", "A", "-n", "u"});
  EXPECT_NE(creds.Output().find("BEGIN USER NKEY SEED"), std::string::npos) << creds.Output();
  tmux.Keys("q");
  ASSERT_TRUE(WaitForPrompt(tmux)) << tmux.Last();
}

}  // namespace
}  // namespace corvane::e2e
