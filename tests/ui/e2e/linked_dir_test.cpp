// corvane in tmux on a store whose account A keeps its users directory
// outside the store, linked back: the tree says so on A's row, and so do
// A's details; the details of a user of A say its JWT lies behind the link,
// and an edit of that user is refused before any preview, the editor kept
// open, leaving the JWT outside the store as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_store.h"
#include "ui/e2e/tmux.h"

namespace corvane::e2e {
namespace {

std::string slurp(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(LinkedDirE2ETest, ShowsALinkedUsersDirectoryAndRefusesAnEditThroughIt) {
  ASSERT_FALSE(Binary().empty()) << "CORVANE_BINARY is not set";
  corvane::testing::TempStore store;
  store.Nsc({"add", "operator", "-n", "acme"});
  store.Nsc({"add", "account", "-n", "A"});
  store.Nsc({"add", "user", "-a", "A", "-n", "u"});
  const fs::path users = store.Dir() / "acme" / "accounts" / "A" / "users";
  const fs::path outside = store.Dir() / "outside";
  fs::rename(users, outside);
  fs::create_directory_symlink(outside, users);
  const std::string before = slurp(outside / "u.jwt");
  Tmux tmux;
  ASSERT_NO_FATAL_FAILURE(Launch(tmux, store.Dir(), "   ▸ A "));

  tmux.Keys("j");
  ASSERT_TRUE(tmux.WaitForAll({" Selected: account A ", "1 users, ⚠ users directory"}))
      << tmux.Last();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForAll({"Directory link", "⚠ its users directory,"})) << tmux.Last();
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitForText(" Selected: account A ")) << tmux.Last();

  tmux.Keys("Right");
  tmux.Keys("j");
  ASSERT_TRUE(tmux.WaitForText(" Selected: user u ")) << tmux.Last();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForAll({"JWT file", "⚠ its JWT file lies in"})) << tmux.Last();
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitForText(" Selected: user u ")) << tmux.Last();

  ASSERT_NO_FATAL_FAILURE(AllowPublish(tmux, "orders.>"));
  // The refusal comes before any preview and keeps the editor open with
  // what was typed, the message whole under it.
  tmux.Keys("C-s");
  ASSERT_TRUE(
      tmux.WaitForAll({"Edit user u of account A", "Publish allow:                     orders.>",
                       "the JWT file of user \"u\" of account \"A\"",
                       "nsc would write this change through the link; nothing was"},
                      {"Preview"}))
      << tmux.Last();
  EXPECT_EQ(slurp(outside / "u.jwt"), before);
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitForText(" Selected: user u ")) << tmux.Last();

  tmux.Keys("q");
  ASSERT_TRUE(WaitForPrompt(tmux)) << tmux.Last();
}

}  // namespace
}  // namespace corvane::e2e
