/*
 * Tests how nsc's env table is read into an Env. ParseEnv scans bar-separated rows for known keys,
 * keeps only the set columns that matter and expands a leading "~" back to the home directory.
 * LoadEnv runs "nsc env" through a runner, parses stdout and stderr together, and fails when no
 * store directory is found. Some tests drive a real nsc through TempStore or an Exec on a scratch
 * directory; others feed literal table text or canned runner results. ScopedEnv sets or clears
 * HOME, NKEYS_PATH and NSC_HOME so the rows and the expansion are predictable.
 */
#include "nsc/env.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "nsc/store.h"
#include "support/fake_runner.h"
#include "support/scoped_env.h"
#include "support/scratch_dir.h"
#include "support/temp_store.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;

using testing::ScopedEnv;

// A runner that answers every call with one canned result.
testing::FakeRunner canned(Result r) {
  // The result is captured by value, so every call returns the same Result whatever arguments it
  // gets.
  return testing::FakeRunner([r](const ArgList&) { return r; });
}

// weakly_canonical resolves symlinks in the existing part of a path, so a temporary directory
// reached through a link still compares equal to nsc's resolved form.
std::string canonical(const std::string& p) {
  return fs::weakly_canonical(p).string();
}

// Clearing NKEYS_PATH and NSC_HOME keeps those rows unmarked. The two streams are parsed joined
// with a newline, as LoadEnv also reads both.
TEST(EnvTest, ReadsTheRealNscEnvTable) {
  ScopedEnv keys("NKEYS_PATH", nullptr);
  ScopedEnv home("NSC_HOME", nullptr);
  testing::TempStore store;
  store.Nsc({"add", "operator", "--name", "demo"});
  store.Nsc({"add", "account", "--name", "alpha"});
  const Result r = store.Nsc({"env"});
  const Env env = ParseEnv(r.Stdout + "\n" + r.Stderr);
  EXPECT_EQ(canonical(env.StoreDir), canonical(store.Dir().string()));
  EXPECT_EQ(env.Operator, "demo");
  EXPECT_EQ(env.Account, "alpha");
  EXPECT_FALSE(env.FromCWD);
  EXPECT_FALSE(env.DefaultStores.empty());
  // The default stores path must come back with its "~" expanded.
  EXPECT_EQ(env.DefaultStores.find('~'), std::string::npos);
  // The keystore and home rows show a path but are not marked set.
  EXPECT_EQ(env.Keystore, "");
  EXPECT_EQ(env.ConfigDir, "");

  // LoadEnv runs nsc through the store's runner and must agree with the direct parse.
  const auto loaded = LoadEnv(store.Runner());
  ASSERT_TRUE(loaded.has_value()) << loaded.error().Message();
  EXPECT_EQ(loaded->StoreDir, env.StoreDir);
  EXPECT_EQ(loaded->Operator, "demo");
}

// nsc takes a bar in a name and prints it as it is in its table.
TEST(EnvTest, ReadsNamesHoldingBarsFromTheRealNsc) {
  testing::TempStore store;
  store.Nsc({"add", "operator", "--name", "o|p"});
  store.Nsc({"add", "account", "--name", "x | y |"});
  const auto env = LoadEnv(store.Runner());
  ASSERT_TRUE(env.has_value()) << env.error().Message();
  EXPECT_EQ(env->Operator, "o|p");
  EXPECT_EQ(env->Account, "x | y |");
  EXPECT_EQ(canonical(env->StoreDir), canonical(store.Dir().string()));
}

TEST(EnvTest, KeystoreRowMarkedSetByNscIsTaken) {
  // nsc marks $NKEYS_PATH set whenever the variable exists, and shows the
  // keystore it really uses (here the -H directory).
  ScopedEnv keys("NKEYS_PATH", "");
  ScopedEnv home("NSC_HOME", nullptr);
  testing::TempStore store;
  const auto env = LoadEnv(store.Runner());
  ASSERT_TRUE(env.has_value()) << env.error().Message();
  EXPECT_EQ(canonical(env->Keystore), canonical(store.Dir().string()));
  EXPECT_EQ(env->ConfigDir, "");
}

// With no operator added, the operator and account rows are empty, but the store directory is
// still found.
TEST(EnvTest, EmptyStoreHasNoCurrentOperator) {
  testing::TempStore store;
  const auto env = LoadEnv(store.Runner());
  ASSERT_TRUE(env.has_value()) << env.error().Message();
  EXPECT_EQ(env->Operator, "");
  EXPECT_EQ(env->Account, "");
  EXPECT_EQ(canonical(env->StoreDir), canonical(store.Dir().string()));
}

// The fields of an Env that are set, one "name=value" each, for compact tables.
std::string describe(const Env& env) {
  // Set fields are joined by single spaces and empty ones are skipped, so "" means nothing was
  // taken.
  std::string out;
  const auto add = [&](const char* name, const std::string& value) {
    if (!value.empty()) out += std::string(out.empty() ? "" : " ") + name + "=" + value;
  };
  add("store", env.StoreDir);
  add("stores", env.DefaultStores);
  add("operator", env.Operator);
  add("account", env.Account);
  add("keystore", env.Keystore);
  add("config", env.ConfigDir);
  if (env.FromCWD) add("cwd", "yes");
  return out;
}

