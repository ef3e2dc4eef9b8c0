// The corvane binary as a user starts it: flags, usage, version and the nsc
// look-up, checked through its exit status and both output streams.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "jwt/sign.h"
#include "nsc/runner.h"
#include "support/processes.h"
#include "support/scoped_env.h"
#include "support/scratch_dir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

const std::string kUsage =
    "usage: corvane [-mouse] [dir flags]\n"
    "       corvane -json | -tree [dir flags]     (non-interactive: dump the store)\n"
    "\n"
    "Terminal front-end to nsc. The directory flags are nsc's own and are passed\n"
    "to every nsc command; without them nsc's defaults and environment apply.\n"
    "\n"
    "  -H string\n"
    "    \tsets --config-dir, --data-dir and --keystore-dir to the same value (nsc -H)\n"
    "  -K string\n"
    "    \tkey used to sign (nsc -K): a role, a public key or a key file\n"
    "  -config-dir string\n"
    "    \tnsc config directory\n"
    "  -data-dir string\n"
    "    \tnsc data store directory\n"
    "  -json\n"
    "    \tnon-interactive: print the store (env, operator, accounts, users, decoded claims) "
    "as JSON and exit\n"
    "  -keystore-dir string\n"
    "    \tnsc keystore directory\n"
    "  -mouse\n"
    "    \tenable mouse support in the TUI (click/wheel; hold shift to select text); m toggles "
    "it at runtime\n"
    "  -nsc string\n"
    "    \tthe nsc binary to run (default \"nsc\")\n"
    "  -tree\n"
    "    \tnon-interactive: print the operator's accounts and users as a text tree and exit\n"
    "  -version\n"
    "    \tprint version and exit\n";

const std::string kHint = " (install nsc: https://github.com/nats-io/nsc)\n";

using testing::ScopedEnv;

class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* binary = getenv("CORVANE_BINARY");
    ASSERT_NE(binary, nullptr) << "CORVANE_BINARY is not set";
    corvane_.Binary = binary;
  }

  nsc::Result Corvane(const nsc::ArgList& args) const { return nsc::Exec(corvane_).Run(args); }

  // An executable stand-in for nsc that appends its arguments to a log and fails.
  std::string FakeNsc(const fs::path& path) const {
    return scratch_.Script(
        path, "echo \"$@\" >> '" + Log().string() + "'\necho 'Error: fake' >&2\nexit 1");
  }
  fs::path Log() const { return dir_ / "calls.log"; }
  std::string Calls() const {
    std::ifstream in(Log());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  nsc::Dirs corvane_;
  testing::ScratchDir scratch_{"corvane-entry"};
  const fs::path& dir_ = scratch_.Path();
};

TEST_F(EntryTest, HelpPrintsTheUsageAndSucceeds) {
  for (const char* flag : {"-h", "-help", "--help", "--h"}) {
    SCOPED_TRACE(flag);
    const nsc::Result r = Corvane({flag, "-json"});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Stderr, kUsage);
    EXPECT_EQ(r.Stdout, "");
  }
}

TEST_F(EntryTest, FlagErrorsPrintTheErrorAndTheUsage) {
  struct Case {
    nsc::ArgList args;
    std::string error;
  } cases[] = {
      {{"-x"}, "flag provided but not defined: -x"},
      {{"-json", "--bogus=1"}, "flag provided but not defined: -bogus"},
      {{"-H"}, "flag needs an argument: -H"},
      {{"-json", "-nsc"}, "flag needs an argument: -nsc"},
      {{"-json=maybe"}, "invalid boolean value \"maybe\" for -json: parse error"},
      {{"-tree="}, "invalid boolean value \"\" for -tree: parse error"},
      {{"---json"}, "bad flag syntax: ---json"},
      {{"-=x"}, "bad flag syntax: -=x"},
      {{"-version", "-Version"}, "flag provided but not defined: -Version"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const nsc::Result r = Corvane(c.args);
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(r.Stderr, c.error + "\n" + kUsage);
    EXPECT_EQ(r.Stdout, "");
  }
}

// A user key issues no JWT that nsc writes: a session signing with one could
// only write JWTs that nobody trusts.
TEST_F(EntryTest, AUserSeedAsTheSigningKeyIsRefusedAtStart) {
  const std::string seed = jwt::GenerateKeyPair(jwt::KeyRole::User).SeedText();
  const std::string nsc = FakeNsc("nsc");
  for (const char* mode : {"-json", "-mouse"}) {
    SCOPED_TRACE(mode);
    const nsc::Result r = Corvane({mode, "-nsc", nsc, "-K", seed});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Stderr,
              "corvane: -K holds a user seed, and a user key issues no JWT that nsc writes: give "
              "the key of the operator or of an account, or one of their signing keys\n");
    EXPECT_EQ(r.Stdout, "");
  }
  EXPECT_EQ(Calls(), "");
}

