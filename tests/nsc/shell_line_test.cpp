// The shown lines of corvane's own steps, run by a real shell: each does what
// the step does, so a user may run the preview's lines by hand.
#include "nsc/shell_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "nsc/edits/secret_files.h"
#include "nsc/edits/token_file.h"
#include "support/scratch_dir.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;
using corvane::testing::ScratchDir;

// The line run by /bin/sh.
Result shell(const std::string& line) {
  // A default Dirs with only the binary set, so Exec runs the shell and passes -c and the line as
  // its arguments.
  Dirs dirs;
  dirs.Binary = "/bin/sh";
  return Exec(dirs).Run({"-c", line});
}

// Keeps the setuid, setgid and sticky bits as well as the permission bits, so a comparison with
// 0700 or 0600 fails if any extra bit is set.
unsigned modeOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777u;
}

std::string contentOf(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ShellLineTest, EveryWordReachesTheProgramAsItIsAndSyntaxStaysBare) {
  // Each word tests one kind of shell quoting: a space, a quote, a variable, a glob, an empty
  // word, a leading dash, mixed quotes and backslash, and braces. printf reuses <%s> for each
  // argument, so each word comes back alone in angle brackets.
  const ArgList words = {"printf", "<%s>", "a b", "it's", "$HOME", "*", "", "-x", "'\"\\", "{}"};
  ArgList line = words;
  // Only the operator wrapped in ShellOp stays bare. The plain "|" and "&&" after it must reach
  // printf as words, giving [|][&&].
  line.insert(line.end(), {ShellOp("&&"), "printf", "[%s]", "|", "&&"});
  const Result r = shell(ShellLine(line));
  ASSERT_TRUE(r.OK()) << r.Output();
  EXPECT_EQ(r.Stdout, "<a b><it's><$HOME><*><><-x><'\"\\><{}>[|][&&]");
  // A word with no special characters is left unquoted; one with a space is single-quoted.
  EXPECT_EQ(ShellLine({"a", ShellOp("||"), "b c"}), "a || 'b c'");
}

TEST(ShellLineTest, TheTokenLineWritesAPrivateFileOnlyWhereNoneIs) {
  const std::string token = "eyJ0eXAiOiJKV1QifQ.eyJqdGkiOiJ4In0.c2ln";
  TokenFile file(token);
  Plan plan;
  file.AddWrite(plan);
  // AddWrite adds exactly two commands: the first makes the directory, the second writes the file.
  ASSERT_EQ(plan.Cmds.size(), 2u);
  const fs::path path = file.Path();
  const Result mkdir = shell(ShellLine(plan.Cmds[0].Args));
  ASSERT_TRUE(mkdir.OK()) << mkdir.Output();
  EXPECT_EQ(modeOf(path.parent_path()), 0700u);
  const Result write = shell(ShellLine(plan.Cmds[1].Args));
  ASSERT_TRUE(write.OK()) << write.Output();
  EXPECT_EQ(contentOf(path), token);
  EXPECT_EQ(modeOf(path), 0600u);
  // The step fails on a name already there; so does its line.
  EXPECT_FALSE(shell(ShellLine(plan.Cmds[1].Args)).OK());
  // AddRemove appends a command. Its line must remove the file together with the directory that
  // AddWrite made.
  file.AddRemove(plan);
  EXPECT_TRUE(shell(ShellLine(plan.Cmds.back().Args)).OK());
  EXPECT_FALSE(fs::exists(path.parent_path()));
}

TEST(ShellLineTest, TheKeyDirectoryLinePassesOverWhatIsNotThereAndMakesTheKeysPrivate) {
  ScratchDir dir;
  const fs::path keys = dir.Path() / "my keys";
  // The path contains a space to exercise quoting. The same line runs twice: first with no
  // directory, where it must succeed without creating one, then with key files present.
  const std::string dirLine = ShellLine(KeyDirStep(keys.string(), {}).Args);
  EXPECT_TRUE(shell(dirLine).OK());
  EXPECT_FALSE(fs::exists(keys));

  fs::create_directory(keys);
  std::ofstream(keys / "A.nk") << "seed";
  std::ofstream(keys / "A.jwt") << "jwt";
  for (const fs::path& p : {keys / "A.nk", keys / "A.jwt"}) fs::permissions(p, fs::perms(0644));
  EXPECT_TRUE(shell(dirLine).OK());
  // Only the .nk seed file is narrowed to 0600; the .jwt file keeps 0644.
  EXPECT_EQ(modeOf(keys / "A.nk"), 0600u);
  EXPECT_EQ(modeOf(keys / "A.jwt"), 0644u);
}

}  // namespace
}  // namespace corvane::nsc
