// The checks a plan makes before its first command, on hand-made stores
// and files; the whole flow against the real nsc is in the interface's tests.
#include "nsc/plan_checks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/scratch_dir.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;

Command nscCommand(ArgList args) {
  return Command{std::move(args), "step", false, {}, {}};
}

// nsc fails on an account directory without its JWT only when it files a
// user it writes, and a restore step that imports a user counts too.
TEST(CheckAccountDirsTest, RefusesOnlyPlansThatWriteAUser) {
  corvane::testing::ScratchDir dir("corvane-stray");
  Store store;
  store.Op = std::make_unique<Operator>();
  store.Op->Name = "op";
  store.Op->Dir = (dir.Path() / "op").string();
  fs::create_directories(dir.Path() / "op/accounts/A");
  std::ofstream(dir.Path() / "op/accounts/A/A.jwt") << "eyJ";

  Plan deleteAccount;
  deleteAccount.Cmds = {nscCommand({"delete", "account", "-n", "A"})};
  Plan addUser;
  addUser.Cmds = {nscCommand({"add", "user", "-a", "A", "-n", "u"})};
  Plan renameUser;  // the re-add fails over to importing the old user again
  renameUser.Cmds = {nscCommand({"delete", "user", "-a", "A", "-n", "u"}),
                     nscCommand({"add", "user", "-a", "A", "-n", "v"})};
  renameUser.Cmds[0].Restore = {nscCommand({"import", "user", "--file", "/tmp/u.jwt"})};
  Plan restoreOnly;
  restoreOnly.Cmds = {nscCommand({"delete", "user", "-a", "A", "-n", "u"})};
  restoreOnly.Cmds[0].Restore = {nscCommand({"import", "user", "--file", "/tmp/u.jwt"})};

  for (const Plan* plan : {&deleteAccount, &addUser, &renameUser, &restoreOnly}) {
    EXPECT_EQ(CheckAccountDirs(store, *plan), std::nullopt);
  }
  fs::create_directories(dir.Path() / "op/accounts/0stray/users");
  const std::string why = "the account directory " + store.Op->Dir +
                          "/accounts/0stray holds no JWT (0stray.jwt): nsc refuses to write a "
                          "user while it is in the store; move it out of " +
                          store.Op->Dir + "/accounts, then make the change again";
  EXPECT_EQ(CheckAccountDirs(store, deleteAccount), std::nullopt);
  for (const Plan* plan : {&addUser, &renameUser, &restoreOnly}) {
    const std::optional<Error> err = CheckAccountDirs(store, *plan);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->Message(), why);
  }
}

// A -K key file that is a FIFO hangs the commands that sign with it; those
// run without the session's key do not read it.
TEST(KeyFileBlockingTest, RefusesTheFirstCommandThatGetsTheKey) {
  corvane::testing::ScratchDir dir("corvane-keyfile");
  const std::string fifo = (dir.Path() / "key.nk").string();
  const std::string plain = (dir.Path() / "plain.nk").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(plain) << "SA";
  Plan plan;
  plan.Cmds = {nscCommand({"push", "-a", "A"}), nscCommand({"edit", "account", "-n", "A"})};
  plan.Cmds[0].WithoutKey = true;
  EXPECT_EQ(KeyFileBlocking(plain, plan), std::nullopt);
  EXPECT_EQ(KeyFileBlocking("", plan), std::nullopt);
  const std::optional<Error> err = KeyFileBlocking(fifo, plan);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->Message(), "nsc edit account -n A not run: nsc would block reading " + fifo +
                                ", which is not a regular file; remove it");
  plan.Cmds.pop_back();
  EXPECT_EQ(KeyFileBlocking(fifo, plan), std::nullopt);
}

}  // namespace
}  // namespace corvane::nsc