// nsc reads a -K that is no key as a file, so a user seed in a file is the
// same mistake: refused before nsc is run. Relative paths are read from the
// working directory and "~/" from HOME, as nsc reads them.
TEST_F(EntryTest, AKeyFileHoldingAUserSeedIsRefusedAtStart) {
  const std::string seed = jwt::GenerateKeyPair(jwt::KeyRole::User).SeedText();
  const std::string account = jwt::GenerateKeyPair(jwt::KeyRole::Account).SeedText();
  fs::create_directories(dir_ / "home" / "keys");
  std::ofstream(dir_ / "user.nk") << seed << "\n";
  std::ofstream(dir_ / "home" / "keys" / "u.nk") << seed;
  std::ofstream(dir_ / "account.nk") << account << "\n";
  ScopedEnv home("HOME", (dir_ / "home").c_str());
  testing::ScopedCwd cwd(dir_);
  const std::string nsc = FakeNsc("nsc");
  const std::string refusal =
      ", which holds a user seed, and a user key issues no JWT that nsc writes: give the key of "
      "the operator or of an account, or one of their signing keys\n";
  const struct {
    std::string key;
    std::string stderrText;  // empty: corvane starts and runs nsc
  } cases[] = {
      {(dir_ / "user.nk").string(),
       "corvane: -K names the file " + (dir_ / "user.nk").string() + refusal},
      {"user.nk", "corvane: -K names the file user.nk" + refusal},
      {"~/keys/u.nk", "corvane: -K names the file ~/keys/u.nk" + refusal},
      {"account.nk", ""},
      {"writer", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    fs::remove(Log());
    const nsc::Result r = Corvane({"-json", "-nsc", nsc, "-K", c.key});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Stdout, "");
    if (c.stderrText.empty()) {
      EXPECT_NE(Calls(), "") << r.Stderr;
      continue;
    }
    EXPECT_EQ(r.Stderr, c.stderrText);
    EXPECT_EQ(Calls(), "");
  }
}

TEST_F(EntryTest, VersionComesFirstAndNeedsNoNsc) {
  ScopedEnv path("PATH", dir_.c_str());
  for (const nsc::ArgList& args :
       {nsc::ArgList{"-version"}, nsc::ArgList{"--version", "-json", "-nsc", "/nonexistent/nsc"},
        nsc::ArgList{"-tree", "-version=true", "extra", "-x"},
        nsc::ArgList{"-version", "--", "-x"}}) {
    SCOPED_TRACE(args.front());
    const nsc::Result r = Corvane(args);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Stdout, "corvane 1.0.3\n");
    EXPECT_EQ(r.Stderr, "");
  }
}

