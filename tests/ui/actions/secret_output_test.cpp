// Outputs written where other users can reach: a creds file, a JWT, a server
// configuration or a token saved into a shared directory, where someone else
// makes the path or a link there between the preview and nsc's write; key
// exports into directories others can write or through links they can
// point elsewhere; directories shared through an ACL. Another user is played
// by root giving files away and by an nsc wrapper that strikes right before
// nsc writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "support/acl.h"
#include "support/scratch_dir.h"
#include "ui/live_test.h"

namespace corvane::ui {
namespace {

namespace fs = std::filesystem;
using namespace testing;

constexpr uid_t kOther = 65534;
constexpr gid_t kOtherGroup = 65534;

struct Stat {
  unsigned mode = 0;
  uid_t uid = 0;
};

Stat statOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return {st.st_mode & 07777u, st.st_uid};
}

std::string contentOf(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SecretOutputTest : public LiveModelTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
    LiveModelTest::SetUp();
  }

  // Restarts the Model on an nsc wrapper that runs script right before
  // nsc generates credentials.
  void StrikeBeforeCreds(const std::string& script) { StrikeBefore("generate creds", script); }

  // Restarts the Model on an nsc wrapper that runs script right before an
  // nsc command whose arguments hold words.
  void StrikeBefore(const std::string& words, const std::string& script) {
    nsc::Dirs dirs = temp_.Dirs();
    dirs.Binary = scratch_.Script(
        "nsc", "case \" $* \" in *\" " + words + " \"*) " + script + " ;; esac\nexec nsc \"$@\"");
    Start(dirs, 140, 50);
  }

  // Opens the save form of user u and submits path.
  void SaveCredsTo(const fs::path& path) {
    Select(nsc::KindUser, "u");
    Press({"c"});
    Choose("save");
    Type(path.string());
    Press({"enter"});
  }

  // A directory like /tmp: anyone may make names in it, only their owner
  // may rename or remove them.
  fs::path Shared() {
    const fs::path dir = scratch_.Path() / "shared";
    fs::create_directory(dir);
    fs::permissions(dir, fs::perms(01777));
    return dir;
  }

  corvane::testing::ScratchDir scratch_{"corvane-secret"};
};

