// Making a file private before nsc writes a secret into it.
#include "nsc/edits/secret_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
// that begins with "-" must reach chmod and find as a path, not an option.
TEST(SecretStepsTest, TheShownLinesDoWhatTheStepsDo) {
  ScratchDir dir;
  corvane::testing::ScopedCwd cwd(dir.Path());
  fs::create_directory(dir.Path() / "-keys");
  const struct {
    std::string name;
    Command step;
    fs::path file;
  } cases[] = {
      {"creds named --", SecretFileStep("--", {}), dir.Path() / "--"},
      {"creds named like a flag", SecretFileStep("-u.creds", {}), dir.Path() / "-u.creds"},
      {"key directory named like a flag", KeyDirStep("-keys", {}), dir.Path() / "-keys" / "U.nk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = ShellLine(c.step.Args);
    for (const bool shell : {true, false}) {
      std::ofstream(c.file) << "seed";
      fs::permissions(c.file, fs::perms(0644));
      if (shell) {
        EXPECT_EQ(std::system(line.c_str()), 0) << line;
      } else {
        EXPECT_EQ(c.step.Local(), std::nullopt);
      }
      EXPECT_EQ(statOf(c.file).mode, 0600u) << (shell ? line : "the step itself");
    }
  }
}

}  // namespace
}  // namespace corvane::nsc