TEST_F(EntryTest, MissingNscStopsEveryModeWithTheInstallHint) {
  const std::string error =
      "corvane: exec: \"/nonexistent/nsc\": stat /nonexistent/nsc: no such file or directory" +
      kHint;
  for (const char* mode : {"-json", "-tree", "--json", "-mouse"}) {
    SCOPED_TRACE(mode);
    const nsc::Result r = Corvane({mode, "-nsc", "/nonexistent/nsc"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Stderr, error);
    EXPECT_EQ(r.Stdout, "");
  }
}

TEST_F(EntryTest, NscIsLookedUpOnThePath) {
  ScopedEnv path("PATH", dir_.c_str());
  struct Case {
    nsc::ArgList args;
    std::string error;
  } cases[] = {
      {{"-json"}, "exec: \"nsc\": executable file not found in $PATH"},
      {{"-tree", "-nsc="}, "exec: \"nsc\": executable file not found in $PATH"},
      {{"-json", "-nsc=my-nsc"}, "exec: \"my-nsc\": executable file not found in $PATH"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const nsc::Result r = Corvane(c.args);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Stderr, "corvane: " + c.error + kHint);
  }
}

TEST_F(EntryTest, NscNamedWithASlashIsAPathNotSearched) {
  // sub/nsc exists below a PATH entry, but a name with a slash is never searched.
  FakeNsc(dir_ / "sub" / "nsc");
  ScopedEnv path("PATH", dir_.c_str());
  const nsc::Result r = Corvane({"-json", "-nsc", "sub/nsc"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Stderr,
            "corvane: exec: \"sub/nsc\": stat sub/nsc: no such file or directory" + kHint);
  EXPECT_EQ(Calls(), "");
}

TEST_F(EntryTest, DumpsRunTheNamedNscWithTheDirectoryFlags) {
  const std::string fake = FakeNsc(dir_ / "bin" / "fake-nsc");
  for (const nsc::ArgList& args : {
           nsc::ArgList{"--json", "-nsc", fake, "-H", "/tmp/h", "-K=/k.nk"},
           nsc::ArgList{"-json=true", "--nsc=" + fake, "--H", "/tmp/h", "-K", "/k.nk", "a", "-x"},
           nsc::ArgList{"-tree", "-nsc", fake, "-H=/tmp/h", "-K", "/k.nk", "--", "-x"},
       }) {
    SCOPED_TRACE(args.front());
    fs::remove(Log());
    const nsc::Result r = Corvane(args);
    EXPECT_NE(r.ExitCode, 2) << r.Stderr;
    EXPECT_EQ(Calls().substr(0, 19), "-H /tmp/h -K /k.nk ") << r.Stderr;
  }
}

TEST_F(EntryTest, DumpsThatCannotBeWrittenFail) {
  // The real nsc on an empty store of our own; the output goes to a full device.
  nsc::Dirs shell;
  shell.Binary = "/bin/sh";
  for (const char* mode : {"-json", "-tree"}) {
    SCOPED_TRACE(mode);
    const nsc::Result r =
        nsc::Exec(shell).Run({"-c", "exec \"$0\" \"$@\" >/dev/full", corvane_.Binary, mode, "-H",
                              (dir_ / "home").string()});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Stderr, "corvane: write: no space left on device\n");
  }
}

TEST_F(EntryTest, DumpsWhoseReaderIsGoneFail) {
  // Standard output is a pipe whose reading end is closed before corvane
  // starts: the first write fails, which must end in status 1 and a word,
  // not in a silent death by SIGPIPE.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  const fs::path errFile = dir_ / "stderr";
  const std::string home = (dir_ / "home").string();
  for (const char* mode : {"-json", "-tree"}) {
    SCOPED_TRACE(mode);
    const pid_t pid = testing::Spawn({corvane_.Binary, mode, "-H", home}, fds[1], errFile.string());
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(errFile);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "corvane: write: broken pipe\n");
  }
  close(fds[1]);
}

TEST_F(EntryTest, InterfaceNeedsATerminal) {
  // Without -json or -tree corvane starts the interface; with pipes instead of
  // a terminal it cannot, and says so before nsc is ever run.
  const std::string fake = FakeNsc(dir_ / "bin" / "fake-nsc");
  const nsc::Result r = Corvane({"-nsc", fake});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Stderr,
            "corvane: the terminal interface needs a terminal on standard input and output\n");
  EXPECT_EQ(r.Stdout, "");
  EXPECT_EQ(Calls(), "");
}

}  // namespace
}  // namespace corvane
