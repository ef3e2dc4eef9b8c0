// Secrets written where other users can reach: a creds file saved into a
// shared directory, where someone else makes the path or a link there
// between the preview and nsc's write, and key exports into directories
// others can write. Another user is played by root giving files away and by
// an nsc wrapper that strikes right before nsc writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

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
  void StrikeBeforeCreds(const std::string& script) {
    nsc::Dirs dirs = temp_.Dirs();
    dirs.Binary = scratch_.Script(
        "nsc", "case \" $* \" in *\" generate creds \"*) " + script + " ;; esac\nexec nsc \"$@\"");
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
  const struct {
    std::string name;
    std::function<void()> change;
    std::string why;
  } cases[] = {{"group-writable", groupWritable, writable}, {"another user's", theirs, owned}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directory(dir);
    c.change();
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

}  // namespace
}  // namespace corvane::ui
