// corvane in tmux building a store from nothing: initialise an environment,
// add an account and a user, rename the user, delete it and quit. nsc
// describe confirms every step.
#include <gtest/gtest.h>

#include <string>

#include "support/temp_store.h"
#include "ui/e2e/tmux.h"

namespace corvane::e2e {
namespace {

class StoreLifecycleE2ETest : public ::testing::Test {
 protected:
  // Whether nsc describes the entity.
  bool Exists(const nsc::ArgList& args) {
    nsc::ArgList all{"describe"};
    all.insert(all.end(), args.begin(), args.end());
    return store_.Runner().Run(all).OK();
  }

  // ctrl+s on the open dialog, y on the preview, enter on the result once
  // every command succeeded; waits for the reloaded main screen.
  void SaveRunAndReturn() {
    tmux_.Keys("C-s");
    ASSERT_TRUE(tmux_.WaitForText("enter/y run")) << tmux_.Last();
    tmux_.Keys("y");
    ASSERT_TRUE(tmux_.WaitForText("command(s) ran.")) << tmux_.Last();
    tmux_.Keys("Enter");
    ASSERT_TRUE(tmux_.WaitForText("Selected:")) << tmux_.Last();
  }

  // Replaces the text of the row under the editor's cursor.
  void TypeInto(const std::string& text) {
    tmux_.Keys("Enter");
    tmux_.Keys("C-u");
    for (char c : text) tmux_.Keys(std::string(1, c));
    tmux_.Keys("Enter");
  }

  corvane::testing::TempStore store_;
  Tmux tmux_;
};

TEST_F(StoreLifecycleE2ETest, InitAddRenameDeleteAndQuit) {
  ASSERT_FALSE(Binary().empty()) << "CORVANE_BINARY is not set";
  ASSERT_TRUE(tmux_.Start()) << tmux_.Last();
  tmux_.Line(Binary() + " -H " + store_.Dir().string());
  ASSERT_TRUE(tmux_.WaitForText("The store has no operators yet.")) << tmux_.Last();

  // enter opens the switcher; the second entry initialises an environment.
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitForText("» initialize a new environment")) << tmux_.Last();
  tmux_.Keys("Down");
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitForAll({"Initialize an environment (nsc init)", store_.Dir().string()}))
      << tmux_.Last();
  TypeInto("lab");
  SaveRunAndReturn();
  ASSERT_TRUE(tmux_.WaitForText("operator lab")) << tmux_.Last();
  EXPECT_TRUE(Exists({"operator", "-n", "lab"}));
  EXPECT_TRUE(Exists({"account", "-n", "lab"}));

  tmux_.Keys("A");
  ASSERT_TRUE(tmux_.WaitForText("New account")) << tmux_.Last();
  TypeInto("sales");
  SaveRunAndReturn();
  ASSERT_TRUE(tmux_.WaitForText("sales")) << tmux_.Last();
  EXPECT_TRUE(Exists({"account", "-n", "sales"}));

  // The accounts are sorted, so sales is the last row.
  tmux_.Keys("End");
  ASSERT_TRUE(tmux_.WaitForText("Selected: account sales")) << tmux_.Last();
  tmux_.Keys("a");
  ASSERT_TRUE(tmux_.WaitForText("New user in account sales")) << tmux_.Last();
  TypeInto("ann");
  SaveRunAndReturn();
  EXPECT_TRUE(Exists({"user", "-a", "sales", "-n", "ann"}));

  tmux_.Keys("Right");
  tmux_.Keys("End");
  ASSERT_TRUE(tmux_.WaitForText("Selected: user ann")) << tmux_.Last();
  tmux_.Keys("n");
  ASSERT_TRUE(tmux_.WaitForText("Rename user ann of account sales")) << tmux_.Last();
  TypeInto("anna");
  SaveRunAndReturn();
  EXPECT_FALSE(Exists({"user", "-a", "sales", "-n", "ann"}));
  EXPECT_TRUE(Exists({"user", "-a", "sales", "-n", "anna"}));

  tmux_.Keys("End");
  ASSERT_TRUE(tmux_.WaitForText("Selected: user anna")) << tmux_.Last();
  tmux_.Keys("d");
  ASSERT_TRUE(tmux_.WaitForText("Delete user anna of account sales")) << tmux_.Last();
  SaveRunAndReturn();
  EXPECT_FALSE(Exists({"user", "-a", "sales", "-n", "anna"}));
  EXPECT_TRUE(Exists({"account", "-n", "sales"}));

  tmux_.Keys("q");
  ASSERT_TRUE(WaitForPrompt(tmux_)) << tmux_.Last();
}

}  // namespace
}  // namespace corvane::e2e
