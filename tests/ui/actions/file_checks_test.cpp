/*
 * Exercises the validators for typed file paths against a scratch directory that holds a small JWT
 * file, a subdirectory and a FIFO. HOME points at that directory, so "~/" paths resolve into it.
 * existingFile and jwtSource return nullopt when the text passes, or else the message to show.
 * nonEmpty builds such a validator for a given noun.
 */
#include "ui/actions/file_checks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/scoped_env.h"
#include "support/scratch_dir.h"

namespace corvane::ui {
namespace {

namespace fs = std::filesystem;
using corvane::testing::ScopedEnv;
using corvane::testing::ScratchDir;

class FileChecksTest : public ::testing::Test {
 protected:
  // Runs before each test. The mkfifo result is asserted, so a system that cannot make a FIFO
  // fails here and not later in the table.
  void SetUp() override {
    std::ofstream(path("x.jwt")) << "eyJ";
    fs::create_directory(path("dir"));
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  }
  std::string path(const std::string& name) const { return (dir_.Path() / name).string(); }

  // dir_ is declared before home_ because members are built in declaration order, and home_'s
  // initializer reads dir_'s path.
  ScratchDir dir_;
  ScopedEnv home_{"HOME", dir_.Path().c_str()};
};

// Text is trimmed before it is checked, and a missing file is reported as typed, minus the blanks.
// A directory, a FIFO and a device are all refused; only a regular file passes.
TEST_F(FileChecksTest, ExistingFileWantsARegularFile) {
  struct Case {
    std::string name;
    std::string text;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"a file", path("x.jwt"), std::nullopt},
      {"blanks around it", "  " + path("x.jwt") + " ", std::nullopt},
      {"under the home directory", "~/x.jwt", std::nullopt},
      {"empty", "", "a file is required"},
      {"blank", "   ", "a file is required"},
      {"missing, named as typed", "~/nothing.jwt ", "cannot read ~/nothing.jwt"},
      {"a directory", path("dir"), path("dir") + " is a directory"},
      // nsc would wait on the pipe forever with the busy screen up.
      {"a FIFO", path("fifo"), path("fifo") + " is not a regular file"},
      {"a device", "/dev/null", "/dev/null is not a regular file"},
      {"a lone tilde is not expanded", "~", "cannot read ~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(existingFile(c.text), c.want);
  }
}

// http and https addresses pass without being fetched, even with a leading blank. Any other scheme
// is treated as a path and fails as an unreadable file.
TEST_F(FileChecksTest, JWTSourceTakesWebAddressesWithoutLooking) {
  EXPECT_EQ(jwtSource("https://example.invalid/a.jwt"), std::nullopt);
  EXPECT_EQ(jwtSource(" http://example.invalid/a.jwt"), std::nullopt);
  EXPECT_EQ(jwtSource("ftp://example.invalid/a.jwt"), "cannot read ftp://example.invalid/a.jwt");
  EXPECT_EQ(jwtSource("~/x.jwt"), std::nullopt);
  EXPECT_EQ(jwtSource(path("fifo")), path("fifo") + " is not a regular file");
}

// The noun goes into the message, and blanks or tabs alone count as empty.
TEST_F(FileChecksTest, NonEmptyNamesItsNoun) {
  EXPECT_EQ(nonEmpty("path")(" \t"), "a path is required");
  EXPECT_EQ(nonEmpty("directory")(""), "a directory is required");
  EXPECT_EQ(nonEmpty("directory")("x"), std::nullopt);
}

}  // namespace
}  // namespace corvane::ui
