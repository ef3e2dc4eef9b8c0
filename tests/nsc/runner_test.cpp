/*
 * Tests the layer that runs nsc. Dirs turns its directory and key fields into flags, a binary name
 * and a printable command line that is quoted and has any seed masked. ShellQuote, StripANSI and
 * Result's Output and Message clean up what a run printed. Exec starts a script standing in for
 * nsc, feeds it stdin while draining both output streams, and either keeps stdout or streams it to
 * a RunReading callback. The FakeNsc fixture writes those scripts into a scratch directory that is
 * made new for each test, so tests share no files.
 */
#include "nsc/runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_runner.h"
#include "support/scoped_env.h"
#include "support/scratch_dir.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;

// A temporary directory holding small shell scripts that stand in for nsc.
class FakeNsc : public ::testing::Test {
 protected:
  // Writes an executable script with this body and returns Dirs that run it.
  Dirs Script(const std::string& body, const std::string& name = "nsc") {
    // Only Binary is set, so a run gets just the test's arguments unless the test fills a
    // directory or key field itself.
    Dirs dirs;
    dirs.Binary = scratch_.Script(name, body);
    return dirs;
  }

  // scratch_ must stay declared before dir_: members are built in declaration order, and dir_ is a
  // reference into scratch_'s path.
  testing::ScratchDir scratch_{"corvane-runner"};
  const fs::path& dir_ = scratch_.Path();
};

using testing::Ran;
using testing::ScopedEnv;

// Builders for table rows; designated initializers would leave fields unnamed.
Dirs withBinary(std::string binary) {
  Dirs d;
  d.Binary = std::move(binary);
  return d;
}

// The parameters map in order to -H, --config-dir, --data-dir, --keystore-dir and -K, as the table
// below checks.
Dirs withFlags(std::string all, std::string config, std::string data, std::string keystore,
               std::string key) {
  Dirs d;
  d.All = std::move(all);
  d.Config = std::move(config);
  d.Data = std::move(data);
  d.Keystore = std::move(keystore);
  d.Key = std::move(key);
  return d;
}

