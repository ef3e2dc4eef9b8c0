// The check of every path a plan writes to, on a small tree of files, links
// and a stand-in store and keystore.
#include "nsc/output_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/scratch_dir.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;
using corvane::testing::ScratchDir;

class OutputPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(path("store/acme"));
    std::ofstream(path("store/acme/acme.jwt")) << "eyJ";
    fs::create_directories(path("keys"));
    fs::create_directory(path("out"));
    std::ofstream(path("out/old.creds")) << "old";
    // SetUp ends the test here if the FIFO cannot be made, since several cases depend on it.
    ASSERT_EQ(::mkfifo(path("out/fifo").c_str(), 0600), 0);
  }
  std::string path(const std::string& name) const { return (dir_.Path() / name).string(); }
  void link(const std::string& target, const std::string& name) {
    fs::create_symlink(target, path(name));
  }
  // Two protected roots, each paired with the name that appears in refusals ("inside the store",
  // "inside the keystore").
  std::vector<Protected> keep() const {
    return {{"store", path("store")}, {"keystore", path("keys")}};
  }

  ScratchDir dir_;
};

// InsideDir resolves links and dot-dot, then compares whole path components. "store2/x" shares the
// text "store" but is not below it, and an empty directory holds nothing.
TEST_F(OutputPathTest, InsideDirFollowsLinksAndWholeNames) {
  fs::create_directory_symlink(path("store"), path("link"));
  // The target of this link does not exist yet, but it lies under store, so the link counts as
  // inside.
  link(path("store/acme/gone.jwt"), "dangling");
  // A relative target is taken from the link's own directory, out of the scratch root, which makes
  // "relative/x" resolve to store/acme/x.
  link("store/acme", "relative");
  struct Case {
    std::string name;
    std::string path;
    std::string dir;
    bool inside;
  };
  const Case cases[] = {
      {"the directory itself", path("store"), path("store"), true},
      {"with a trailing slash", path("store") + "/", path("store"), true},
      {"below it, not yet there", path("store/a/b.nk"), path("store"), true},
      {"through a link", path("link/x"), path("store"), true},
      {"through a dangling link", path("dangling"), path("store"), true},
      {"through a relative link", path("relative/x"), path("store"), true},
      {"through dot-dot", path("store/../store/x"), path("store"), true},
      {"a sibling with the same start", path("store2/x"), path("store"), false},
      {"above it", dir_.Path().string(), path("store"), false},
      {"no directory", path("x"), "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InsideDir(c.path, c.dir), c.inside);
  }
}

// A relative path is made absolute from the current working directory. "--" stays an ordinary file
// name, and "../store/./acme" loses its dot parts.
TEST_F(OutputPathTest, ResolvePathTakesRelativePathsFromTheWorkingDirectoryAndStopsLoops) {
  const fs::path before = fs::current_path();
  fs::current_path(path("out"));
  EXPECT_EQ(ResolvePath("--"), Expected<std::string>(path("out/--")));
  EXPECT_EQ(ResolvePath("../store/./acme"), Expected<std::string>(path("store/acme")));
  fs::current_path(before);

  // Two links pointing at each other. ResolvePath must stop and return an error rather than follow
  // them forever.
  link(path("loop-b"), "loop-a");
  link(path("loop-a"), "loop-b");
  const Expected<std::string> loop = ResolvePath(path("loop-a"));
  ASSERT_FALSE(loop.has_value());
  EXPECT_EQ(loop.error().Message(), path("loop-a") + ": too many symbolic links");
}

TEST_F(OutputPathTest, AnOutputFileIsARegularFileOutsideTheStoreAndKeystore) {
  link(path("store/acme/acme.jwt"), "out/to-operator");
  link(path("store/acme/new.jwt"), "out/dangling");
  link(path("out/old.creds"), "out/to-old");
  // The link lives in the store but points to out. Writing below it, as in
  // "store/acme/out-link/x.conf", is allowed by the case list.
  link(path("out"), "store/acme/out-link");
  link(path("out/fifo"), "out/to-fifo");
  struct Case {
    std::string name;
    std::string path;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"a new file", path("out/new.creds"), std::nullopt},
      {"a file to overwrite", path("out/old.creds"), std::nullopt},
      {"a link to a file outside", path("out/to-old"), std::nullopt},
      {"the operator's JWT", path("store/acme/acme.jwt"),
       path("store/acme/acme.jwt") + " is inside the store: pick a path outside it"},
      {"a link to it", path("out/to-operator"),
       path("out/to-operator") + " is inside the store: pick a path outside it"},
      // nsc writes through a dangling link: the file appears in the store.
      {"a dangling link into the store", path("out/dangling"),
       path("out/dangling") + " is inside the store: pick a path outside it"},
      // nsc removes a link it is to overwrite with --force: the link is the
      // store's own file, though it points outside.
      {"a link in the store to a file outside", path("store/acme/out-link/x.conf"), std::nullopt},
      {"the keystore", path("keys/U.nk"),
       path("keys/U.nk") + " is inside the keystore: pick a path outside it"},
      {"a directory", path("out"), "that is a directory: give the path of a file"},
      {"a FIFO", path("out/fifo"), "that is not a regular file"},
      {"a link to a FIFO", path("out/to-fifo"), "that is not a regular file"},
  };
  // Each case gives the refusal text, or nullopt when the path may be written. A directory, a FIFO
  // and a link to a FIFO are refused for their file type.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckOutputFile(c.path, keep()), c.want);
  }
}