// Another user makes the creds path, open to all, or a link to a file of
// his choice, after corvane's first step and before nsc writes: the secret
// still ends in a file of this user's, mode 600, and nothing of his holds it.
TEST_F(SecretOutputTest, AFileOrLinkMadeMeanwhileInASharedDirectoryGetsNoSeed) {
  const fs::path shared = Shared();
  const fs::path target = shared / "u.creds";
  const fs::path kept = shared / ".kept";  // the other user's hold on his file
  const fs::path victim = scratch_.Path() / "victim";
  const struct {
    std::string name;
    std::string strike;
  } cases[] = {
      {"a file of his, open to all", ": > '" + target.string() + "'; chmod 666 '" +
                                         target.string() + "'; chown " + std::to_string(kOther) +
                                         " '" + target.string() + "'; ln '" + target.string() +
                                         "' '" + kept.string() + "'"},
      {"a link to a file of his choice",
       "ln -s '" + victim.string() + "' '" + target.string() + "'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(target);
    fs::remove(kept);
    std::ofstream(victim) << "precious";
    StrikeBeforeCreds(c.strike);
    SaveCredsTo(target);
    ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
    const std::string result = RunPreviewed();
    EXPECT_NE(result.find("✓ 4 command(s) ran."), std::string::npos) << result;
    const Stat st = statOf(target);
    EXPECT_EQ(st.mode, 0600u) << std::oct << st.mode;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
    EXPECT_EQ(st.uid, ::geteuid());
    EXPECT_EQ(FirstLine(target), "-----BEGIN NATS USER JWT-----");
    EXPECT_EQ(contentOf(victim), "precious");
    if (fs::exists(kept)) {
      EXPECT_EQ(contentOf(kept), "");
    }
    // The private directory is gone again.
    for (const auto& e : fs::directory_iterator(shared)) {
      EXPECT_FALSE(e.path().filename().string().starts_with(".corvane-")) << e.path();
    }
  }
}

// Every output goes the way of the creds: a JWT export of account A, a server
// configuration and an activation token. In a sticky shared directory a
// link planted at the path right before nsc writes is replaced, or, when it
// leads into the store, stops the plan; the system account's JWT and the
// file the link led to are untouched. A directory open to all is refused
// with the message the creds get.
TEST_F(SecretOutputTest, EveryOutputIsMovedIntoPlaceNotWrittenThroughALink) {
  temp_.Nsc({"add", "account", "-n", "B"});
  temp_.Nsc({"add", "export", "-a", "A", "--subject", "priv.>", "--private"});
  const fs::path sys = temp_.Dir() / "acme/accounts/SYS/SYS.jwt";
  const std::string sysBefore = contentOf(sys);
  const fs::path shared = Shared();
  const fs::path open = scratch_.Path() / "open";
  fs::create_directory(open);
  fs::permissions(open, fs::perms(0777));
  const fs::path victim = scratch_.Path() / "victim";
  struct Output {
    std::string name;
    std::string words;  // of the nsc command that writes it
    std::function<void()> open;
    std::string firstLine;
  };
  const Output outputs[] = {
      {"JWT export", "describe account",
       [this] {
         Select(nsc::KindAccount, "A");
         m_->exportJWT(m_->rows.at(m_->cursor));
       },
       "-----BEGIN NATS ACCOUNT JWT-----"},
      {"server configuration", "generate config",
       [this] {
         Select(nsc::KindOperator, "acme");
         Press("g");
         Choose("--mem-resolver");
       },
       ""},
      {"activation token", "generate activation",
       [this] {
         Select(nsc::KindAccount, "A");
         Press("g");
         Choose("priv.>");
         Choose(KeyOf("B"));
       },
       "-----BEGIN NATS ACTIVATION JWT-----"},
  };
  const std::string refused =
      open.string() +
      " can be written by other users, who could put a file or a link of theirs where the secret "
      "goes: pick a directory that only you can write to";
  for (const Output& o : outputs) {
    SCOPED_TRACE(o.name);
    const fs::path target = shared / "out";
    for (const fs::path& into : {sys, victim}) {
      SCOPED_TRACE(into.string());
      fs::remove(target);
      std::ofstream(victim) << "precious";
      StrikeBefore(o.words, "ln -s '" + into.string() + "' '" + target.string() + "'");
      o.open();
      ASSERT_EQ(m_->scr, screenForm) << m_->errMsg;
      Type(target.string());
      Press("enter");
      ASSERT_EQ(m_->scr, screenPreview) << m_->form->err;
      const std::string result = RunPreviewed();
      if (into == sys) {
        EXPECT_NE(result.find("✗ Command 3 of 4 failed"), std::string::npos) << result;
        EXPECT_NE(result.find(target.string() + " is inside the store: pick a path outside it"),
                  std::string::npos)
            << result;
      } else {
        EXPECT_NE(result.find("✓ 4 command(s) ran."), std::string::npos) << result;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
        EXPECT_EQ(statOf(target).mode, 0600u);
        if (!o.firstLine.empty()) {
          EXPECT_EQ(FirstLine(target), o.firstLine);
        }
      }
      EXPECT_EQ(contentOf(sys), sysBefore);
      EXPECT_EQ(contentOf(victim), "precious");
      for (const auto& e : fs::directory_iterator(shared)) {
        EXPECT_FALSE(e.path().filename().string().starts_with(".corvane-")) << e.path();
      }
    }
    o.open();
    Type((open / "out").string());
    Press("enter");
    EXPECT_EQ(m_->scr, screenForm);
    EXPECT_EQ(m_->form->err, refused);
    Press("esc");
  }
}

// nsc failing leaves neither the private directory nor anything at the path.
TEST_F(SecretOutputTest, AFailedWriteLeavesNothingBehind) {
  const fs::path dir = scratch_.Path() / "out";
  fs::create_directory(dir);
  StrikeBeforeCreds("echo 'Error: no' >&2; exit 1");
  SaveCredsTo(dir / "u.creds");
  ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
  const std::string result = RunPreviewed();
  EXPECT_NE(result.find("✗ Command 2 of 4 failed"), std::string::npos) << result;
  EXPECT_NE(result.find("rm -rf " + dir.string() + "/.corvane-"), std::string::npos) << result;
  EXPECT_TRUE(fs::is_empty(dir));
}

// In a directory others may write that is not sticky, or one of another
// user, the private directory itself could be swapped: refused at the form,
// and at the run when the directory changed after the preview.
TEST_F(SecretOutputTest, ADirectoryOthersCanChangeIsRefused) {
  const fs::path dir = scratch_.Path() / "out";
  const auto groupWritable = [&] {
    ASSERT_EQ(::chown(dir.c_str(), 0, 12345), 0);
    fs::permissions(dir, fs::perms(0770));
  };
  const auto theirs = [&] {
    ASSERT_EQ(::chown(dir.c_str(), kOther, kOtherGroup), 0);
    fs::permissions(dir, fs::perms(0755));
  };
  const std::string writable = dir.string() +
                               " can be written by other users, who could put a file or a link of "
                               "theirs where the secret goes: pick a directory that only you can "
                               "write to";
  const std::string owned = dir.string() +
                            " belongs to another user, who could put a file or a link of theirs "
                            "where the secret goes: pick a directory that only you can write to";
  // chmod 755 and setfacl -m user:nobody:rwx: the group bits show the ACL's
  // mask, rwx, and the group is root's own.
  bool acls = true;
  const auto sharedByACL = [&] {
    ASSERT_EQ(::chown(dir.c_str(), 0, 0), 0);
    fs::permissions(dir, fs::perms(0755));
    acls = corvane::testing::GrantAcl(dir, corvane::testing::kAclUser, kOther, 07);
  };
  const struct {
    std::string name;
    std::function<void()> change;
    std::string why;
  } cases[] = {{"group-writable", groupWritable, writable},
               {"another user's", theirs, owned},
               {"shared through an ACL", sharedByACL, writable}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directory(dir);
    c.change();
    if (!acls) GTEST_SKIP() << "the file system keeps no ACLs";
    SaveCredsTo(dir / "u.creds");
    EXPECT_EQ(m_->scr, screenForm);
    EXPECT_NE(Screen().find(c.why.substr(0, 60)), std::string::npos) << Screen();
    Press("esc");

    // Fine at the preview, changed before y.
    ASSERT_EQ(::chown(dir.c_str(), 0, 0), 0);
    fs::permissions(dir, fs::perms(0700));
    SaveCredsTo(dir / "u.creds");
    ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
    c.change();
    const std::string result = RunPreviewed();
    EXPECT_NE(result.find("✗ Command 1 of 4 failed"), std::string::npos) << result;
    EXPECT_NE(result.find(c.why), std::string::npos) << result;
    EXPECT_TRUE(fs::is_empty(dir));
  }
}

// nsc makes the key files in the export directory: one where others may
// make names, sticky or not, is refused; a new one is made by corvane, mode
// 700, and one that another user made meanwhile stops the plan.
TEST_F(SecretOutputTest, KeysGoOnlyIntoADirectoryNoOneElseCanWrite) {
  const auto exportTo = [&](const fs::path& dir) {
    m_->exportKeysToDir();
    ASSERT_EQ(m_->scr, screenEditor);
    TypeInto("dir", dir.string());
  };
  const fs::path shared = Shared();
  exportTo(shared);
  EXPECT_EQ(m_->editor->errMsg,
            shared.string() +
                " can be written by other users, who could put a file or a link of theirs where "
                "the secret goes: pick a directory that only you can write to");
  Press("esc");

  const fs::path fresh = shared / "keys";
  exportTo(fresh);
  ASSERT_EQ(m_->editor->errMsg, "");
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
  EXPECT_EQ(Previewed().substr(0, Previewed().find('\n')), "mkdir -p -m 700 " + fresh.string());
  Confirm();
  EXPECT_EQ(statOf(fresh).mode, 0700u);
  EXPECT_TRUE(fs::exists(fresh / (KeyOf("A", "u") + ".nk")));

  // Made by another user after the preview, open to all.
  const fs::path taken = shared / "taken";
  exportTo(taken);
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
  fs::create_directory(taken);
  fs::permissions(taken, fs::perms(0777));
  ASSERT_EQ(::chown(taken.c_str(), kOther, kOtherGroup), 0);
  const std::string result = RunPreviewed();
  EXPECT_NE(result.find("✗ Command 2 of"), std::string::npos) << result;
  EXPECT_NE(result.find(taken.string() + " belongs to another user"), std::string::npos) << result;
  EXPECT_TRUE(fs::is_empty(taken));
}

// The key directory is judged as nsc will reach it: a link in a shared
// directory is refused, sticky or not, since another user could point it
// elsewhere. A link in a directory of one's own is resolved, and nsc is given
// the directory it led to when it was judged: pointed at another user's
// directory right before nsc writes, it sends no seed there.
TEST_F(SecretOutputTest, KeysGoWhereTheirDirectoryWasJudged) {
  const auto dirOf = [&](const std::string& name, unsigned mode, uid_t uid = 0) {
    const fs::path p = scratch_.Path() / name;
    fs::create_directory(p);
    EXPECT_EQ(::chown(p.c_str(), uid, uid), 0);
    fs::permissions(p, fs::perms(mode));
    return p;
  };
  const fs::path mine = dirOf("mine", 0700);
  const fs::path own = dirOf("own", 0700);
  const fs::path theirs = dirOf("theirs", 0777, kOther);
  const fs::path open = dirOf("open", 0777);
  const fs::path sticky = Shared();
  for (const fs::path& dir : {own, open, sticky}) fs::create_symlink(mine, dir / "exp");
  ASSERT_NO_FATAL_FAILURE(StrikeBefore(
      "export keys", "ln -sfn '" + theirs.string() + "' '" + (own / "exp").string() + "'"));
  const auto exportTo = [&](const fs::path& dir) {
    m_->exportKeysToDir();
    ASSERT_EQ(m_->scr, screenEditor);
    TypeInto("dir", dir.string());
  };
  exportTo(open / "exp");
  EXPECT_EQ(m_->editor->errMsg, open.string() +
                                    " can be written by other users, who could put a file or a "
                                    "link of theirs where the secret goes: pick a directory that "
                                    "only you can write to");
  Press("esc");
  exportTo(sticky / "exp");
  EXPECT_EQ(m_->editor->errMsg,
            (sticky / "exp").string() + " is a symbolic link in " + sticky.string() +
                ", which other users can write: they could point it elsewhere before nsc writes; "
                "give the path it leads to, or pick a directory that only you can write to");
  Press("esc");

  exportTo(own / "exp");
  ASSERT_EQ(m_->editor->errMsg, "");
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
  EXPECT_EQ(m_->plan.Title, "Export keys to " + mine.string());
  EXPECT_NE(Preview().find("export keys --dir " + mine.string() + " --all"), std::string::npos)
      << Preview();
  Confirm();
  EXPECT_TRUE(fs::exists(mine / (KeyOf("A", "u") + ".nk")));
  EXPECT_TRUE(fs::is_empty(theirs));
  EXPECT_EQ(fs::read_symlink(own / "exp"), theirs) << "the wrapper did not strike";
}

}  // namespace
}  // namespace corvane::ui