// HOME is fixed so rows starting with "~" expand to known text. A row reads key, set mark, value.
// The mark is matched in any case, keystore and config rows need it, and a row with fewer cells is
// skipped. With two cells the last is the value, a later row overwrites an earlier one, and keys
// must match exactly.
TEST(EnvTest, ParseEnvTable) {
  ScopedEnv home("HOME", "/home/me");
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  } cases[] = {
      {"keystore row not marked set",
       "| $NKEYS_PATH (deprecated) | No  | ~/keys |\n| $NSC_HOME | no | /x |", ""},
      {"keystore and home marked set",
       "| $NKEYS_PATH (deprecated) | Yes | ~/keys |\n| $NSC_HOME (deprecated) | YES | /cfg/ |",
       "keystore=/home/me/keys config=/cfg/"},
      {"set needs three cells", "| $NKEYS_PATH | Yes |", ""},
      {"from cwd in any case", "| From CWD | | yEs |", "cwd=yes"},
      {"from cwd no", "| From CWD | | No |", ""},
      {"later row wins", "| Current Store Dir | | /first |\n| Current Store Dir | | /second |",
       "store=/second"},
      {"ignored lines",
       "+-----+\nCurrent Store Dir | | /nobar\n|Current Operator|\n| | |\n"
       "  | Current Account |  | acc |",
       "account=acc"},
      {"two cells take the last as value", "|Current Operator|op|", "operator=op"},
      {"home expanded", "| Current Store Dir | | ~/stores/op |\n| Default Stores Dir | | ~ |",
       "store=/home/me/stores/op stores=/home/me"},
      {"tilde before a name", "| Current Store Dir | | ~bob/stores |", "store=/home/mebob/stores"},
      {"colours removed", "\x1b[1m| Current Operator | | \x1b[32mdemo\x1b[0m |\x1b[0m",
       "operator=demo"},
      {"keys are exact", "| current operator | | x |\n| Current Operator  extra | | y |", ""},
      {"empty value", "| Current Operator | |  |", ""},
      {"windows line ends", "| Current Account | | acc |\r\n", "account=acc"},
      // Only the value column can hold a bar: it is the rest of the row.
      {"bars inside names",
       "| Current Operator |     | o|p      |\n| Current Account | | x | y | |\n"
       "| $NKEYS_PATH | Yes | /k|eys |",
       "operator=o|p account=x | y | keystore=/k|eys"},
      {"a bar as the whole name", "| Current Operator | | | |", "operator=|"},
  };
  // Each case compares the compact description, so a wrongly taken field or a leftover mark shows
  // up in the diff.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe(ParseEnv(c.text)), c.want);
  }
}

