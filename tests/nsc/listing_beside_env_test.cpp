// The key listing needs nothing nsc env prints: when nsc's configuration
// names the operator, a load starts it together with nsc env. It must then
// never run beside nsc's first run (which writes that configuration), and a
// listing of another operator than the one nsc env names, or of a load that
// fails at the operator, is ended rather than waited for.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "nsc/store.h"
#include "support/bounded_run.h"
#include "support/scoped_env.h"
#include "support/scratch_dir.h"
#include "support/temp_store.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Operator acme with account A and user u, the current one in nsc's
// configuration; the scripts of a stand-in nsc run the real one.
class ListingBesideEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.Nsc({"add", "operator", "-n", "acme"});
    temp_.Nsc({"add", "account", "-n", "A"});
    temp_.Nsc({"add", "user", "-a", "A", "-n", "u"});
  }

  // An Exec of the stand-in nsc made of the shell case clauses given (the
  // subcommand matched in " $* "), which runs the real nsc otherwise; dirs
  // are the directory flags, the store's by default.
  Exec StandIn(const std::string& clauses, std::optional<Dirs> dirs = std::nullopt) const {
    Dirs flags = dirs.value_or(temp_.Dirs());
    flags.Binary = scratch_.Script("nsc", "case \" $* \" in " + clauses + " esac\nexec nsc \"$@\"");
    return Exec(flags);
  }
  std::string Mark(const std::string& name) const { return (scratch_.Path() / name).string(); }

  // The load; fails the test when it does not return within the deadline.
  Loaded LoadWithin(const Runner& runner, std::chrono::seconds deadline) {
    Loaded loaded;
    EXPECT_TRUE(testing::ReturnsWithin([&] { loaded = Load(runner); }, deadline))
        << "the load waited";
    return loaded;
  }

  testing::TempStore temp_;
  testing::ScratchDir scratch_{"corvane-listing"};
};

// nsc env waits (at most thirty seconds) until the listing has started; that
// one listing is the one read, also when -H names the store relative to the
// working directory, which nsc env shows made absolute.
TEST_F(ListingBesideEnvTest, StartsTogetherWithEnv) {
  Dirs relative;
  relative.All = temp_.Dir().filename().string();
  const testing::ScopedCwd cwd(temp_.Dir().parent_path());
  for (const Dirs& dirs : {temp_.Dirs(), relative}) {
    SCOPED_TRACE("-H " + dirs.All);
    fs::remove(Mark("listing"));
    fs::remove(Mark("overlapped"));
    const Exec nsc = StandIn("*\" env \"*) i=0; while [ ! -e " + Mark("listing") +
                                 " ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done; [ -e " +
                                 Mark("listing") + " ] && : > " + Mark("overlapped") +
                                 " ;; *\" list keys \"*) echo >> " + Mark("listing") + " ;;",
                             dirs);
    const Loaded loaded = Load(nsc);
    ASSERT_TRUE(loaded.store && loaded.store->Op) << (loaded.err ? loaded.err->Message() : "");
    EXPECT_TRUE(loaded.store->Warnings.empty()) << loaded.store->Warnings.front();
    EXPECT_TRUE(loaded.store->KeysListed);
    EXPECT_TRUE(fs::exists(Mark("overlapped"))) << "the listing waited for nsc env";
    std::ifstream runs(Mark("listing"));
    EXPECT_EQ(std::count(std::istreambuf_iterator<char>(runs), {}, '\n'), 1)
        << "the listing beside nsc env was not the one read";
  }
}

// Without a configuration nsc env is nsc's first run and writes one: the
// listing starts only after it.
TEST_F(ListingBesideEnvTest, NeverBesideTheRunThatWritesTheConfiguration) {
  fs::remove(temp_.Dir() / "nsc.json");
  const Exec nsc = StandIn("*\" list keys \"*) [ -e " + (temp_.Dir() / "nsc.json").string() +
                           " ] && : > " + Mark("configured") + " ;;");
  const Loaded loaded = Load(nsc);
  ASSERT_TRUE(loaded.store && loaded.store->Op) << (loaded.err ? loaded.err->Message() : "");
  EXPECT_EQ(loaded.store->Env.Operator, "acme");
  EXPECT_TRUE(loaded.store->KeysListed);
  EXPECT_TRUE(fs::exists(Mark("configured"))) << "the listing ran beside nsc's first run";
}

// Run inside another operator's directory nsc takes that one, whatever its
// configuration says: the listing started for the configured operator lists
// the other one and hangs on its user JWT that is a FIFO. The load still
// ends, on the operator nsc env names, whose listing is refused.
TEST_F(ListingBesideEnvTest, AListingOfAnotherOperatorIsEnded) {
  temp_.Nsc({"add", "operator", "-n", "other"});
  temp_.Nsc({"add", "account", "-n", "B"});
  temp_.Nsc({"select", "operator", "acme"});
  const fs::path fifo = temp_.Dir() / "other" / "accounts" / "B" / "users" / "evil.jwt";
  fs::create_directories(fifo.parent_path());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const testing::ScopedCwd cwd(temp_.Dir() / "other");
  const Loaded loaded = LoadWithin(temp_.Runner(), 60s);
  ASSERT_TRUE(loaded.store && loaded.store->Op) << (loaded.err ? loaded.err->Message() : "");
  EXPECT_EQ(loaded.store->Env.Operator, "other");
  EXPECT_EQ(loaded.store->Warnings,
            std::vector<std::string>{"list keys: not run: nsc would block reading " +
                                     fifo.string() + ", which is not a regular file; remove it"});
}

// A load that fails at the operator's JWT does not wait for the listing
// that started with nsc env (here one that would take a minute). nsc env
// waits (at most ten seconds) until the listing has started, so that the
// load cannot end it before it has begun.
TEST_F(ListingBesideEnvTest, ALoadThatStopsAtTheOperatorEndsTheListing) {
  fs::remove(temp_.Dir() / "acme" / "acme.jwt");
  std::ofstream(temp_.Dir() / "acme" / ".nsc");
  const Exec nsc = StandIn("*\" env \"*) i=0; while [ ! -e " + Mark("listing") +
                           " ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done ;; "
                           "*\" list keys \"*) : > " +
                           Mark("listing") + "; exec sleep 60 ;;");
  const Loaded loaded = LoadWithin(nsc, 30s);
  ASSERT_TRUE(loaded.err);
  EXPECT_NE(loaded.err->Message().find("operator acme"), std::string::npos)
      << loaded.err->Message();
  EXPECT_TRUE(fs::exists(Mark("listing"))) << "the listing did not start with nsc env";
}

}  // namespace
}  // namespace corvane::nsc
