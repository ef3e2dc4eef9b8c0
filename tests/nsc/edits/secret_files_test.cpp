// Making a file private before nsc writes a secret into it.
#include "nsc/edits/secret_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "nsc/shell_line.h"
#include "support/scoped_env.h"
#include "support/scratch_dir.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;
using corvane::testing::ScratchDir;

struct Stat {
  unsigned mode;
  uid_t uid;
  ino_t ino;
};

Stat statOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return {st.st_mode & 07777u, st.st_uid, st.st_ino};
}

std::string contentOf(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(MakePrivateTest, OwnFileIsChangedInPlace) {
  ScratchDir dir;
  const fs::path file = dir.Path() / "u.creds";
  std::ofstream(file) << "old";
  fs::permissions(file, fs::perms(0644));
  const Stat before = statOf(file);
  EXPECT_EQ(MakePrivate(file.string()), std::nullopt);
  const Stat after = statOf(file);
  EXPECT_EQ(after.mode, 0600u);
  EXPECT_EQ(after.ino, before.ino);
  EXPECT_EQ(contentOf(file), "old");
  EXPECT_EQ(MakePrivate((dir.Path() / "none.creds").string()), std::nullopt);
}

// Its owner could read it at any mode: a copy of ours takes its place, with
// the same content in case nsc then fails to write.
TEST(MakePrivateTest, SomeoneElsesFileIsReplacedByAPrivateCopy) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file away";
  ScratchDir dir;
  const fs::path file = dir.Path() / "u.creds";
  std::ofstream(file) << "theirs";
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  const Stat before = statOf(file);
  EXPECT_EQ(MakePrivate(file.string()), std::nullopt);
  const Stat after = statOf(file);
  EXPECT_EQ(after.mode, 0600u);
  EXPECT_EQ(after.uid, 0u);
  EXPECT_NE(after.ino, before.ino);
  EXPECT_EQ(contentOf(file), "theirs");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(MakePrivateTest, RefusesWhatIsNotARegularFile) {
  ScratchDir dir;
  const fs::path fifo = dir.Path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::optional<Error> err = MakePrivate(fifo.string());
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(err->Message(), fifo.string() + " is not a regular file");
  EXPECT_EQ(statOf(fifo).mode, 0644u);
}

// The preview shows each step as the shell line that does the same: a path
// that begins with "-" must reach find as a path, not an option.
TEST(SecretStepsTest, TheShownLineOfTheKeyDirectoryStepDoesWhatItDoes) {
  ScratchDir dir;
  corvane::testing::ScopedCwd cwd(dir.Path());
  fs::create_directory(dir.Path() / "-keys");
  const Command step = KeyDirStep("-keys", {});
  const fs::path file = dir.Path() / "-keys" / "U.nk";
  const std::string line = ShellLine(step.Args);
  for (const bool shell : {true, false}) {
    std::ofstream(file) << "seed";
    fs::permissions(file, fs::perms(0644));
    if (shell) {
      EXPECT_EQ(std::system(line.c_str()), 0) << line;
    } else {
      EXPECT_EQ(step.Local(), std::nullopt);
    }
    EXPECT_EQ(statOf(file).mode, 0600u) << (shell ? line : "the step itself");
  }
}

std::string shellLine(const Command& step) {
  return ShellLine(step.Args);
}

// mkdir -p -m 700 as the shell runs it and as the step does: new directories
// on the way, the last one private, one that is there left as it is, and a
// file in the way a failure.
TEST(SecretStepsTest, MakingAKeyDirectoryIsWhatMkdirDoes) {
  ScratchDir dir;
  corvane::testing::ScopedCwd cwd(dir.Path());
  for (const bool shell : {true, false}) {
    SCOPED_TRACE(shell ? "shell" : "step");
    const fs::path root = dir.Path() / (shell ? "shell" : "step");
    fs::create_directory(root);
    const auto run = [&](const std::string& path) {
      const Command step = MakeKeyDirStep(path);
      if (shell) return std::system((shellLine(step) + " 2>/dev/null").c_str()) == 0;
      return !step.Local().has_value();
    };
    EXPECT_TRUE(run((root / "a" / "-keys").string() + "/"));
    EXPECT_EQ(statOf(root / "a" / "-keys").mode, 0700u);
    fs::permissions(root / "a" / "-keys", fs::perms(0750));
    EXPECT_TRUE(run((root / "a" / "-keys").string()));
    EXPECT_EQ(statOf(root / "a" / "-keys").mode, 0750u);
    std::ofstream(root / "file") << "x";
    EXPECT_FALSE(run((root / "file").string()));
    EXPECT_FALSE(run((root / "file" / "keys").string()));
    fs::create_symlink(root / "none", root / "dangling");
    EXPECT_FALSE(run((root / "dangling").string()));
    EXPECT_FALSE(fs::exists(root / "none"));
  }
}

// The steps around nsc, run by the shell from their shown lines and by
// corvane, leave the same: the secret in place, private, over a file or a
// link that was there, and no private directory behind.
TEST(SecretStepsTest, TheShownLinesOfASecretFileDoWhatTheStepsDo) {
  ScratchDir dir;
  corvane::testing::ScopedCwd cwd(dir.Path());
  const struct {
    std::string name;
    std::string path;
    std::function<void(const fs::path&)> there;
  } cases[] = {
      {"a new file named --", "--", [](const fs::path&) {}},
      {"a file named like a flag, open to all", "-u.creds",
       [](const fs::path& p) {
         std::ofstream(p) << "old";
         fs::permissions(p, fs::perms(0666));
       }},
      {"a link", "linked.creds",
       [&](const fs::path& p) {
         std::ofstream(dir.Path() / "elsewhere") << "old";
         fs::create_symlink(dir.Path() / "elsewhere", p);
       }},
  };
  for (const auto& c : cases) {
    for (const bool shell : {true, false}) {
      SCOPED_TRACE(c.name + (shell ? " (shell)" : " (steps)"));
      const fs::path target = dir.Path() / c.path;
      fs::remove(target);
      fs::remove(dir.Path() / "elsewhere");
      const PrivateOutput out = PrivateOutputFor(c.path);
      EXPECT_EQ(out.Target, target.string());
      EXPECT_EQ(fs::path(out.Dir).parent_path(), dir.Path());
      EXPECT_EQ(out.File, out.Dir + "/" + c.path);
      c.there(target);
      // What nsc does: a new file, mode 600, in the directory it is given.
      Command write{{"write"},
                    "",
                    false,
                    [&]() -> std::optional<Error> {
                      std::ofstream(out.File) << "seed";
                      fs::permissions(out.File, fs::perms(0600));
                      return std::nullopt;
                    },
                    {}};
      const std::vector<Command> steps = SecretFileSteps(out, write, {}, true);
      ASSERT_EQ(steps.size(), 4u);
      for (const Command& step : steps) {
        if (step.Args[0] == "write" || !shell) {
          EXPECT_EQ(step.Local(), std::nullopt) << shellLine(step);
        } else {
          EXPECT_EQ(std::system(shellLine(step).c_str()), 0) << shellLine(step);
        }
        if (step.Args[0] == "mkdir") {
          EXPECT_EQ(statOf(out.Dir).mode, 0700u);
        }
      }
      EXPECT_FALSE(fs::is_symlink(target));
      EXPECT_EQ(statOf(target).mode, 0600u);
      EXPECT_EQ(contentOf(target), "seed");
      EXPECT_FALSE(fs::exists(out.Dir));
      if (fs::exists(dir.Path() / "elsewhere")) {
        EXPECT_EQ(contentOf(dir.Path() / "elsewhere"), "old");
      }
      // Undone after a failure: the directory goes with what is in it.
      fs::create_directory(out.Dir);
      std::ofstream(out.File) << "seed";
      const Command& undo = steps[0].Restore.at(0);
      if (shell) {
        EXPECT_EQ(std::system(shellLine(undo).c_str()), 0) << shellLine(undo);
      } else {
        EXPECT_EQ(undo.Local(), std::nullopt);
      }
      EXPECT_FALSE(fs::exists(out.Dir));
    }
  }
}

}  // namespace
}  // namespace corvane::nsc
