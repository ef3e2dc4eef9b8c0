// Deleting and renaming accounts and users through the Model on a store made
// by the real nsc; each change is run, reloaded and checked in the store.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/next_second.h"
#include "support/sample_store.h"
#include "ui/live_test.h"

namespace corvane::ui {
namespace {

using namespace testing;
namespace fs = std::filesystem;
using corvane::testing::KeyFilePath;
using corvane::testing::WaitForNextSecond;

// Each test runs on a store built by the real nsc in a temp directory, loaded into a live Model by
// Start. Each change is previewed, run and read back from the reloaded store.
class LifecycleTest : public LiveTest {
 protected:
  // Operator "acme" with accounts alpha (users alice, bob) and beta (user
  // carl); beta is nsc's current account.
  void SetUp() override {
    temp_.Nsc({"add", "operator", "-n", "acme"});
    temp_.Nsc({"add", "account", "-n", "alpha"});
    // alice gets a publish allow and a tag, so a later rename can be checked to carry her settings
    // over.
    temp_.Nsc({"add", "user", "-a", "alpha", "-n", "alice", "--allow-pub", "a.>", "--tag", "t1"});
    temp_.Nsc({"add", "user", "-a", "alpha", "-n", "bob"});
    temp_.Nsc({"add", "account", "-n", "beta"});
    temp_.Nsc({"add", "user", "-a", "beta", "-n", "carl"});
    Start();
    ASSERT_TRUE(m_->store->Op);
  }

  // Empty when the user is missing or its JWT was not decoded.
  std::string PubOf(const std::string& account, const std::string& user) {
    const nsc::User* u = Acct(account).FindUser(user);
    return u != nullptr && u->Claims ? u->Claims->Claims.Subject : "";
  }

  std::string CredsOf(const std::string& account, const std::string& user) {
    // nsc keeps a user's creds at creds/acme/<account>/<user>.creds under the temp directory.
    return (temp_.Dir() / "creds" / "acme" / account / (user + ".creds")).string();
  }
};

TEST_F(LifecycleTest, DeleteUserWithItsCredsAndKey) {
  const std::string pub = PubOf("alpha", "bob");
  ASSERT_TRUE(fs::exists(CredsOf("alpha", "bob")));
  // Both files exist before the delete, so their absence afterwards shows that the two flags took
  // effect.
  ASSERT_TRUE(fs::exists(KeyFilePath(temp_, pub)));
  Select(nsc::KindUser, "bob", "alpha");
  Press("d");
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->title, "Delete user bob");
  for (const char* key : {"revoke", "creds", "keys"}) EXPECT_FALSE(m_->editor->on(key)) << key;
  // Turning creds and keys on adds --rm-creds and --rm-nkey to the delete command.
  Toggle("creds");
  Toggle("keys");
  Press("ctrl+s");
  EXPECT_EQ(Preview(), "delete user -a alpha -n bob --rm-creds --rm-nkey\n");
  RunPreviewed();
  EXPECT_EQ(Acct("alpha").FindUser("bob"), nullptr);
  EXPECT_NE(Acct("alpha").FindUser("alice"), nullptr);
  EXPECT_FALSE(fs::exists(CredsOf("alpha", "bob")));
  EXPECT_FALSE(fs::exists(KeyFilePath(temp_, pub)));
}

TEST_F(LifecycleTest, DeleteAccountRevokesItsUsersByDefault) {
  Select(nsc::KindAccount, "beta");
  Press("d");
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_NE(Plain(*m_).find("Delete account beta (1 users)"), std::string::npos);
  EXPECT_TRUE(m_->editor->on("revoke"));
  // Without an account server nothing carries the revocations anywhere.
  EXPECT_EQ(Row("revoke").label,
            "Revoke its users first (no account server: the revocations never leave this "
            "machine)");
  Press("ctrl+s");
  EXPECT_EQ(Preview(), "delete account -n beta --revoke\n");
  // The plan carries one note, the warning that the revocations stay on this machine.
  ASSERT_EQ(m_->plan.Notes.size(), 1u);
  EXPECT_NE(m_->plan.Notes[0].find("never leave this machine"), std::string::npos);
  const std::string result = RunPreviewed();
  EXPECT_EQ(result.find("✗"), std::string::npos) << result;
  // Only beta is gone after the reload, and alpha is still there.
  EXPECT_EQ(store().FindAccount("beta"), nullptr);
  EXPECT_NE(store().FindAccount("alpha"), nullptr);
}

TEST_F(LifecycleTest, RenameNscsCurrentAccountAlsoSelectsTheNewName) {
  const std::string pub = Acct("beta").Claims->Claims.Subject;
  Select(nsc::KindAccount, "beta");
  Press("n");
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->title, "Rename account beta");
  EXPECT_EQ(m_->editor->str("name"), "beta");

