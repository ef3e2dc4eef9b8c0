// Making a file private before nsc writes a secret into it.
#include "nsc/edits/secret_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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

}  // namespace
}  // namespace corvane::nsc