// Args always emits flags in the same fixed order, whatever order the fields were set in, and
// drops any flag whose value is empty.
TEST(DirsTest, ArgsKeepTheirOrderAndSkipEmptyFlags) {
  struct Case {
    const char* name;
    Dirs dirs;
    ArgList want;
  } cases[] = {
      {"none", {}, {}},
      {"all and key", withFlags("/h", "", "", "", "/k.nk"), {"-H", "/h", "-K", "/k.nk"}},
      {"every flag",
       withFlags("a", "c", "d", "k", "K"),
       {"-H", "a", "--config-dir", "c", "--data-dir", "d", "--keystore-dir", "k", "-K", "K"}},
      {"data only", withFlags("", "", "/d", "", ""), {"--data-dir", "/d"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.dirs.Args(), c.want);
  }
}

TEST(DirsTest, BinaryFallsBackToNsc) {
  // An empty Binary resolves to the bare name "nsc", which is then looked up on the search path.
  EXPECT_EQ(Dirs{}.binary(), "nsc");
  EXPECT_EQ(withBinary("/opt/nsc").binary(), "/opt/nsc");
}

// The executable is printed as it is, even with a space in it. Each other word is quoted only when
// needed, and an embedded quote becomes '\'' (close, escaped quote, reopen): it's turns into
// 'it'\''s'.
TEST(DirsTest, CommandLineQuotesEveryWordButTheExecutable) {
  Dirs dirs = withFlags("/tmp/a b", "", "", "", "OABC");
  dirs.Binary = "/opt/my tools/nsc";
  EXPECT_EQ(dirs.CommandLine({"add", "user", "--name", "it's", "--allow-pub", "a.*,b.>"}),
            "/opt/my tools/nsc -H '/tmp/a b' -K OABC add user --name 'it'\\''s' --allow-pub "
            "'a.*,b.>'");
  // An empty argument must show as '' or it would vanish from the printed line.
  EXPECT_EQ(Dirs{}.CommandLine({"env"}), "nsc env");
  EXPECT_EQ(Dirs{}.CommandLine({"edit", "account", "--description", ""}),
            "nsc edit account --description ''");
}

// A seed given with -K is a private key: shown by its kind and first
// characters, while a role, a public key or a key file shows as it is.
TEST(DirsTest, CommandLineMasksASeedGivenWithK) {
  // The expected masked form shows the key's kind and its first six characters, then an ellipsis.
  // A seed cut to 57 characters is still masked. A public key, a role name and a file path whose
  // name starts like a seed all stay as given.
  const std::string seed = "SOAFEYANZIDZVBJUWEPFUPCBD7S74XKUSQE5Y4VM3DZ4NIF6EBOWNVXRSQ";
  struct Case {
    std::string key;
    std::string shown;
  };
  const Case cases[] = {
      {seed, "<operator seed SOAFEY…>"},
      {"SUAOTMQMYM2J3Q4MKHJCUBAE3RAP4UY2JPLLA4URBWK5V4WZ3P7I76JKBI", "<user seed SUAOTM…>"},
      {seed.substr(0, 57), "<operator seed SOAFEY…>"},  // mistyped, still secret
      {"signer", "signer"},
      {"OABCDEFGHIJKLMNOPQRSTUVWXYZ234567ABCDEFGHIJKLMNOPQRSTUVW",
       "OABCDEFGHIJKLMNOPQRSTUVWXYZ234567ABCDEFGHIJKLMNOPQRSTUVW"},
      {"/keys/SOAFEY.nk", "/keys/SOAFEY.nk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const Dirs dirs = withFlags("/h", "", "", "", c.key);
    EXPECT_EQ(dirs.CommandLine({"edit", "operator"}), "nsc -H /h -K " + c.shown + " edit operator");
    // Mask replaces every occurrence of the key in free text, not only the first one.
    EXPECT_EQ(dirs.Mask("key " + c.key + ", again " + c.key),
              "key " + c.shown + ", again " + c.shown);
  }
}

// Letters, digits and -_./:@=+,% pass bare. A space, *, >, $, ~, a quote or a non-ASCII byte
// forces quoting. A lone quote becomes ''\''': an empty quoted part, an escaped quote, then
// another empty quoted part.
TEST(ShellQuoteTest, QuotesOnlyWhatAShellWouldRead) {
  struct Case {
    const char* name;
    std::string in, want;
  } cases[] = {
      {"empty", "", "''"},
      {"public key", "UDXU4RCSJNZOIQHZNWXHXORDPRTGNJAHAHFRGZNEEJCPQTT2M7NLCNF4",
       "UDXU4RCSJNZOIQHZNWXHXORDPRTGNJAHAHFRGZNEEJCPQTT2M7NLCNF4"},
      {"dotted subject", "orders.eu.created", "orders.eu.created"},
      {"absolute path", "/home/me/.nsc/keys/A.nk", "/home/me/.nsc/keys/A.nk"},
      {"flag with value", "--max-conns=-1", "--max-conns=-1"},
      {"all safe punctuation", "a-_./:@=+,%z", "a-_./:@=+,%z"},
      {"space", "two words", "'two words'"},
      {"star", "orders.*", "'orders.*'"},
      {"greater than", "orders.>", "'orders.>'"},
      {"dollar", "$SYS", "'$SYS'"},
      {"single quote", "it's", "'it'\\''s'"},
      {"only a quote", "'", "''\\'''"},
      {"non ascii", "caf\xc3\xa9", "'caf\xc3\xa9'"},
      {"tilde", "~/x", "'~/x'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShellQuote(c.in), c.want);
  }
}

// Only ESC, then [, then digits and semicolons, then a final letter is removed. A lone ESC, an
// unfinished sequence and one with ? after the bracket stay as they are. In the last case the
// first ESC is lone and kept, and the complete sequence after it is removed.
TEST(StripANSITest, RemovesOnlyCompleteCsiSequences) {
  struct Case {
    const char* name;
    std::string in, want;
  } cases[] = {
      {"plain", "hello", "hello"},
      {"colour", "\x1b[31mred\x1b[0m", "red"},
      {"params", "\x1b[1;38;5;208mX\x1b[m", "X"},
      {"cursor", "a\x1b[2Kb\x1b[Hc", "abc"},
      {"lone escape",
       "a\x1b"
       "b",
       "a\x1b"
       "b"},
      {"escape at end", "a\x1b", "a\x1b"},
      {"unfinished", "a\x1b[12", "a\x1b[12"},
      {"other intermediate", "a\x1b[?25hb", "a\x1b[?25hb"},
      {"back to back", "\x1b[1m\x1b[4mx", "x"},
      {"escape before sequence", "\x1b\x1b[0mx", "\x1bx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StripANSI(c.in), c.want);
  }
}

// A run of 300000 parameter digits is still removed whole when it ends in a letter, and left
// untouched when it never ends.
TEST(StripANSITest, SurvivesAVeryLongSequence) {
  const std::string digits(300000, '1');
  EXPECT_EQ(StripANSI("a\x1b[" + digits + "mb"), "ab");
  EXPECT_EQ(StripANSI("a\x1b[" + digits), "a\x1b[" + digits);
}

// Each stream is stripped of escapes and trimmed, blank ones are dropped, and the rest are joined
// with a newline: "out\n" and "\n err \n" give "out\nerr".
TEST(ResultTest, OutputCleansAndJoinsBothStreams) {
  struct Case {
    const char* name;
    Result r;
    std::string want;
  } cases[] = {
      {"stderr only, coloured", Ran("", "\x1b[31mError: boom\x1b[0m\n"), "Error: boom"},
      {"stdout only", Ran("  listed\n\n", ""), "listed"},
      {"both", Ran("out\n", "\n err \n"), "out\nerr"},
      {"blank streams", Ran(" \n", "\x1b[0m\t"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.r.Output(), c.want);
  }
}

// On success only a line beginning with error: counts, otherwise the message is empty. On failure
// a line beginning with Error: wins, then the first non-blank line, then the error text itself.
// "no error: here" does not begin with error, so it is chosen only as the first line.
TEST(ResultTest, MessagePicksTheLineThatStandsForTheRun) {
  struct Case {
    const char* name;
    Result r;
    std::string want;
  } cases[] = {
      {"success with an error line", Ran("done\n", "  error: half of it\nmore"),
       "error: half of it"},
      {"success without one", Ran("[ OK ] added user\n", ""), ""},
      {"failure names its Error line",
       Ran("header\n", "\x1b[31mError: account \"A\" not found\x1b[0m\n", "exit status 1"),
       "Error: account \"A\" not found"},
      {"failure takes the first line", Ran("", "first\nsecond\n", "exit status 1"), "first"},
      {"failure without output", Ran("", " \n", "exit status 3"), "exit status 3"},
      {"Errors in the middle of a word do not count", Ran("no error: here\n", "", "x"),
       "no error: here"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.r.Message(), c.want);
  }
}

// A NUL ends a C string, so nsc would get "acme" for "acme\0evil" and act on
// another entity: such a run is refused before anything starts.
TEST_F(FakeNsc, ArgumentWithANulByteRunsNothing) {
  // The script creates this marker only if it actually runs, so its absence proves nothing was
  // started.
  const fs::path marker = dir_ / "ran";
  struct Case {
    const char* name;
    std::string flagValue;  // the -H flag's value
    ArgList args;
    std::string quoted;
  };
  // The length 9 must be passed: built from a plain C string, the value would stop at the NUL and
  // be just "acme".
  const std::string cut("acme\0evil", 9);
  const Case cases[] = {
      {"an argument", "", {"delete", "user", "-n", cut}, "\"acme\\x00evil\""},
      {"a directory flag", std::string("/h\0x", 4), {"env"}, "\"/h\\x00x\""},
      {"only a NUL", "", {std::string(1, '\0')}, "\"\\x00\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dirs dirs = Script("touch '" + marker.string() + "'");
    // The check also covers the directory flags, not only the caller's arguments.
    dirs.All = c.flagValue;
    const Result r = Exec(dirs).Run(c.args);
    ASSERT_FALSE(r.OK());
    EXPECT_EQ(r.Err->Message(), "argument " + c.quoted +
                                    " holds a NUL byte, which nsc would receive cut short: "
                                    "nothing was run");
    // Even when refused, a result carries ExitCode -1 and the caller's arguments without the
    // flags.
    EXPECT_EQ(r.ExitCode, -1);
    EXPECT_EQ(r.Args, c.args);
    EXPECT_FALSE(fs::exists(marker));
  }
  // Empty words and spaces are allowed; only a NUL makes CheckArgs report a problem.
  EXPECT_FALSE(CheckArgs({"a", "", "b c"}).has_value());
}

TEST_F(FakeNsc, LargeOutputOnBothStreamsDoesNotHang) {
  // stderr is filled first: a reader that drained stdout first would deadlock.
  const Dirs dirs = Script(
      "head -c 3000000 /dev/zero | tr '\\0' e >&2\n"
      "head -c 5000000 /dev/zero | tr '\\0' o\n"
      "head -c 1000000 /dev/zero | tr '\\0' e >&2");
  // This gives 4,000,000 bytes on stderr and 5,000,000 on stdout, far more than a pipe buffers, so
  // both streams must be read at the same time.
  const Result r = Exec(dirs).Run({"x"});
  ASSERT_TRUE(r.OK()) << r.Err->Message();
  EXPECT_EQ(r.Stdout, std::string(5000000, 'o'));
  EXPECT_EQ(r.Stderr, std::string(4000000, 'e'));
}

TEST_F(FakeNsc, ReadingStreamsStandardOutputAndKeepsTheRest) {
  // stdout comes in several pieces, stderr is filled in between, and the run
  // fails: the reader sees all of stdout, the result all else.
  const Dirs dirs = Script(
      "head -c 3000000 /dev/zero | tr '\\0' o\n"
      "head -c 2000000 /dev/zero | tr '\\0' e >&2\n"
      "head -c 1000000 /dev/zero | tr '\\0' p\n"
      "exit 3");
  std::string read;
  size_t chunks = 0;
  // Next hands out stdout as it arrives and returns an empty view once the stream has ended.
  const Result r = Exec(dirs).RunReading({"x"}, [&](OutputStream& out) {
    for (std::string_view chunk = out.Next(); !chunk.empty(); chunk = out.Next()) {
      read.append(chunk);
      ++chunks;
    }
  });
  EXPECT_EQ(read, std::string(3000000, 'o') + std::string(1000000, 'p'));
  // More than one chunk shows the output was streamed rather than buffered whole and handed over
  // once.
  EXPECT_GT(chunks, 1u);
  // What the reader consumed is not kept again, but stderr is still collected in full.
  EXPECT_EQ(r.Stdout, "");
  EXPECT_EQ(r.Stderr, std::string(2000000, 'e'));
  EXPECT_EQ(r.ExitCode, 3);
  ASSERT_TRUE(r.Err);
  EXPECT_EQ(r.Err->Message(), "exit status 3");
  EXPECT_EQ(r.Args, ArgList{"x"});
}

TEST_F(FakeNsc, AReaderThatStopsEarlyDoesNotStallNsc) {
  const Dirs dirs = Script(
      "head -c 5000000 /dev/zero | tr '\\0' o\n"
      "echo done >&2");
  std::string first;
  const Result r =
      Exec(dirs).RunReading({}, [&](OutputStream& out) { first = std::string(out.Next()); });
  EXPECT_FALSE(first.empty());
  EXPECT_TRUE(r.OK()) << r.Err->Message();
  EXPECT_EQ(r.Stdout, "");
  EXPECT_EQ(r.Stderr, "done\n");
}

// The children of this process not yet reaped, zombies included.
std::string unreapedChildren() {
  // This is Linux specific: each thread's children file lists the process ids of its children, so
  // an empty result means there are none left.
  std::string all;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream in(task.path() / "children");
    all += std::string(std::istreambuf_iterator<char>(in), {});
  }
  return all;
}

TEST_F(FakeNsc, AReaderThatThrowsLeavesNoChildBehind) {
  const Dirs dirs = Script("head -c 5000000 /dev/zero | tr '\\0' o");
  // The precondition makes sure a child left over from earlier does not get blamed on this run.
  ASSERT_EQ(unreapedChildren(), "");
  EXPECT_THROW(Exec(dirs).RunReading({},
                                     [](OutputStream& out) {
                                       out.Next();
                                       throw std::runtime_error("reader failed");
                                     }),
               std::runtime_error);
  // The exception leaves RunReading, yet by then the child has been waited for.
  EXPECT_EQ(unreapedChildren(), "");
}

TEST(RunnerTest, ReadingThroughAnyRunnerHandsOverTheWholeOutput) {
  // FakeRunner returns a canned result. Reading through it still hands stdout over, here as a
  // single chunk.
  testing::FakeRunner runner([](const ArgList&) { return Ran("listing", "note"); });
  std::vector<std::string> chunks;
  const Result r = runner.RunReading({"list"}, [&](OutputStream& out) {
    for (std::string_view chunk = out.Next(); !chunk.empty(); chunk = out.Next()) {
      chunks.emplace_back(chunk);
    }
  });
  EXPECT_EQ(chunks, std::vector<std::string>{"listing"});
  EXPECT_EQ(r.Stdout, "");
  EXPECT_EQ(r.Stderr, "note");
  // Calls records each argument list the runner was given.
  EXPECT_EQ(runner.Calls(), std::vector<ArgList>{{"list"}});
}

TEST_F(FakeNsc, LargeStdinIsFedWhileBothOutputsAreRead) {
  // tee writes what it has read before it reads more, so the input must be
  // written while both outputs are drained.
  const Dirs dirs = Script("exec tee /dev/stderr");
  std::string input;
  // The loop adds numbered lines until the input reaches at least 4,000,000 bytes.
  for (int i = 0; input.size() < 4000000; ++i) input += "line " + std::to_string(i) + "\n";
  const Result r = Exec(dirs, input).Run({});
  ASSERT_TRUE(r.OK()) << r.Err->Message();
  EXPECT_EQ(r.Stdout, input);
  EXPECT_EQ(r.Stderr, input);
}

TEST_F(FakeNsc, StdinTextReachesNscAndOtherwiseStdinIsEmpty) {
  const Dirs dirs = Script("cat; echo end");
  // With no stdin text, cat sees end of input at once and only "end" is printed.
  EXPECT_EQ(Exec(dirs, "y\n").Run({}).Stdout, "y\nend\n");
  EXPECT_EQ(Exec(dirs).Run({}).Stdout, "end\n");
}

TEST_F(FakeNsc, ChildThatIgnoresItsStdinDoesNotKillUs) {
  // The child closes its stdin right away. By default a write to a pipe whose reader is gone
  // raises SIGPIPE, yet the run still ends OK.
  const Dirs dirs = Script("exec 0<&-; echo closed");
  const Result r = Exec(dirs, std::string(2000000, 'x')).Run({});
  EXPECT_TRUE(r.OK());
  EXPECT_EQ(r.Stdout, "closed\n");
}

TEST_F(FakeNsc, NoColorReplacesAnInheritedValue) {
  // An inherited NO_COLOR=0 is replaced with 1, while any other variable passes through unchanged.
  ScopedEnv noColor("NO_COLOR", "0");
  ScopedEnv other("CORVANE_RUNNER_TEST", "kept");
  const Dirs dirs = Script("env | grep -e '^NO_COLOR=' -e '^CORVANE_RUNNER_TEST=' | sort");
  EXPECT_EQ(Exec(dirs).Run({}).Stdout, "CORVANE_RUNNER_TEST=kept\nNO_COLOR=1\n");
}

TEST_F(FakeNsc, NscGetsTheDirectoryFlagsButTheResultDoesNot) {
  // printf prints one argument per line, which shows the exact argv nsc received, spaces included.
  Dirs dirs = Script("printf '%s\\n' \"$@\"");
  dirs.All = "/tmp/store dir";
  dirs.Key = "/keys/a.nk";
  const Result r = Exec(dirs).Run({"describe", "account", "-n", "A B"});
  EXPECT_EQ(r.Stdout, "-H\n/tmp/store dir\n-K\n/keys/a.nk\ndescribe\naccount\n-n\nA B\n");
  EXPECT_EQ(r.Args, (ArgList{"describe", "account", "-n", "A B"}));
}

TEST_F(FakeNsc, NscGetsTheSeedButTheResultShowsItMasked) {
  const std::string seed = "SOAFEYANZIDZVBJUWEPFUPCBD7S74XKUSQE5Y4VM3DZ4NIF6EBOWNVXRSQ";
  const fs::path got = dir_ / "got";
  // The script saves its argv, echoes $2 (the seed) to stdout and names it in an error on stderr.
  // The seed then has to appear masked in both streams and in Message.
  Dirs dirs = Script("printf '%s\\n' \"$@\" > '" + got.string() +
                     "'; echo \"key $2\"; echo \"Error: open $2: no such file\" >&2; exit 1");
  dirs.Key = seed;
  const Result r = Exec(dirs).Run({"edit", "operator"});
  std::ifstream in(got);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "-K\n" + seed + "\nedit\noperator\n");
  EXPECT_EQ(r.Stdout, "key <operator seed SOAFEY…>\n");
  EXPECT_EQ(r.Message(), "Error: open <operator seed SOAFEY…>: no such file");
}

TEST_F(FakeNsc, WithoutDirectoryFlagsNscGetsOnlyTheArguments) {
  // The trailing empty argument still arrives as a word of its own, giving "env||".
  const Result r = Exec(Script("printf '%s|' \"$@\"")).Run({"env", ""});
  EXPECT_EQ(r.Stdout, "env||");
}

TEST_F(FakeNsc, ShellCharactersReachNscLiterally) {
  // No shell reads the arguments: the command substitution is never run, so no pwned file appears
  // in the current directory.
  const Result r = Exec(Script("printf '%s\\n' \"$@\"")).Run({"$(touch pwned)", "a;b", "*"});
  EXPECT_EQ(r.Stdout, "$(touch pwned)\na;b\n*\n");
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(FakeNsc, ExitStatusAndOutputOfAFailedRun) {
  // Message prefers the Error: line on stderr over "partial" on stdout.
  const Result r = Exec(Script("echo partial; echo 'Error: no such account' >&2; exit 3")).Run({});
  EXPECT_EQ(r.ExitCode, 3);
  ASSERT_TRUE(r.Err.has_value());
  EXPECT_EQ(r.Err->Message(), "exit status 3");
  EXPECT_FALSE(r.OK());
  EXPECT_EQ(r.Stdout, "partial\n");
  EXPECT_EQ(r.Stderr, "Error: no such account\n");
  EXPECT_EQ(r.Message(), "Error: no such account");
}

TEST_F(FakeNsc, SuccessHasNoErrorAndExitCodeZero) {
  const Result r = Exec(Script("echo fine")).Run({});
  EXPECT_TRUE(r.OK());
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Message(), "");
}

TEST_F(FakeNsc, SignalGivesMinusOneAndKeepsTheOutput) {
  struct Case {
    const char* name;
    const char* signal;
    const char* want;
  } cases[] = {
      {"kill", "KILL", "signal: killed"},
      {"term", "TERM", "signal: terminated"},
      {"hangup", "HUP", "signal: hangup"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // $$ is the script's own shell, so the script kills itself with the named signal after
    // printing.
    const Result r = Exec(Script(std::string("echo before; kill -") + c.signal + " $$")).Run({});
    EXPECT_EQ(r.ExitCode, -1);
    ASSERT_TRUE(r.Err.has_value());
    EXPECT_EQ(r.Err->Message(), c.want);
    EXPECT_EQ(r.Stdout, "before\n");
    EXPECT_EQ(r.Message(), "before");
  }
}

TEST_F(FakeNsc, MissingExecutableIsReportedInTheResult) {
  const std::string path = (dir_ / "nope").string();
  const Result r = Exec(withBinary(path)).Run({"env"});
  EXPECT_EQ(r.ExitCode, -1);
  EXPECT_EQ(r.Args, ArgList{"env"});
  const std::string want = "exec: \"" + path + "\": stat " + path + ": no such file or directory";
  ASSERT_TRUE(r.Err.has_value());
  EXPECT_EQ(r.Err->Message(), want);
  EXPECT_EQ(r.Message(), want);

  // PATH now holds only this test's empty scratch directory, so no nsc can be found there.
  ScopedEnv path_env("PATH", dir_.c_str());
  const Result r2 = Exec(Dirs{}).Run({"env"});
  EXPECT_EQ(r2.ExitCode, -1);
  EXPECT_EQ(r2.Message(), "exec: \"nsc\": executable file not found in $PATH");
}

TEST_F(FakeNsc, FileThatCannotBeExecutedFailsToStart) {
  const fs::path path = dir_ / "garbage";
  // The file begins like an executable but is not one, so starting it fails with an exec format
  // error.
  std::ofstream(path) << "\x7f"
                         "ELF not really\n";
  fs::permissions(path, fs::perms::owner_all);
  const Result r = Exec(withBinary(path.string())).Run({});
  EXPECT_EQ(r.ExitCode, -1);
  ASSERT_TRUE(r.Err.has_value());
  EXPECT_EQ(r.Err->Message(), "fork/exec " + path.string() + ": exec format error");
}

TEST_F(FakeNsc, AvailableLooksNamesUpLikeGo) {
  const Dirs script = Script("true", "fakensc");
  fs::create_directory(dir_ / "sub");
  const fs::path plain = dir_ / "plain";
  std::ofstream(plain) << "data\n";
  fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
  // The /nonexistent entry comes first, so the lookup must skip a missing directory and go on.
  ScopedEnv path("PATH", ("/nonexistent:" + dir_.string()).c_str());
  struct Case {
    const char* name;
    std::string binary;
    std::string want;  // the path, or the error text
    bool ok;
  } cases[] = {
      {"found on the search path", "fakensc", script.Binary, true},
      {"a path is used as it is", script.Binary, script.Binary, true},
      {"not on the search path", "nsc-missing",
       "exec: \"nsc-missing\": executable file not found in $PATH", false},
      {"a directory", (dir_ / "sub").string(),
       "exec: \"" + (dir_ / "sub").string() + "\": is a directory", false},
      {"not executable", plain.string(), "exec: \"" + plain.string() + "\": permission denied",
       false},
      {"directory on the search path is no executable", "sub",
       "exec: \"sub\": executable file not found in $PATH", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = withBinary(c.binary).Available();
    ASSERT_EQ(got.has_value(), c.ok) << (got ? *got : got.error().Message());
    EXPECT_EQ(c.ok ? *got : got.error().Message(), c.want);
  }
}

// In PATH "/nonexistent::" the empty entries stand for the current directory, which holds fakensc.
// The working directory is restored before any assertion, because a failed ASSERT returns early.
TEST_F(FakeNsc, AvailableRefusesAnExecutableFoundThroughARelativeEntry) {
  Script("true", "fakensc");
  const fs::path old = fs::current_path();
  fs::current_path(dir_);
  ScopedEnv path("PATH", "/nonexistent::");
  const auto got = withBinary("fakensc").Available();
  fs::current_path(old);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().Message(),
            "exec: \"fakensc\": cannot run executable found relative to current directory");
}

TEST_F(FakeNsc, RunsFromSeveralThreadsAtOnce) {
  // Each run prints 2000 lines tagged with its first argument and exits with its second, so output
  // mixed between runs would show.
  const Dirs dirs = Script(
      "i=0; while [ $i -lt 2000 ]; do echo \"$1 $i\"; i=$((i+1)); done; "
      "echo \"$1\" >&2; exit $2");
  std::vector<Result> results(8);
  std::vector<std::thread> threads;
  // A single const Exec is shared by every thread, so Run has to work on a const object used from
  // several threads at once.
  const Exec exec(dirs);
  for (size_t t = 0; t < results.size(); ++t) {
    threads.emplace_back([&, t] {
      // Each thread writes only its own slot in results, so no lock is needed.
      results[t] = exec.Run({"w" + std::to_string(t), std::to_string(t % 3)});
    });
  }
  for (auto& th : threads) th.join();
  for (size_t t = 0; t < results.size(); ++t) {
    SCOPED_TRACE(t);
    std::string want;
    for (int i = 0; i < 2000; ++i) want += "w" + std::to_string(t) + " " + std::to_string(i) + "\n";
    EXPECT_EQ(results[t].Stdout, want);
    EXPECT_EQ(results[t].Stderr, "w" + std::to_string(t) + "\n");
    EXPECT_EQ(results[t].ExitCode, static_cast<int>(t % 3));
  }
}

}  // namespace
}  // namespace corvane::nsc