  // Another account's name in any letter case is taken; its own in another case is not.
  TypeInto("name", " ALPHA ");
  // The typed name is trimmed and compared without letter case, so " ALPHA " clashes with alpha.
  EXPECT_EQ(m_->editor->errMsg, "account \"ALPHA\" already exists");
  Press("esc");
  TypeInto("name", "gamma");
  Press("ctrl+s");
  // beta is nsc's current account, so the plan selects it again under its new name. Without that
  // step, nsc's current account would point at a name that no longer exists.
  EXPECT_EQ(Preview(), "rename account beta gamma --OK\nselect account gamma\n");
  RunPreviewed();
  EXPECT_EQ(store().FindAccount("beta"), nullptr);
  ASSERT_TRUE(Acct("gamma").Claims);
  // The renamed account keeps its identity key and its user carl.
  EXPECT_EQ(Acct("gamma").Claims->Claims.Subject, pub);
  EXPECT_NE(Acct("gamma").FindUser("carl"), nullptr);
  EXPECT_EQ(store().Env.Account, "gamma");
}

TEST_F(LifecycleTest, RenameOfAnotherAccountLeavesTheCurrentOneAndSameNameChangesNothing) {
  Select(nsc::KindAccount, "alpha");
  Press("n");
  Press("ctrl+s");
  // Saving with the unchanged name builds no plan and returns to the main screen.
  EXPECT_EQ(m_->scr, screenMain);
  EXPECT_EQ(m_->status, "Nothing to change");

  Press("n");
  // Beta clashes with the other account in another case, while Alpha is alpha's own name and
  // passes.
  TypeInto("name", "Beta");
  EXPECT_EQ(m_->editor->errMsg, "account \"Beta\" already exists");
  Press("esc");
  TypeInto("name", "Alpha");
  EXPECT_TRUE(m_->editor->errMsg.empty());
  TypeInto("name", "delta");
  Press("ctrl+s");
  // alpha is not nsc's current account, so no select command follows the rename.
  EXPECT_EQ(Preview(), "rename account alpha delta --OK\n");
  RunPreviewed();
  EXPECT_NE(Acct("delta").FindUser("alice"), nullptr);
  EXPECT_EQ(store().Env.Account, "beta");
}

// The clash messages put the name in quotes unescaped: account "Q"X" already exists.
TEST_F(LifecycleTest, RenameClashesQuoteTheNameAsOtherMessagesDo) {
  temp_.Nsc({"add", "account", "-n", "Q\"X"});
  temp_.Nsc({"add", "user", "-a", "alpha", "-n", "U\"V"});
  Reload();
  Select(nsc::KindAccount, "beta");
  Press("n");
  // Lowercase q"x clashes with the account Q"X added above, differing only in letter case.
  TypeInto("name", "q\"x");
  EXPECT_EQ(m_->editor->errMsg, "account \"q\\\"x\" already exists");
  Press("esc");
  Press("esc");
  Select(nsc::KindUser, "alice", "alpha");
  Press("n");
  TypeInto("name", "u\"v");
  EXPECT_EQ(m_->editor->errMsg, "user \"u\\\"v\" already exists in alpha");
}

