// What nsc's configuration tells of its current store and operator, against
// what the real nsc env says in the same directories, environment and
// working directory; where only nsc can tell, no answer.
#include "nsc/config_context.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "base/strings.h"
#include "nsc/env.h"
#include "nsc/paths.h"
#include "support/scoped_env.h"
#include "support/scratch_dir.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;
using testing::ScopedCwd;
using testing::ScopedEnv;

// Each test gets a fresh scratch root holding home and work. The ScopedEnv members below redirect
// or clear the variables they name for the fixture's lifetime, so the answers depend on the Dirs
// passed in, and the variables are restored when the fixture is destroyed.
class ContextFromConfigTest : public ::testing::Test {
 protected:
  // home must exist because HOME points at it for nsc's defaults. work is the directory the tests
  // chdir into before any relative flag is resolved.
  ContextFromConfigTest() {
    fs::create_directories(root_.Path() / "home");
    fs::create_directories(work());
  }

  fs::path at(const std::string& name) const { return root_.Path() / name; }
  fs::path work() const { return at("work"); }

  // Runs the real nsc with dirs and fails the test when it fails.
  void nsc(const Dirs& dirs, const ArgList& args) const {
    // An ASSERT inside a void helper only returns from the helper, so the test body goes on after
    // a failed nsc call. The joined arguments and nsc's output name the step that failed.
    const Result r = Exec(dirs).Run(args);
    ASSERT_TRUE(r.OK()) << base::Join(args, " ") << "\n" << r.Output();
  }

  // nsc env's current store and operator, as the load reads them.
  ConfiguredContext nscSays(const Dirs& dirs) const {
    // The same Dirs reach both nsc env here and ContextFromConfig in expectAsNsc, so the two
    // answers are asked the same question.
    Expected<Env> env = LoadEnv(Exec(dirs));
    EXPECT_TRUE(env.has_value()) << (env ? "" : env.error().Message());
    // On a failed load an empty context is returned. The EXPECT above has already recorded the
    // failure, and the comparison that follows then fails instead of reading a missing value.
    if (!env) return {};
    // The store path goes through CleanPath on both sides, so differences in how the path is
    // spelled are not counted as disagreement.
    return {CleanPath(env->StoreDir), env->Operator};
  }

  void expectAsNsc(const Dirs& dirs) const {
    // An empty optional means ContextFromConfig declined. Every caller of this helper expects an
    // answer, so declining is a failure, and the message shows what nsc said instead.
    const std::optional<ConfiguredContext> ours = ContextFromConfig(dirs);
    const ConfiguredContext theirs = nscSays(dirs);
    ASSERT_TRUE(ours.has_value()) << "nsc says " << theirs.StoreDir << " " << theirs.Operator;
    // ours is cleaned here because theirs was already cleaned in nscSays.
    EXPECT_EQ(CleanPath(ours->StoreDir), theirs.StoreDir);
    EXPECT_EQ(ours->Operator, theirs.Operator);
  }

  void write(const fs::path& file, const std::string& text) const {
    fs::create_directories(file.parent_path());
    // The file is overwritten whole. Its parent directories are made first, so tests can write
    // into configuration directories nsc never created.
    std::ofstream(file) << text;
  }

  // One root, h, for everything, set through Dirs::All. The case names below call this -H.
  Dirs all() const {
    Dirs d;
    d.All = at("h").string();
    return d;
  }

  // The configuration, the data and the keystore each in a directory of its own.
  Dirs apart() const {
    Dirs d;
    d.Config = at("c").string();
    d.Data = at("d").string();
    d.Keystore = at("k").string();
    return d;
  }

  // root_ is declared first so it exists when home_ is built from its path. Members are destroyed
  // in reverse order, so the environment is restored before the scratch directory goes away.
  testing::ScratchDir root_;
  // nsc stays inside the scratch directory whatever the flags: its defaults
  // lie under HOME.
  ScopedEnv home_{"HOME", (root_.Path() / "home").c_str()};
  // A nullptr unsets the variable, so settings from the surrounding shell cannot reach either nsc
  // or ContextFromConfig.
  ScopedEnv xdgConfig_{"XDG_CONFIG_HOME", nullptr};
  ScopedEnv xdgData_{"XDG_DATA_HOME", nullptr};
  ScopedEnv nscHome_{"NSC_HOME", nullptr};
  ScopedEnv cwdOnly_{"NSC_CWD_ONLY", nullptr};
  ScopedEnv keys_{"NKEYS_PATH", nullptr};
};