// nsc shortens a path by putting "~" in place of the home directory's text
// wherever the path begins with it; each is read back as nsc had it.
TEST(EnvTest, PathsAreReadBackAsNscShortenedThem) {
  // The tilde is replaced by the home text as is, with no slash inserted: home "/x/h" with "~2"
  // gives "/x/h2", and home "/" with "~tmp/s" gives "/tmp/s". A path without a tilde is unchanged.
  struct Case {
    const char* home;
    const char* shown;
    const char* want;
  } cases[] = {
      {"/x/h", "~2", "/x/h2"},    {"/x/h", "~2/keys", "/x/h2/keys"}, {"/x/h", "~/s", "/x/h/s"},
      {"/x/h", "~", "/x/h"},      {"/x/h/", "~s", "/x/h/s"},         {"/", "~tmp/s", "/tmp/s"},
      {"/x/h", "/x/h2", "/x/h2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.home) + " " + c.shown);
    ScopedEnv home("HOME", c.home);
    const std::string row = std::string(c.shown) + " |\n";
    // Both optional rows are marked Yes, so all five fields, KeysDir included, must receive the
    // same expanded value.
    const Env env = ParseEnv("| Current Store Dir | | " + row + "| Default Stores Dir | | " + row +
                             "| $NKEYS_PATH | Yes | " + row + "| $NSC_HOME | Yes | " + row);
    for (const std::string* path :
         {&env.StoreDir, &env.DefaultStores, &env.Keystore, &env.KeysDir, &env.ConfigDir}) {
      EXPECT_EQ(*path, c.want);
    }
  }
}

// HOME=/x/h with the store at /x/h2: nsc env shows "~2", and the store loads.
TEST(EnvTest, AStoreBesideTheHomeDirectoryWhoseNameBeginsTheSameLoads) {
  // A real nsc with HOME at scratch/h and every directory at scratch/h2 makes nsc print the store
  // as "~2".
  testing::ScratchDir scratch;
  const fs::path homeDir = scratch.Path() / "h";
  fs::create_directories(homeDir);
  ScopedEnv home("HOME", homeDir.c_str());
  ScopedEnv keys("NKEYS_PATH", nullptr);
  ScopedEnv config("NSC_HOME", nullptr);
  Dirs dirs;
  dirs.All = (scratch.Path() / "h2").string();
  const Exec nsc(dirs);
  for (const ArgList& args :
       {ArgList{"add", "operator", "-n", "OP"}, ArgList{"add", "account", "-n", "A"}}) {
    const Result r = nsc.Run(args);
    ASSERT_TRUE(r.OK()) << r.Output();
  }
  // This guards the premise: if nsc stopped printing "~2", the rest would not exercise the
  // sibling-path case.
  ASSERT_NE(nsc.Run({"env"}).Output().find("~2"), std::string::npos) << "nsc no longer shortens so";

  const Expected<Env> env = LoadEnv(nsc);
  ASSERT_TRUE(env.has_value()) << env.error().Message();
  // Both directories must come back as the full path, not as a child of the home directory.
  EXPECT_EQ(env->StoreDir, dirs.All);
  EXPECT_EQ(env->KeysDir, dirs.All);
  // Load goes further than LoadEnv: it reads the operator, verifies accounts, lists keys and
  // checks nsc's configuration.
  const Loaded loaded = Load(nsc);
  ASSERT_TRUE(loaded.store && loaded.store->Op) << (loaded.err ? loaded.err->Message() : "");
  EXPECT_FALSE(loaded.err) << loaded.err->Message();
  EXPECT_TRUE(loaded.store->Warnings.empty()) << loaded.store->Warnings.front();
  ASSERT_EQ(loaded.store->Op->Accounts.size(), 1u);
  EXPECT_TRUE(loaded.store->Op->Accounts[0].Verified);
  EXPECT_TRUE(loaded.store->KeysListed);
  // nsc's configuration names the same store, so a check can learn it without nsc.
  EXPECT_TRUE(loaded.store->ContextInConfig);
}

// Unlike ParseEnv, expandHome expands only "~" or "~/" and normalises the result, removing "..",
// "." and repeated or trailing slashes. A tilde followed by a name, or in the middle of a path, is
// left alone, and empty stays empty.
TEST(EnvTest, ExpandHome) {
  ScopedEnv home("HOME", "/home/me/");
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"~", "/home/me"},         {"~/", "/home/me"},
      {"~/a/b", "/home/me/a/b"}, {"~/a/../b//c/./", "/home/me/b/c"},
      {"~bob/x", "~bob/x"},      {"/abs/~/x", "/abs/~/x"},
      {"rel/x", "rel/x"},        {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(expandHome(c.in), c.want);
  }
}

// With HOME unset, expandHome falls back to the current user's password entry; the test skips when
// there is none.
TEST(EnvTest, ExpandHomeFallsBackToThePasswordDatabase) {
  ScopedEnv home("HOME", nullptr);
  const passwd* pw = getpwuid(getuid());
  if (pw == nullptr || pw->pw_dir == nullptr) GTEST_SKIP() << "no password entry";
  const std::string dir = fs::path(pw->pw_dir).lexically_normal().string();
  EXPECT_EQ(expandHome("~/x"), (fs::path(dir) / "x").lexically_normal().string());
}

// A failed run reports "nsc env: " plus stderr without its trailing newline. When nsc cannot be
// started and stderr is empty, the runner's error text is used instead.
TEST(EnvTest, LoadEnvFailsWithNscsMessage) {
  const testing::FakeRunner runner = canned(testing::Ran("", "Error: bad home\n", "exit status 1"));
  const auto env = LoadEnv(runner);
  ASSERT_FALSE(env.has_value());
  EXPECT_EQ(env.error().Message(), "nsc env: Error: bad home");

  const testing::FakeRunner missing =
      canned(testing::Ran("", "", "exec: \"nsc\": executable file not found in $PATH", -1));
  EXPECT_EQ(LoadEnv(missing).error().Message(),
            "nsc env: exec: \"nsc\": executable file not found in $PATH");
}

// Rows without a Current Store Dir make LoadEnv fail even when other values were read.
TEST(EnvTest, LoadEnvNeedsAStoreDirectory) {
  const testing::FakeRunner runner = canned(testing::Ran("| Current Operator | | op |\n", ""));
  const auto env = LoadEnv(runner);
  ASSERT_FALSE(env.has_value());
  EXPECT_EQ(env.error().Message(), "nsc env: could not find the store directory in the output");
}

// Without a separator, "op |" and the next row would merge into one line and the store row would
// be lost.
TEST(EnvTest, LoadEnvReadsBothStreams) {
  // The last row of stdout and the first of stderr must not run together.
  const testing::FakeRunner runner =
      canned(testing::Ran("| Current Operator | | op |", "| Current Store Dir | | /s |"));
  const auto env = LoadEnv(runner);
  ASSERT_TRUE(env.has_value()) << env.error().Message();
  EXPECT_EQ(env->StoreDir, "/s");
  EXPECT_EQ(env->Operator, "op");
}

}  // namespace
}  // namespace corvane::nsc