// Unlike out-link above, this link is itself the file to be written, so its place in the store
// decides the outcome, not its target.
TEST_F(OutputPathTest, ALinkInTheStoreIsRefusedWhereNscWouldReplaceIt) {
  // generate config --force removes what is at the path before writing: a
  // link that lives in the store would go, whatever it points at.
  link(path("out/old.creds"), "store/acme/link.conf");
  EXPECT_EQ(CheckOutputFile(path("store/acme/link.conf"), keep()),
            path("store/acme/link.conf") + " is inside the store: pick a path outside it");
}

// A directory that does not exist yet and an existing one are accepted, and a regular file is not.
// A path reached through out/keys-link is refused as inside the keystore because the link resolves
// there.
TEST_F(OutputPathTest, AnOutputDirectoryIsADirectoryOutsideTheStoreAndKeystore) {
  link(path("keys"), "out/keys-link");
  EXPECT_EQ(CheckOutputDir(path("out/new"), keep()), std::nullopt);
  EXPECT_EQ(CheckOutputDir(path("out"), keep()), std::nullopt);
  EXPECT_EQ(CheckOutputDir(path("out/old.creds"), keep()), "that is not a directory");
  EXPECT_EQ(CheckOutputDir(path("store/x"), keep()),
            path("store/x") + " is inside the store: pick a directory outside it");
  EXPECT_EQ(CheckOutputDir(path("out/keys-link/x"), keep()),
            path("out/keys-link/x") + " is inside the keystore: pick a directory outside it");
}

// A hard link is the same file under another name: writing to it writes
// the store's file, wherever the name lies.
TEST_F(OutputPathTest, AHardLinkToAFileOfTheStoreOrKeystoreIsRefused) {
  // Hard links are made from both sides of each tree. twin.creds shares an inode only with another
  // file outside, while backup.nk and op.jwt share theirs with protected files.
  std::ofstream(path("keys/O.nk")) << "SO";
  std::ofstream(path("out/plain.creds")) << "mine";
  fs::create_hard_link(path("out/plain.creds"), path("out/twin.creds"));
  fs::create_hard_link(path("keys/O.nk"), path("out/backup.nk"));
  fs::create_hard_link(path("store/acme/acme.jwt"), path("out/op.jwt"));
  // A symbolic link to a hard link is followed first, so the refusal names the keystore's O.nk.
  link(path("out/backup.nk"), "out/to-backup");
  struct Case {
    std::string name;
    std::string path;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"two names outside", path("out/twin.creds"), std::nullopt},
      {"the keystore's key", path("out/backup.nk"),
       path("out/backup.nk") + " is a hard link to " + path("keys/O.nk") +
           " in the keystore: pick another path"},
      {"the store's JWT", path("out/op.jwt"),
       path("out/op.jwt") + " is a hard link to " + path("store/acme/acme.jwt") +
           " in the store: pick another path"},
      {"a link to such a file", path("out/to-backup"),
       path("out/to-backup") + " is a hard link to " + path("keys/O.nk") +
           " in the keystore: pick another path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckOutputFile(c.path, keep()), c.want);
  }

  // In a directory keys are exported into, only the names nsc writes count.
  fs::create_directory(path("export"));
  // notes.txt shares O.nk's inode but is accepted. Only once the same inode appears as O.nk in the
  // export directory is the directory refused.
  fs::create_hard_link(path("keys/O.nk"), path("export/notes.txt"));
  EXPECT_EQ(CheckOutputDir(path("export"), keep()), std::nullopt);
  fs::create_hard_link(path("keys/O.nk"), path("export/O.nk"));
  EXPECT_EQ(CheckOutputDir(path("export"), keep()), path("export") + "/O.nk is a hard link to " +
                                                        path("keys/O.nk") +
                                                        " in the keystore: pick another directory");
}

// Only a relative path whose first character is '-' gets "./" in front. "a/-b" and absolute paths
// stay as they are.
TEST(PathArgTest, OnlyARelativePathThatLooksLikeAFlagGetsDotSlash) {
  struct Case {
    std::string path;
    std::string want;
  };
  const Case cases[] = {
      {"--", "./--"},  // nsc's name for standard output
      {"-x.creds", "./-x.creds"},
      {"-", "./-"},
      {"x.creds", "x.creds"},
      {"/tmp/--", "/tmp/--"},
      {"a/-b", "a/-b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PathArg(c.path), c.want);
  }
}

}  // namespace
}  // namespace corvane::nsc
