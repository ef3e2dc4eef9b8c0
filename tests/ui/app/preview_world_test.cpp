// A plan runs in the world its preview showed: what changed on disk between
// the preview and "y" (nsc's current operator, an account's users, an
// output, a FIFO, a hard link, an imported file, a stray account directory,
// a link on the way to a JWT the plan writes)
// stops it before its first command, or, for an imported file, changes
// nothing of what nsc reads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "nsc/blocking.h"
#include "nsc/edits/account.h"
#include "nsc/edits/user.h"
#include "support/flowed.h"
#include "support/scratch_dir.h"
#include "ui/live_test.h"

namespace corvane::ui {
namespace {

using corvane::testing::Flowed;

namespace fs = std::filesystem;
using namespace testing;

const char kRefused[] = "✗ Nothing was run: the plan was refused before its first command.";

std::string contentOf(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class PreviewWorldTest : public SampleModelTest {
 protected:
  // Opens the import/export menu on the row and picks the entry with value.
  void menu(const std::string& rowName, const std::string& value) {
    m_->expandAll(true);
    m_->rebuildRows();
    for (size_t i = 0; i < m_->rows.size(); ++i) {
      if (m_->rows[i].name() == rowName) m_->cursor = static_cast<int>(i);
    }
    Press("I");
    ASSERT_EQ(m_->scr, screenPicker);
    Choose(value);
  }

  // Previews the export of the row's JWT to path.
  void previewExport(const std::string& rowName, const fs::path& path) {
    menu(rowName, "jwt");
    ASSERT_EQ(m_->scr, screenForm);
    m_->form->input.SetValue(path.string());
    Press("enter");
    ASSERT_EQ(m_->scr, screenPreview) << m_->form->err;
  }

  corvane::testing::ScratchDir out;
};

// Another terminal made another operator current after the preview: the
// plan, which names the account only by name, would delete that operator's
// account of the same name.
TEST_F(PreviewWorldTest, AnotherCurrentOperatorRefusesThePlan) {
  temp_.Nsc({"add", "operator", "-n", "op2"});
  temp_.Nsc({"add", "account", "-n", "alpha"});
  temp_.Nsc({"add", "user", "-a", "alpha", "-n", "other"});
  temp_.Nsc({"select", "operator", "acme"});
  Reload();
  ASSERT_EQ(store().Op->Name, "acme");
  m_->runPlan(nsc::DeleteAccount("alpha", false, false, false, false));
  ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
  temp_.Nsc({"select", "operator", "op2"});
  const std::string result = Flowed(RunPreviewed());
  EXPECT_NE(result.find(kRefused), std::string::npos) << result;
  EXPECT_NE(result.find("nsc's current operator is now operator \"op2\", not operator \"acme\" as "
                        "when the store was loaded: nothing was run, reload the store and make "
                        "the change again"),
            std::string::npos)
      << result;
  EXPECT_TRUE(fs::exists(temp_.Dir() / "op2/accounts/alpha/users/other.jwt"));
  EXPECT_TRUE(fs::exists(temp_.Dir() / "acme/accounts/alpha/alpha.jwt"));
}

// A user added to an account after its deletion was previewed would go with
// it unseen.
TEST_F(PreviewWorldTest, UsersAddedToADeletedAccountRefuseThePlan) {
  m_->runPlan(nsc::DeleteAccount("beta", false, false, false, false));
  ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
  temp_.Nsc({"add", "user", "-a", "beta", "-n", "late"});
  const std::string result = Flowed(RunPreviewed());
  EXPECT_NE(result.find(kRefused), std::string::npos) << result;
  EXPECT_NE(result.find("account \"beta\" has users on disk that were not there when the store was "
                        "loaded (late): deleting it would delete them too"),
            std::string::npos)
      << result;
  EXPECT_TRUE(fs::exists(temp_.Dir() / "acme/accounts/beta/users/late.jwt"));
  EXPECT_TRUE(fs::exists(temp_.Dir() / "acme/accounts/beta/users/bob.jwt"));
}

// Without a change since the load the same deletion runs.
TEST_F(PreviewWorldTest, AnUnchangedWorldLetsThePlanRun) {
  m_->runPlan(nsc::DeleteAccount("beta", false, false, false, false));
  Confirm();
  EXPECT_EQ(store().FindAccount("beta"), nullptr);
}

// The output is checked again when the plan runs: a link made after the
// preview would have had nsc write the alpha JWT over the system account's,
// and a FIFO there would have hung nsc.
TEST_F(PreviewWorldTest, AnOutputChangedAfterThePreviewRefusesThePlan) {
  const fs::path sys = temp_.Dir() / "acme/accounts/SYS/SYS.jwt";
  const std::string before = contentOf(sys);
  const fs::path path = out.Path() / "alpha.jwt";
  struct Case {
    std::string name;
    std::function<void()> meanwhile;
    std::string why;
  };
  const Case cases[] = {
      {"a link into the store", [&] { fs::create_symlink(sys, path); },
       path.string() + " is inside the store: pick a path outside it"},
      {"a hard link into the store", [&] { fs::create_hard_link(sys, path); },
       path.string() + " is a hard link to " + sys.string() + " in the store: pick another path"},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       path.string() + ": that is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(path);
    previewExport("alpha", path);
    c.meanwhile();
    const std::string result = Flowed(RunPreviewed());
    EXPECT_NE(result.find(kRefused), std::string::npos) << result;
    EXPECT_NE(result.find("nothing was run: " + c.why), std::string::npos) << result;
    EXPECT_EQ(contentOf(sys), before);
  }
}

// The server configuration and the activation token are checked again too,
// against the store and the keystore.
TEST_F(PreviewWorldTest, GeneratedOutputsAreCheckedWhenThePlanRuns) {
  const fs::path sys = temp_.Dir() / "acme/accounts/SYS/SYS.jwt";
  const std::string before = contentOf(sys);
  const fs::path path = out.Path() / "server.conf";
  Select(nsc::KindOperator, "acme");
  Press({"g"});
  Choose("--mem-resolver");
  Type(path.string());
  Press({"enter"});
  ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
  fs::create_hard_link(sys, path);
  const std::string result = Flowed(RunPreviewed());
  EXPECT_NE(result.find(kRefused), std::string::npos) << result;
  EXPECT_NE(result.find(path.string() + " is a hard link to " + sys.string()), std::string::npos)
      << result;
  EXPECT_EQ(contentOf(sys), before);
}

// A hard link to the operator's key file (a backup made with ln) is a file
// of the keystore: creds saved there would replace the operator's seed.
TEST_F(PreviewWorldTest, CredsAndKeysAreNotWrittenThroughHardLinks) {
  const fs::path key = store().Keys.at(sample_.Operator.Key).KeyPath;
  const std::string seed = contentOf(key);
  const fs::path link = out.Path() / "backup.creds";
  fs::create_hard_link(key, link);
  Select(nsc::KindUser, "alice");
  Press({"c"});
  Choose("save");
  Type(link.string());
  Press({"enter"});
  EXPECT_EQ(m_->scr, screenForm);
  EXPECT_EQ(m_->form->err, link.string() + " is a hard link to " + key.string() +
                               " in the store: pick another path");
  Press("esc");

  // The same link made after the preview.
  const fs::path later = out.Path() / "later.creds";
  Select(nsc::KindUser, "alice");
  Press({"c"});
  Choose("save");
  Type(later.string());
  Press({"enter"});
  ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
  fs::create_hard_link(key, later);
  const std::string result = Flowed(RunPreviewed());
  EXPECT_NE(result.find(kRefused), std::string::npos) << result;
  EXPECT_EQ(contentOf(key), seed);

  // A key export with overwrite into a copy of the keystore made with cp -al.
  const fs::path dir = out.Path() / "keys";
  fs::create_directory(dir);
  fs::create_hard_link(key, dir / (sample_.Operator.Key + ".nk"));
  m_->exportKeysToDir();
  ASSERT_EQ(m_->scr, screenEditor);
  Row("dir").text = dir.string();
  Row("force").on = true;
  Press("ctrl+s");
  EXPECT_EQ(m_->scr, screenEditor);
  EXPECT_NE(m_->editor->errMsg.find(dir.string() + "/" + sample_.Operator.Key +
                                    ".nk is a hard link to " + key.string()),
            std::string::npos)
      << m_->editor->errMsg;
  EXPECT_EQ(contentOf(key), seed);
}

// FIFOs made after the load, in the store or given as -K, are found when
// the plan runs instead of hanging it.
TEST_F(PreviewWorldTest, AFifoMadeAfterTheLoadRefusesThePlan) {
  const fs::path bob = temp_.Dir() / "acme/accounts/beta/users/bob.jwt";
  m_->runPlan(nsc::DeleteAccount("beta", false, false, false, false));
  ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
  fs::remove(bob);
  ASSERT_EQ(::mkfifo(bob.c_str(), 0600), 0);
  const std::string result = Flowed(RunPreviewed());
  EXPECT_NE(result.find(kRefused), std::string::npos) << result;
  EXPECT_NE(result.find(nsc::BlockedReason(bob.string())), std::string::npos) << result;
}

TEST_F(PreviewWorldTest, AKeyFileGivenAsKThatBecameAFifoRefusesThePlan) {
  const fs::path keyFile = out.Path() / "signer.nk";
  fs::copy_file(store().Keys.at(sample_.Alpha.Key).KeyPath, keyFile);
  nsc::Dirs dirs = temp_.Dirs();
  dirs.Key = keyFile.string();
  Start(dirs);
  nsc::UserSpec spec = nsc::UserSpecFrom("alpha", "alice", &*UserOf("alpha", "alice").Claims);
  nsc::UserSpec edited = spec;
  edited.Tags.push_back("late");
  m_->runPlan(nsc::EditUser(spec, edited));
  ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
  fs::remove(keyFile);
  ASSERT_EQ(::mkfifo(keyFile.c_str(), 0600), 0);
  const std::string result = Flowed(RunPreviewed());
  EXPECT_NE(result.find(kRefused), std::string::npos) << result;
  EXPECT_NE(result.find(nsc::BlockedReason(keyFile.string())), std::string::npos) << result;
}

// The file to import is read once, and nsc gets a private copy of the bytes
// whose name was checked, shown as a copy of the file: replaced after the
// preview, the file refuses the plan, and neither user is imported.
TEST_F(PreviewWorldTest, AnImportedFileReplacedAfterThePreviewIsNotRead) {
  const fs::path file = out.Path() / "user.jwt";
  temp_.Nsc({"add", "user", "-a", "beta", "-n", "carol"});
  temp_.Nsc({"add", "user", "-a", "beta", "-n", "dave"});
  temp_.Nsc(
      {"describe", "user", "-a", "beta", "-n", "carol", "--raw", "--output-file", file.string()});
  const std::string dave = contentOf(temp_.Dir() / "acme/accounts/beta/users/dave.jwt");
  temp_.Nsc({"delete", "user", "-a", "beta", "-n", "carol"});
  temp_.Nsc({"delete", "user", "-a", "beta", "-n", "dave"});
  Reload();
  m_->importUser();
  SetText("file", file.string());
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
  EXPECT_NE(Previewed().find("cat -- " + file.string() + " > "), std::string::npos) << Previewed();
  std::ofstream(file, std::ios::trunc) << dave;
  const std::string result = Flowed(RunPreviewed());
  EXPECT_NE(result.find(kRefused), std::string::npos) << result;
  EXPECT_NE(result.find(file.string() +
                        " changed since it was read for the preview: nothing was run, make the "
                        "change again"),
            std::string::npos)
      << result;
  EXPECT_EQ(store().FindAccount("beta")->FindUser("carol"), nullptr);
  EXPECT_EQ(store().FindAccount("beta")->FindUser("dave"), nullptr);
}

// nsc reads every account to file a user it writes, and refuses an account
// directory without its JWT: such a plan is refused at the preview, naming
// the directory, and when the directory appears after it, at "y".
TEST_F(PreviewWorldTest, AnAccountDirectoryWithoutItsJWTRefusesPlansThatWriteUsers) {
  const fs::path stray = temp_.Dir() / "acme/accounts/0stray";
  const std::string why = "the account directory " + stray.string() +
                          " holds no JWT (0stray.jwt): nsc refuses to write a user while it is in "
                          "the store";
  nsc::UserSpec spec = nsc::UserSpecFrom("beta", "bob", &*UserOf("beta", "bob").Claims);
  nsc::UserSpec edited = spec;
  edited.Tags.push_back("late");
  m_->runPlan(nsc::EditUser(spec, edited));
  ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
  fs::create_directory(stray);
  const std::string result = Flowed(RunPreviewed());
  EXPECT_NE(result.find(kRefused), std::string::npos) << result;
  EXPECT_NE(result.find(why), std::string::npos) << result;

  m_->scr = screenMain;
  m_->runPlan(nsc::EditUser(spec, edited));
  EXPECT_EQ(m_->scr, screenMain);
  EXPECT_NE(m_->errMsg.find(why), std::string::npos) << m_->errMsg;

  // What nsc does not walk the accounts for still runs.
  m_->runPlan(nsc::DeleteAccount("beta", false, false, false, false));
  Confirm();
  EXPECT_EQ(store().FindAccount("beta"), nullptr);
}

// A key that a delete with its private key removes, taken by a user added
// with it in another terminal after the preview: the delete is refused and
// the seed stays; previewed again, the key is kept for that user.
TEST_F(PreviewWorldTest, AUserAddedWithTheKeyOfADeletedUserKeepsItsSeed) {
  const fs::path seed = store().Keys.at(sample_.Bob.Key).KeyPath;
  const auto previewDelete = [&] {
    Select(nsc::KindUser, "bob");
    Press("d");
    Toggle("keys");
    Press("ctrl+s");
  };
  previewDelete();
  ASSERT_EQ(Preview(), "delete user -a beta -n bob --rm-nkey\n");
  temp_.Nsc({"add", "user", "-a", "alpha", "-n", "bob2", "-k", sample_.Bob.Key});
  const std::string result = Flowed(RunPreviewed());
  EXPECT_NE(result.find(kRefused), std::string::npos) << result;
  EXPECT_NE(result.find("the private key " + nsc::ShortKey(sample_.Bob.Key) +
                        " of bob is now used by user bob2 of account alpha, written since the "
                        "store was loaded: this delete would remove it from the keystore; "
                        "nothing was run, reload the store and make the change again"),
            std::string::npos)
      << result;
  EXPECT_TRUE(fs::exists(seed));

  previewDelete();
  EXPECT_EQ(Preview(), "delete user -a beta -n bob\n");
  Confirm();
  EXPECT_TRUE(fs::exists(seed));
  EXPECT_EQ(store().FindAccount("beta")->FindUser("bob"), nullptr);
}

// The same for an account deleted with its keys and for an operator deleted
// with its keys, whose key a user of another operator takes.
TEST_F(PreviewWorldTest, AKeyTakenAfterThePreviewOfAnAccountOrOperatorDeleteRefusesIt) {
  temp_.Nsc({"add", "operator", "-n", "op2"});
  temp_.Nsc({"add", "account", "-n", "other"});
  temp_.Nsc({"select", "operator", "acme"});
  Reload();
  const fs::path seed = store().Keys.at(sample_.Bob.Key).KeyPath;
  struct Case {
    std::string name;
    std::function<void()> preview;
    std::vector<nsc::ArgList> meanwhile;
    std::string who;
    std::vector<nsc::ArgList> after;  // takes the key back
  };
  const Case cases[] = {
      {"account",
       [&] {
         Select(nsc::KindAccount, "beta");
         Press("d");
         Toggle("revoke");
         Toggle("keys");
         Press("ctrl+s");
       },
       {{"add", "user", "-a", "alpha", "-n", "late", "-k", sample_.Bob.Key}},
       "user late of account alpha",
       {{"delete", "user", "-a", "alpha", "-n", "late"}}},
      {"operator",
       [&] {
         m_->deleteOperator(*m_->store->Op);
         Toggle("keys");
         Set("confirm", "acme");
         Press("ctrl+s");
       },
       {{"select", "operator", "op2"},
        {"add", "user", "-a", "other", "-n", "late", "-k", sample_.Bob.Key},
        {"select", "operator", "acme"}},
       "user late of account other of operator op2",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.preview();
    ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
    for (const nsc::ArgList& args : c.meanwhile) temp_.Nsc(args);
    const std::string result = Flowed(RunPreviewed());
    EXPECT_NE(result.find(kRefused), std::string::npos) << result;
    EXPECT_NE(result.find("the private key " + nsc::ShortKey(sample_.Bob.Key) +
                          " of bob is now "
                          "used by " +
                          c.who + ", written since the store was loaded"),
              std::string::npos)
        << result;
    EXPECT_TRUE(fs::exists(seed));
    EXPECT_NE(store().FindAccount("beta"), nullptr);
    for (const nsc::ArgList& args : c.after) temp_.Nsc(args);
    Reload();
  }
}

// Accounts and users added after the preview of an operator's delete would
// go with it unseen, its counts stale: it is refused, as an account's is.
TEST_F(PreviewWorldTest, AccountsAndUsersAddedToADeletedOperatorRefuseThePlan) {
  m_->deleteOperator(*m_->store->Op);
  Set("confirm", "acme");
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
  temp_.Nsc({"add", "user", "-a", "alpha", "-n", "late"});
  temp_.Nsc({"add", "account", "-n", "gamma"});
  const std::string result = Flowed(RunPreviewed());
  EXPECT_NE(result.find(kRefused), std::string::npos) << result;
  EXPECT_NE(result.find("operator \"acme\" has accounts or users on disk that were not there "
                        "when the store was loaded (user late of account alpha, account gamma): "
                        "deleting it would delete them too; nothing was run, reload the store and "
                        "make the change again"),
            std::string::npos)
      << result;
  EXPECT_TRUE(fs::exists(temp_.Dir() / "acme/accounts/gamma/gamma.jwt"));
  EXPECT_TRUE(fs::exists(temp_.Dir() / "acme/accounts/alpha/users/late.jwt"));

  // Seen by the load, they go with it.
  m_->deleteOperator(*m_->store->Op);
  Set("confirm", "acme");
  Press("ctrl+s");
  Confirm();
  EXPECT_FALSE(fs::exists(temp_.Dir() / "acme"));
}

// A directory on the way to the JWT an edit writes, or that JWT itself, made
// a symbolic link after the preview (the file reads the same through it):
// nsc would write the edit through the link, outside the store. It is
// refused at "y", as at the preview, and the file out there stays as it was.
TEST_F(PreviewWorldTest, ALinkPlantedAfterThePreviewRefusesTheEdit) {
  const fs::path users = temp_.Dir() / "acme/accounts/beta/users";
  const fs::path bob = users / "bob.jwt";
  const fs::path elsewhere = temp_.Dir() / "elsewhere";
  fs::create_directories(elsewhere);
  const fs::path awayDir = elsewhere / "users";
  const fs::path awayFile = elsewhere / "bob.jwt";
  const nsc::UserSpec spec = nsc::UserSpecFrom("beta", "bob", &*UserOf("beta", "bob").Claims);
  nsc::UserSpec edited = spec;
  edited.Tags.push_back("late");
  struct Case {
    std::string name;
    std::function<void()> plant, takeBack;
    fs::path outside;  // the JWT nsc would write
    std::string how;
  };
  const Case cases[] = {
      {"the users directory moved out and linked back",
       [&] {
         fs::rename(users, awayDir);
         fs::create_directory_symlink(awayDir, users);
       },
       [&] {
         fs::remove(users);
         fs::rename(awayDir, users);
       },
       awayDir / "bob.jwt",
       "lies in \"" + users.string() + "\", a symbolic link to \"" + awayDir.string() + "\""},
      {"the JWT moved out and linked back",
       [&] {
         fs::rename(bob, awayFile);
         fs::create_symlink(awayFile, bob);
       },
       [&] {
         fs::remove(bob);
         fs::rename(awayFile, bob);
       },
       awayFile, "is a symbolic link to \"" + awayFile.string() + "\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_->runPlan(nsc::EditUser(spec, edited));
    ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
    c.plant();
    const std::string jwt = contentOf(c.outside);
    const std::string result = Flowed(RunPreviewed());
    EXPECT_NE(result.find(kRefused), std::string::npos) << result;
    EXPECT_NE(result.find("the JWT file of user \"bob\" of account \"beta\", \"" + bob.string() +
                          "\", " + c.how +
                          ": nsc would write this change through the link; nothing was run, "
                          "reload the store and make the change again"),
              std::string::npos)
        << result;
    EXPECT_EQ(contentOf(c.outside), jwt);
    c.takeBack();
    Reload();
  }

  // With the links gone, the same edit runs.
  m_->runPlan(nsc::EditUser(spec, edited));
  Confirm();
  EXPECT_EQ(UserOf("beta", "bob").Claims->Claims.Tags, edited.Tags);
}

// The same for an import, whose private copy is written only when the plan
// runs: the file it makes nsc write is judged at "y" from the bytes read for
// the preview.
TEST_F(PreviewWorldTest, ALinkPlantedAfterThePreviewRefusesAnImport) {
  const fs::path file = out.Path() / "carol.jwt";
  const fs::path users = temp_.Dir() / "acme/accounts/beta/users";
  const fs::path away = temp_.Dir() / "elsewhere";
  temp_.Nsc({"add", "user", "-a", "beta", "-n", "carol"});
  temp_.Nsc(
      {"describe", "user", "-a", "beta", "-n", "carol", "--raw", "--output-file", file.string()});
  temp_.Nsc({"delete", "user", "-a", "beta", "-n", "carol"});
  Reload();
  const auto preview = [&] {
    m_->importUser();
    SetText("file", file.string());
    Press("ctrl+s");
  };
  preview();
  ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
  fs::rename(users, away);
  fs::create_directory_symlink(away, users);
  const std::string result = Flowed(RunPreviewed());
  EXPECT_NE(result.find(kRefused), std::string::npos) << result;
  EXPECT_NE(result.find("the JWT file of user \"carol\" of account \"beta\", \"" +
                        (users / "carol.jwt").string() + "\", lies in \"" + users.string() +
                        "\", a symbolic link to \"" + away.string() +
                        "\": nsc would write this change through the link; nothing was run, "
                        "reload the store and make the change again"),
            std::string::npos)
      << result;
  EXPECT_FALSE(fs::exists(away / "carol.jwt"));

  fs::remove(users);
  fs::rename(away, users);
  Reload();
  preview();
  Confirm();
  EXPECT_NE(store().FindAccount("beta")->FindUser("carol"), nullptr);
}

// nsc files an imported user in the first directory that holds its
// account, whatever name that account's JWT gives: beta's JWT in a
// directory named gamma takes carol under gamma. A link there refuses the
// import at the preview and, planted after it, at "y"; the user's file out
// there is never written.
TEST_F(PreviewWorldTest, AnImportIsJudgedWhereNscFilesTheUser) {
  const fs::path file = out.Path() / "carol.jwt";
  temp_.Nsc({"add", "user", "-a", "beta", "-n", "carol"});
  temp_.Nsc(
      {"describe", "user", "-a", "beta", "-n", "carol", "--raw", "--output-file", file.string()});
  temp_.Nsc({"delete", "user", "-a", "beta", "-n", "carol"});
  const fs::path accounts = temp_.Dir() / "acme/accounts";
  fs::rename(accounts / "beta", accounts / "gamma");
  fs::rename(accounts / "gamma/beta.jwt", accounts / "gamma/gamma.jwt");
  const fs::path users = accounts / "gamma/users";
  const fs::path away = temp_.Dir() / "elsewhere";
  const auto link = [&] {
    fs::rename(users, away);
    fs::create_directory_symlink(away, users);
  };
  const auto unlink = [&] {
    fs::remove(users);
    fs::rename(away, users);
  };
  const auto preview = [&] {
    m_->importUser();
    SetText("file", file.string());
    Press("ctrl+s");
  };
  const auto refusal = [&](const std::string& outcome) {
    return "the JWT file of user \"carol\" of account \"gamma\", \"" +
           (users / "carol.jwt").string() + "\", lies in \"" + users.string() +
           "\", a symbolic link to \"" + away.string() +
           "\": nsc would write this change through the link; " + outcome;
  };

  link();
  Reload();
  preview();
  // Refused in the form, which stays open.
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->errMsg, refusal("nothing was changed"));
  EXPECT_NE(Flowed(Screen()).find("nsc would write this change through the link"),
            std::string::npos)
      << Screen();
  Press("esc");

  unlink();
  Reload();
  preview();
  ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
  link();
  const std::string result = Flowed(RunPreviewed());
  EXPECT_NE(result.find(kRefused), std::string::npos) << result;
  EXPECT_NE(result.find(refusal("nothing was run, reload the store and make the change again")),
            std::string::npos)
      << result;
  EXPECT_FALSE(fs::exists(away / "carol.jwt"));
}

}  // namespace
}  // namespace corvane::ui
