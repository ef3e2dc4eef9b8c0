// Credentials of a user on a store made by the real nsc: the menu, showing
// the creds file or nsc's output, saving to a file that ends private, and
// the nats CLI context.
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "support/scoped_env.h"
#include "support/scratch_dir.h"
#include "term/width.h"
#include "ui/live_test.h"

namespace corvane::ui {
namespace {

using namespace testing;
namespace fs = std::filesystem;

class CredentialsTest : public LiveModelTest {
 protected:
  std::vector<std::string> Values() {
    std::vector<std::string> values;
    for (const PickItem& item : m_->pk->items) values.push_back(item.value);
    return values;
  }

  static unsigned Mode(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
  }

  std::string CredsFile() { return m_->store->Creds.at(UserOf("A", "u").Claims->Claims.Subject); }
  // The preview of a context for user u, under the name the form offers.
  void PreviewContextOfU() {
    Select(nsc::KindUser, "u");
    Press({"c"});
    Choose("context");
    Press({"enter"});
  }
};

TEST_F(CredentialsTest, TheMenuShowsTheCredsFileWithoutRunningNsc) {
  Select(nsc::KindAccount, "A");
  Press({"c"});
  EXPECT_EQ(m_->status, "Credentials are per user: select a user");
  EXPECT_EQ(m_->scr, screenMain);

  Select(nsc::KindUser, "u");
  Press({"c"});
  ASSERT_EQ(m_->scr, screenPicker);
  EXPECT_EQ(Values(), (std::vector<std::string>{"file", "show", "save", "context"}));
  EXPECT_EQ(m_->pk->items[0].label, "Show the existing creds file " + CredsFile());
  EXPECT_NE(Screen().find("A creds file holds the user JWT and its private seed"),
            std::string::npos);
  Choose("file");
  ASSERT_EQ(m_->scr, screenText);
  EXPECT_NE(Screen().find("Credentials of u"), std::string::npos);
  EXPECT_NE(Screen().find("-----BEGIN NATS USER JWT-----"), std::string::npos);
  Press({"q"});
  EXPECT_EQ(m_->scr, screenMain);

  // The file went away after the load: its read error on the error line.
  const std::string file = CredsFile();
  Press({"c"});
  fs::remove(file);
  Choose("file");
  EXPECT_EQ(m_->scr, screenMain);
  EXPECT_EQ(m_->errMsg.rfind("open " + file + ": ", 0), 0u) << m_->errMsg;

  // Without a creds file the menu starts with nsc's own output.
  Reload();
  Select(nsc::KindUser, "u");
  Press({"c"});
  EXPECT_EQ(Values(), (std::vector<std::string>{"show", "save", "context"}));
  Choose("show");
  ASSERT_EQ(m_->scr, screenText);
  EXPECT_NE(Screen().find("-----BEGIN USER NKEY SEED-----"), std::string::npos);
}

TEST_F(CredentialsTest, SavingWritesAPrivateFileAlsoOverAnOpenOne) {
  // Outside the nsc home: nsc takes any directory there for an old keystore.
  corvane::testing::ScratchDir out("corvane-creds");
  const fs::path dir = out.Path() / "out";
  fs::create_directory(dir);
  Select(nsc::KindUser, "u");
  Press({"c"});
  Choose("save");
  ASSERT_EQ(m_->scr, screenForm);
  Type(dir.string());
  Press({"enter"});
  EXPECT_EQ(m_->scr, screenForm);  // a directory is no file to write
  EXPECT_NE(Screen().find("that is a directory: give the path of a file"), std::string::npos);
  Press({"esc"});

  // A new file: quiet commands, the file's privacy settled when they run.
  const fs::path fresh = dir / "u.creds";
  Press({"c"});
  Choose("save");
  Type(fresh.string());
  Press({"enter"});
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_EQ(m_->plan.Title, "Save credentials of u");
  // nsc writes into a directory only this user can reach, beside the file,
  // and the file is renamed into place.
  ASSERT_EQ(m_->plan.Cmds.size(), 4u);
  const std::string priv = m_->plan.Cmds[0].Args.back();
  EXPECT_TRUE(priv.starts_with((dir / ".corvane-").string())) << priv;
  EXPECT_EQ(m_->commandLine(m_->plan.Cmds[0]), "mkdir -m 700 " + nsc::ShellQuote(priv));
  EXPECT_EQ(m_->plan.Cmds[1].Args,
            (nsc::ArgList{"generate", "creds", "-a", "A", "-n", "u", "-o", priv + "/u.creds"}));
  EXPECT_EQ(m_->commandLine(m_->plan.Cmds[2]),
            "mv -T " + nsc::ShellQuote(priv + "/u.creds") + " " + nsc::ShellQuote(fresh.string()));
  EXPECT_EQ(m_->commandLine(m_->plan.Cmds[3]), "rmdir " + nsc::ShellQuote(priv));
  EXPECT_FALSE(m_->plan.Dangerous());
  Press({"y", "q"});
  EXPECT_EQ(Mode(fresh), 0600u);

  // Over a file others can read: marked, noted, and private afterwards.
  const fs::path open = dir / "open.creds";
  std::ofstream(open) << "old";
  fs::permissions(open, fs::perms(0644));
  Press({"c"});
  Choose("save");
  Type(open.string());
  Press({"enter"});
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_TRUE(m_->plan.Dangerous());
  EXPECT_EQ(m_->plan.Notes,
            std::vector<std::string>{open.string() + " exists and will be overwritten"});
  ASSERT_EQ(m_->plan.Cmds.size(), 4u);
  EXPECT_EQ(m_->plan.Cmds[1].Args[0], "generate");
  EXPECT_EQ(m_->plan.Cmds[2].Args.back(), open.string());
  EXPECT_TRUE(m_->plan.Cmds[2].Danger);
  Press({"y"});
  EXPECT_NE(Screen().find("✓ 4 command(s) ran."), std::string::npos) << Screen();
  Press({"q"});
  EXPECT_EQ(Mode(open), 0600u);
  EXPECT_EQ(FirstLine(open), "-----BEGIN NATS USER JWT-----");
}

// What is at the path when y is pressed counts, not what was there at the
// preview: a file that appeared meanwhile, someone else's and open to all,
// or a link, is replaced by a file of this user's, private; a link that
// appeared into the keystore stops the plan before nsc writes anything.
TEST_F(CredentialsTest, ThePathIsJudgedWhenThePlanRuns) {
  corvane::testing::ScratchDir out("corvane-creds");
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> meanwhile;
    bool written;
  };
  const std::string keystoreFile = (temp_.Dir() / "keys" / "planted.creds").string();
  const Case cases[] = {
      {"a file others can read",
       [](const fs::path& p) {
         std::ofstream(p) << "theirs";
         fs::permissions(p, fs::perms(0644));
         // Owned by someone else, 0600 would still let them read it.
         if (::geteuid() == 0) {
           ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
         }
       },
       true},
      {"a link to a file others can read",
       [&](const fs::path& p) {
         const fs::path target = out.Path() / "target.creds";
         std::ofstream(target) << "theirs";
         fs::permissions(target, fs::perms(0644));
         fs::create_symlink(target, p);
       },
       true},
      {"a link into the keystore", [&](const fs::path& p) { fs::create_symlink(keystoreFile, p); },
       false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = out.Path() / ("u" + std::to_string(++n) + ".creds");
    Select(nsc::KindUser, "u");
    Press({"c"});
    Choose("save");
    Type(path.string());
    Press({"enter"});
    ASSERT_EQ(m_->scr, screenPreview);
    EXPECT_FALSE(m_->plan.Dangerous());  // nothing there yet
    c.meanwhile(path);
    Press({"y"});
    const std::string result = Screen();
    Press({"q"});
    if (!c.written) {
      EXPECT_NE(result.find("✗ Nothing was run: the plan was refused before its first command."),
                std::string::npos)
          << result;
      // With -H the keystore lies in the store directory, which is named first.
      EXPECT_NE(result.find(path.string() + " is inside the store: pick a path outside it"),
                std::string::npos)
          << result;
      EXPECT_FALSE(fs::exists(keystoreFile));
      continue;
    }
    EXPECT_NE(result.find("✓ 4 command(s) ran."), std::string::npos) << result;
    const fs::path file = fs::canonical(path);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(FirstLine(file), "-----BEGIN NATS USER JWT-----");
  }
  // The link was replaced, not written through.
  EXPECT_EQ(FirstLine(out.Path() / "target.creds"), "theirs");
}

// The three prompts that offer a name behave alike: they open blank with the
// name as a grey hint, typing replaces it (never appends), and a relative
// answer is previewed as the full path nsc writes. Enter takes the hint of the
// JWT and context prompts; a seed is written only where the user typed, so
// the creds prompt refuses a blank path.
TEST_F(CredentialsTest, PromptsOfferTheirNameAloneAndPreviewTheFullPath) {
  corvane::testing::ScratchDir out("corvane-prompts");
  corvane::testing::ScopedCwd cwd(out.Path());
  const std::string full = out.Path().string();
  struct Case {
    std::string name;
    std::function<void()> open;
    std::string hint;
    std::string lastArg;   // of the command that writes the file, the hint taken
    std::string typedArg;  // the same after typing "x.out"
    size_t writes = 0;     // that command, counted from the plan's end
    bool blankRefused = false;
  };
  const Case cases[] = {
      {"JWT export",
       [&] {
         Select(nsc::KindUser, "u");
         m_->exportJWT(m_->rows.at(m_->cursor));
       },
       // Moved into place from a private directory, which goes last.
       "u.jwt", full + "/u.jwt", full + "/x.out", 1},
      {"creds",
       [&] {
         Select(nsc::KindUser, "u");
         Press({"c"});
         Choose("save");
       },
       "u.creds", "", full + "/x.out", 1, true},
      {"context",
       [&] {
         Select(nsc::KindUser, "u");
         Press({"c"});
         Choose("context");
       },
       "A-u", "A-u", "x.out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open();
    ASSERT_EQ(m_->scr, screenForm);
    EXPECT_EQ(m_->form->Value(), "");
    EXPECT_NE(Screen().find("> " + c.hint), std::string::npos) << Screen();
    Press({"enter"});
    if (c.blankRefused) {
      EXPECT_EQ(m_->scr, screenForm);
      EXPECT_EQ(m_->form->err, "a path is required");
      EXPECT_NE(Screen().find("a path is required"), std::string::npos) << Screen();
    } else {
      ASSERT_EQ(m_->scr, screenPreview) << Screen();
      EXPECT_EQ(m_->plan.Cmds.end()[-1 - long(c.writes)].Args.back(), c.lastArg);
      EXPECT_NE(Screen().find(c.lastArg), std::string::npos) << Screen();
    }
    Press({"esc"});

    c.open();
    Type("x.out");
    EXPECT_EQ(m_->form->Value(), "x.out");
    Press({"enter"});
    ASSERT_EQ(m_->scr, screenPreview) << Screen();
    EXPECT_EQ(m_->plan.Cmds.end()[-1 - long(c.writes)].Args.back(), c.typedArg);
    Press({"esc"});
  }
}

// nsc reads "--" as standard output: the seed would only reach the screen.
TEST_F(CredentialsTest, APathThatLooksLikeAFlagIsWrittenAsAFile) {
  corvane::testing::ScratchDir out("corvane-creds");
  corvane::testing::ScopedCwd cwd(out.Path());
  Select(nsc::KindUser, "u");
  Press({"c"});
  Choose("save");
  Type("--");
  Press({"enter"});
  ASSERT_EQ(m_->scr, screenPreview);
  // nsc is given the file in the private directory, an absolute path.
  EXPECT_EQ(m_->plan.Cmds[1].Args.back(), m_->plan.Cmds[0].Args.back() + "/--");
  EXPECT_EQ(m_->plan.Cmds[2].Args.back(), (out.Path() / "--").string());
  Press({"y"});
  const std::string result = Screen();
  Press({"q"});
  EXPECT_EQ(result.find("NKEY SEED"), std::string::npos) << result;
  EXPECT_EQ(Mode(out.Path() / "--"), 0600u);
  EXPECT_EQ(FirstLine(out.Path() / "--"), "-----BEGIN NATS USER JWT-----");
}

TEST_F(CredentialsTest, APathUnderTheHomeDirectoryIsExpanded) {
  corvane::testing::ScratchDir home("corvane-home");
  corvane::testing::ScopedEnv homeVar("HOME", home.Path().c_str());
  Select(nsc::KindUser, "u");
  Press({"c"});
  Choose("save");
  Type("~/u.creds");
  Press({"enter"});
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_EQ(m_->plan.Cmds.at(2).Args.back(), (home.Path() / "u.creds").string());
  Press({"y", "q"});
  EXPECT_EQ(Mode(home.Path() / "u.creds"), 0600u);
}

TEST_F(CredentialsTest, AContextIsCreatedOnceAndAnExistingOneIsAFailure) {
  // nsc writes contexts under the home directory: a fresh one for this test.
  corvane::testing::ScratchDir home("corvane-home");
  corvane::testing::ScopedEnv homeVar("HOME", home.Path().c_str());
  corvane::testing::ScopedEnv config("XDG_CONFIG_HOME", (home.Path() / ".config").c_str());
  Select(nsc::KindUser, "u");
  Press({"c"});
  Choose("context");
  ASSERT_EQ(m_->scr, screenForm);
  EXPECT_EQ(m_->form->fallback, "A-u");
  Type("a b");
  Press({"enter"});
  EXPECT_NE(Screen().find("no spaces or slashes"), std::string::npos);
  Press({"ctrl+u"});
  Type("ctx");
  Press({"enter"});
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_EQ(m_->plan.Cmds[0].Args,
            (nsc::ArgList{"generate", "context", "-a", "A", "-u", "u", "--context", "ctx"}));
  Press({"y"});
  EXPECT_NE(Screen().find("✓ 1 command(s) ran."), std::string::npos) << Screen();
  Press({"q"});

  // nsc exits 0 the second time; its "[ERR ]" line makes it the failure it is.
  Press({"c"});
  Choose("context");
  Press({"ctrl+u"});
  Type("ctx");
  Press({"enter", "y"});
  ASSERT_EQ(m_->scr, screenResult);
  EXPECT_NE(Screen().find("✗ Command 1 of 1 failed"), std::string::npos) << Screen();
  EXPECT_NE(Screen().find("already exists"), std::string::npos);
  EXPECT_TRUE(fs::exists(home.Path() / ".config/nats/context/ctx.json"));
}

// nsc makes credentials only from a stored key, and says "user was not found"
// when it is missing: without the key only the creds file is offered, and
// without that either the error line says what is wrong.
TEST_F(CredentialsTest, AUserWhoseKeyIsNotStoredIsOfferedNoNscRun) {
  const std::string pub = UserOf("A", "u").Claims->Claims.Subject;
  fs::remove(m_->store->Keys.at(pub).KeyPath);
  EXPECT_FALSE(temp_.Runner().Run({"generate", "creds", "-a", "A", "-n", "u"}).OK());
  Reload();
  const std::string notStored =
      "the key of user u is not in the keystore, so nsc cannot make its credentials";
  Select(nsc::KindUser, "u");
  Press({"c"});
  ASSERT_EQ(m_->scr, screenPicker);
  EXPECT_EQ(Values(), std::vector<std::string>{"file"});
  EXPECT_NE(m_->pk->desc.find(notStored), std::string::npos) << m_->pk->desc;
  Press({"esc"});

  fs::remove(CredsFile());
  Reload();
  Press({"c"});
  EXPECT_EQ(m_->scr, screenMain);
  EXPECT_EQ(m_->errMsg, notStored);
}

// When the key listing did not run, the key may well be stored: every entry
// stays, and the menu says that it is not known.
TEST_F(CredentialsTest, AnUnknownKeyStateKeepsTheMenuAndSaysSo) {
  ASSERT_EQ(mkfifo((temp_.Dir() / "acme/accounts/A/users/evil.jwt").c_str(), 0600), 0);
  Reload();
  Select(nsc::KindUser, "u");
  Press({"c"});
  ASSERT_EQ(m_->scr, screenPicker);
  EXPECT_EQ(Values(), (std::vector<std::string>{"file", "show", "save", "context"}));
  EXPECT_NE(m_->pk->desc.find("Whether the user's key is in the keystore is unknown"),
            std::string::npos)
      << m_->pk->desc;
}

// The nats client runs nsc without corvane's directory flags; the variables
// the note gives make that nsc find the user's credentials.
TEST_F(CredentialsTest, AContextMadeWithDirectoryFlagsNotesTheVariablesItNeeds) {
  PreviewContextOfU();
  ASSERT_EQ(m_->scr, screenPreview);
  const std::string dir = temp_.Dir().string();
  ASSERT_EQ(m_->plan.Notes.size(), 1u);
  EXPECT_EQ(m_->plan.Notes[0],
            "the nats command-line client runs nsc without the directory flags, so this context "
            "finds the user's credentials only with NSC_HOME=" +
                dir + " NKEYS_PATH=" + dir + " set for it");
  corvane::testing::ScopedEnv home("NSC_HOME", dir.c_str());
  corvane::testing::ScopedEnv keys("NKEYS_PATH", dir.c_str());
  const nsc::Result profile = nsc::Exec(nsc::Dirs{}).Run({"generate", "profile", "nsc://acme/A/u"});
  EXPECT_NE(profile.Stdout.find(CredsFile()), std::string::npos) << profile.Output();
}

// The variables are the point of that note: the preview wraps it rather than
// cutting it at the width, also after a resize.
TEST_F(CredentialsTest, ThePreviewShowsTheWholeContextNoteAtAnyWidth) {
  PreviewContextOfU();
  ASSERT_EQ(m_->scr, screenPreview);
  const std::string dir = temp_.Dir().string();
  for (const int width : {120, 100, 80}) {
    SCOPED_TRACE(width);
    Drive(m_->Update(Size(width, 40)));
    // The note's lines, up to the blank line after it, joined again with a
    // space where each was broken.
    std::string note;
    bool inNote = false;
    for (const std::string& line : Lines(*m_)) {
      EXPECT_LE(term::StringWidth(line), width) << line;
      const std::string text = line.substr(0, line.find_last_not_of(' ') + 1);
      inNote = line.starts_with("Note: ") || (inNote && !text.empty());
      if (inNote) note += (note.empty() ? "" : " ") + text;
    }
    EXPECT_EQ(note, "Note: " + m_->plan.Notes[0]);
    EXPECT_NE(note.find("NSC_HOME=" + dir + " NKEYS_PATH=" + dir + " set for it"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace corvane::ui