// A rename writes the new name's files as an add does: what is on disk
// there, a dangling link or a directory without an account, is refused too.
TEST_F(LifecycleTest, RenameRefusesANameTheDiskHolds) {
  const fs::path accounts = temp_.Dir() / "acme" / "accounts";
  const fs::path outside = temp_.Dir() / "outside";
  // Both links point at outside, which is never created. One sits where an account named gone
  // would go, the other where the JWT of a user named evil would go.
  fs::create_directory_symlink(outside, accounts / "gone");
  fs::create_symlink(outside, accounts / "alpha" / "users" / "evil.jwt");
  Select(nsc::KindAccount, "beta");
  Press("n");
  TypeInto("name", "gone");
  EXPECT_EQ(m_->editor->errMsg, "\"" + (accounts / "gone").string() +
                                    "\" already exists, a link to \"" + outside.string() + "\"");
  Press("esc");
  Press("esc");
  Select(nsc::KindUser, "alice", "alpha");
  Press("n");
  TypeInto("name", "evil");
  EXPECT_EQ(m_->editor->errMsg, "\"" + (accounts / "alpha" / "users" / "evil.jwt").string() +
                                    "\" already exists, a link to \"" + outside.string() + "\"");
  Press("esc");
  // Its own name is its own file.
  TypeInto("name", "alice");
  // The rename check counts the user's own JWT file as its own, so the unchanged name gives no
  // error.
  EXPECT_EQ(m_->editor->errMsg, "");
}

TEST_F(LifecycleTest, RenameUserKeepsItsKeyAndSettings) {
  const std::string pub = PubOf("alpha", "alice");
  Select(nsc::KindUser, "alice", "alpha");
  Press("n");
  ASSERT_EQ(m_->scr, screenEditor);
  const std::string dialog = Plain(*m_);
  EXPECT_NE(dialog.find(pub), std::string::npos);
  EXPECT_EQ(dialog.find("No private key"), std::string::npos);
  TypeInto("name", "BOB");
  EXPECT_EQ(m_->editor->errMsg, "user \"BOB\" already exists in alpha");
  Press("esc");
  TypeInto("name", "..");
  EXPECT_EQ(m_->editor->errMsg, "a name cannot be . or ..");
  Press("esc");
  TypeInto("name", "alicia");
  Press("ctrl+s");
  // A user rename is an add that passes the old key with -k, so the new JWT keeps the same
  // identity key.
  EXPECT_NE(Preview().find("add user -a alpha -n alicia -k " + pub), std::string::npos)
      << Preview();
  RunPreviewed();
  EXPECT_EQ(Acct("alpha").FindUser("alice"), nullptr);
  const nsc::User* renamed = Acct("alpha").FindUser("alicia");
  ASSERT_NE(renamed, nullptr);
  ASSERT_TRUE(renamed->Claims);
  EXPECT_EQ(renamed->Claims->Claims.Subject, pub);
  // The publish allow given to alice at creation survives on the renamed user.
  EXPECT_EQ(renamed->Claims->User.Perms.Pub.Allow, (std::vector<std::string>{"a.>"}));
  EXPECT_TRUE(fs::exists(CredsOf("alpha", "alicia")));
}

// The renamed user is added again with a new JWT, which its revocation
// would no longer hold: the plan ends by revoking its key again.
TEST_F(LifecycleTest, RenamingARevokedUserRevokesItAgain) {
  const std::string pub = PubOf("alpha", "bob");
  temp_.Nsc({"revocations", "add-user", "-a", "alpha", "-u", pub});
  Reload();
  // The new JWT is then issued in a later second than the first revocation. Only a revocation
  // added by the plan can have At at or after its IssuedAt.
  WaitForNextSecond();
  Select(nsc::KindUser, "bob", "alpha");
  Press("n");
  TypeInto("name", "robert");
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenPreview);
  // The last plan step revokes the same public key again in alpha, after the user is added back.
  EXPECT_EQ(m_->plan.Cmds.back().Args,
            (nsc::ArgList{"revocations", "add-user", "-a", "alpha", "-u", pub}));
  RunPreviewed();
  const nsc::User* robert = Acct("alpha").FindUser("robert");
  ASSERT_TRUE(robert != nullptr && robert->Claims);
  const auto by = nsc::RevokedBy(*robert);
  ASSERT_TRUE(by);
  EXPECT_EQ(by->Key, pub);
  // The revocation time is at or after the new JWT's issue time, so it covers the renamed user.
  EXPECT_GE(by->At, robert->Claims->Claims.IssuedAt);
}

TEST_F(LifecycleTest, OperatorRowCannotBeRenamed) {
  Select(nsc::KindOperator, "acme");
  Press("n");
  // n on the operator row opens no editor and shows why as an error message.
  EXPECT_EQ(m_->scr, screenMain);
  EXPECT_EQ(m_->errMsg,
            "nsc cannot rename an operator: its name lives in the JWT, and changing it means "
            "signing a new one, which nsc has no command for");
}

}  // namespace
}  // namespace corvane::ui