// Each case is built from nothing. The loop wipes every directory a case might have written, then
// runs setUp from work, so relative flags land under work/rel.
TEST_F(ContextFromConfigTest, AnswersAsNscEnvDoes) {
  struct Case {
    std::string name;
    std::function<Dirs()> setUp;  // makes the store; returns the flags to ask with
  };
  const Case cases[] = {
      {"-H with one operator",
       [&] {
         nsc(all(), {"add", "operator", "-n", "a"});
         return all();
       }},
      {"-H with the first of two operators selected",
       [&] {
         nsc(all(), {"add", "operator", "-n", "a"});
         nsc(all(), {"add", "operator", "-n", "b"});
         nsc(all(), {"select", "operator", "a"});
         return all();
       }},
      {"-H with the selected operator's directory gone",
       [&] {
         // Three operators are added, the middle one is selected, and then its directory is
         // deleted. The two must still agree when the configuration names an operator that is no
         // longer on disk.
         for (const char* op : {"a", "b", "c"}) nsc(all(), {"add", "operator", "-n", op});
         nsc(all(), {"select", "operator", "b"});
         fs::remove_all(at("h") / "b");
         return all();
       }},
      {"the configuration and the data apart",
       [&] {
         Dirs d = apart();
         nsc(d, {"add", "operator", "-n", "a"});
         nsc(d, {"add", "operator", "-n", "b"});
         return d;
       }},
      {"-H before --config-dir",
       [&] {
         nsc(all(), {"add", "operator", "-n", "a"});
         Dirs d = all();
         // Both All and Config are set. The answer must follow nsc's precedence between the two
         // flags, which the case name says favours -H.
         d.Config = at("elsewhere").string();
         return d;
       }},
      {"the configuration's store without --data-dir",
       [&] {
         Dirs d = apart();
         nsc(d, {"add", "operator", "-n", "a"});
         // The store was made with --data-dir. Clearing Data leaves only the store root recorded
         // in the configuration to find it by.
         d.Data.clear();
         return d;
       }},
      {"the default configuration directory",
       [&] {
         // With empty Dirs, nsc falls back to its defaults under HOME, which the fixture points
         // into the scratch root.
         nsc(Dirs{}, {"add", "operator", "-n", "a"});
         return Dirs{};
       }},
      {"a relative data directory",
       [&] {
         Dirs d;
         // A relative root is resolved against the working directory, work, which ScopedCwd sets
         // before setUp runs.
         d.All = "rel";
         nsc(d, {"add", "operator", "-n", "a"});
         return d;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // work()/rel is in the list because the relative case stores its data under the working
    // directory, not directly under the scratch root.
    for (const fs::path& dir : {at("h"), at("c"), at("d"), at("k"), at("home"), work() / "rel"}) {
      fs::remove_all(dir);
    }
    // home is remade because it was just removed, and nsc's default paths lie under it.
    fs::create_directories(at("home"));
    ScopedCwd cwd(work());
    expectAsNsc(c.setUp());
  }
}

// nsc takes its working directory from $PWD when that names the same
// directory, as a shell leaves it after cd through a link: a relative
// directory flag is made absolute against it.
TEST_F(ContextFromConfigTest, ARelativeFlagIsTakenFromTheWorkingDirectoryAsTheShellNamesIt) {
  // linked is a symlink to work, so the two paths name one directory but are spelled differently.
  // With PWD set to linked, the expected store path keeps the link's spelling instead of the
  // resolved target.
  const fs::path linked = at("linked");
  fs::create_directory_symlink(work(), linked);
  ScopedCwd cwd(linked);
  ScopedEnv pwd("PWD", linked.c_str());
  Dirs d;
  d.All = "rel";
  nsc(d, {"add", "operator", "-n", "a"});
  expectAsNsc(d);
  // Besides agreeing with nsc, the store path must be exactly linked/rel, with the link left
  // unresolved.
  ASSERT_TRUE(ContextFromConfig(d).has_value());
  EXPECT_EQ(ContextFromConfig(d)->StoreDir, (linked / "rel").string());
}

TEST_F(ContextFromConfigTest, NSC_HOMEAndXDG_CONFIG_HOMEPlaceTheConfiguration) {
  ScopedCwd cwd(work());
  Dirs d;
  d.Data = at("d").string();
  d.Keystore = at("k").string();
  {
    // NSC_HOME holds only inside this block. The operators are made with the configuration under
    // c, and Data is then cleared so the configuration's store root is what gets read; leaving the
    // block unsets the variable again.
    ScopedEnv nscHome("NSC_HOME", at("c").c_str());
    nsc(d, {"add", "operator", "-n", "a"});
    nsc(d, {"add", "operator", "-n", "b"});
    d.Data.clear();
    expectAsNsc(d);
  }
  // XDG_CONFIG_HOME now points at x, and the configuration written there under nats/nsc selects
  // operator b with the same data directory.
  ScopedEnv xdg("XDG_CONFIG_HOME", at("x").c_str());
  write(at("x") / "nats/nsc/nsc.json",
        R"({"store_root": ")" + at("d").string() + R"(", "operator": "b"})");
  expectAsNsc(d);
  // The old place counts only while the new one holds no configuration.
  write(at("home") / ".nsc/nsc.json",
        R"({"store_root": ")" + at("d").string() + R"(", "operator": "a"})");
  expectAsNsc(d);
  // With the file under x removed, the file under HOME's .nsc, which names operator a, is the
  // configuration left for both sides to read.
  fs::remove(at("x") / "nats/nsc/nsc.json");
  expectAsNsc(d);
}

// Each case makes one change that leaves the answer to nsc alone and expects ContextFromConfig to
// give nothing. It then undoes the change and checks that both sides agree again, so every case
// starts from the same store.
TEST_F(ContextFromConfigTest, NoAnswerWhereOnlyNscCanTell) {
  ScopedCwd cwd(work());
  nsc(all(), {"add", "operator", "-n", "a"});
  const fs::path config = at("h") / "nsc.json";
  std::ifstream in(config);
  // The configuration text nsc wrote is kept, so the cases that rewrite the file can restore it
  // exactly.
  const std::string written((std::istreambuf_iterator<char>(in)), {});
  struct Case {
    std::string name;
    std::function<void()> change;
    std::function<void()> undo;
  };
  // The optional holders let one lambda start a scoped change and a later one end it with reset,
  // which restores the variable or the working directory.
  std::optional<ScopedEnv> env;
  std::optional<ScopedCwd> moved;
  const Case cases[] = {
      {"NSC_CWD_ONLY", [&] { env.emplace("NSC_CWD_ONLY", ""); }, [&] { env.reset(); }},
      {"the working directory is an operator's", [&] { moved.emplace(at("h") / "a"); },
       [&] { moved.reset(); }},
      {"the working directory holds an operator", [&] { moved.emplace(at("h")); },
       [&] { moved.reset(); }},
      {"the working directory lies below an operator",
       [&] {
         // The accounts directory may not exist yet, so it is made before the working directory
         // moves into it.
         fs::create_directories(at("h") / "a/accounts");
         moved.emplace(at("h") / "a/accounts");
       },
       [&] { moved.reset(); }},
      {"no configuration yet", [&] { fs::remove(config); }, [&] { write(config, written); }},
      {"an empty configuration", [&] { write(config, "{}"); }, [&] { write(config, written); }},
      {"a field named in other letters",
       [&] { write(config, R"({"Store_Root": "/x", "operator": "a"})"); },
       [&] { write(config, written); }},
      {"a configuration nsc refuses", [&] { write(config, R"({"operator": 1})"); },
       [&] { write(config, written); }},
  };
  // Agreement before any change shows the store itself can be read, so a nullopt below comes from
  // the change alone.
  expectAsNsc(all());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    // nsc's own answer is not checked in these cases; only that ContextFromConfig declines.
    EXPECT_EQ(ContextFromConfig(all()), std::nullopt);
    c.undo();
    expectAsNsc(all());
  }
}

}  // namespace
}  // namespace corvane::nsc
