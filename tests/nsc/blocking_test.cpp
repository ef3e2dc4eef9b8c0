// A FIFO where nsc reads a JWT, a creds file or a key to import hangs nsc for
// good; the load and every run that would read it are refused instead. The
// table of refused runs is checked against the real nsc.
#include "nsc/blocking.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "base/strings.h"
#include "support/bounded_run.h"
#include "support/scoped_env.h"
#include "support/scratch_dir.h"
#include "support/temp_store.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A run of nsc and whether it blocks on the case's FIFO.
struct Probe {
  ArgList args;
  bool blocks;
};
struct Case {
  std::string fifo;  // relative to the -H directory, or absolute
  std::vector<Probe> runs;
};

// Operator acme, account A with user u (and its creds file); each test adds
// one FIFO.
class BlockingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.Nsc({"add", "operator", "-n", "acme"});
    temp_.Nsc({"edit", "operator", "--account-jwt-server-url", "http://127.0.0.1:1/jwt/v1"});
    temp_.Nsc({"add", "account", "-n", "A"});
    temp_.Nsc({"add", "user", "-a", "A", "-n", "u"});
  }

  fs::path Fifo(const fs::path& path) {
    fs::create_directories(path.parent_path());
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
    return path;
  }
  fs::path AccountsDir() const { return temp_.Dir() / "acme" / "accounts"; }

  // A case's FIFO put in place, and whether a file there was set aside.
  struct Placed {
    fs::path path;
    bool replaced;
  };
  Placed PutFifo(const Case& c) {
    const fs::path path = c.fifo.starts_with("/") ? fs::path(c.fifo) : temp_.Dir() / c.fifo;
    const bool replaced = fs::exists(path);
    if (replaced) fs::rename(path, path.string() + ".kept");
    Fifo(path);
    return {path, replaced};
  }
  // Removes the FIFO, puts back what it replaced and the directory made for it.
  void TakeFifo(const Case& c, const Placed& placed) {
    fs::remove(placed.path);
    if (placed.replaced) fs::rename(placed.path.string() + ".kept", placed.path);
    if (c.fifo.starts_with("acme/accounts/evil")) fs::remove(placed.path.parent_path());
  }

  // The store as corvane loads it; fails the test when the load hangs.
  Loaded LoadBounded() {
    Loaded loaded;
    EXPECT_TRUE(testing::ReturnsWithin([&] { loaded = Load(temp_.Runner()); }, 60s))
        << "the load hung";
    return loaded;
  }

  // The FIFOs of the table below and the runs of each: whether nsc blocks
  // on it. Adds the user spare, which a run deletes.
  std::vector<Case> Cases(const std::string& keysDir) {
    const ArgList expirations = {"expirations", "--json", "--within", "30d"};
    const ArgList creds = {"generate", "creds", "-a", "A", "-n", "u"};
    const ArgList listKeys = {"list", "keys", "-A", "-J"};
    temp_.Nsc({"add", "user", "-a", "A", "-n", "spare"});
    // The key files, where nsc keeps them below the -H directory.
    std::string operatorKey, accountKey, userKey;
    {
      Loaded loaded = LoadBounded();
      EXPECT_TRUE(loaded.store && loaded.store->Op && loaded.store->Op->Claims);
      if (!loaded.store || !loaded.store->Op || !loaded.store->Op->Claims) return {};
      const auto keyFile = [&](const std::string& key) {
        return (temp_.Dir() / "keys" / key.substr(0, 1) / key.substr(1, 2) / (key + ".nk"))
            .string();
      };
      const Account* a = loaded.store->FindAccount("A");
      EXPECT_TRUE(a && a->Claims && a->FindUser("u") && a->FindUser("u")->Claims);
      if (!a || !a->Claims || !a->FindUser("u") || !a->FindUser("u")->Claims) return {};
      operatorKey = keyFile(loaded.store->Op->Claims->Claims.Subject);
      accountKey = keyFile(a->Claims->Claims.Subject);
      userKey = keyFile(a->FindUser("u")->Claims->Claims.Subject);
    }
    return {
        {"acme/accounts/A/users/evil.jwt",
         {{{"list", "keys", "-A", "-J"}, true},
          {{"validate", "-A"}, true},
          {expirations, true},
          {{"export", "keys", "--dir", keysDir, "-A"}, true},
          {creds, false},
          {{"describe", "account", "-n", "A"}, false},
          {{"generate", "config", "--mem-resolver"}, false},
          // Runs about the user itself, or that read every user of its account.
          {{"delete", "user", "-a", "A", "-n", "evil"}, true},
          {{"edit", "user", "-a", "A", "-n", "evil", "--tag", "x"}, true},
          {{"generate", "creds", "-a", "A", "-n", "evil"}, true},
          {{"revocations", "add-user", "-a", "A", "-n", "u"}, true},
          {{"delete", "account", "-n", "A", "--revoke"}, true},
          {{"rename", "account", "A", "B", "--OK"}, true},
          {{"describe", "user", "-a", "A", "-n", "u"}, false},
          {{"revocations", "add-user", "-a", "A", "-u", "*"}, false}}},
        {"acme/accounts/evil/evil.jwt",
         {{{"validate", "-A"}, true},
          {{"describe", "account", "-n", "A"}, true},
          {{"generate", "config", "--mem-resolver"}, true},
          {{"push", "-A"}, true},
          {creds, false},
          // Runs about the account itself.
          {{"edit", "account", "-n", "evil", "--tag", "x"}, true},
          {{"add", "user", "-a", "evil", "-n", "x"}, true},
          {{"push", "-a", "evil"}, true},
          {{"delete", "account", "-n", "evil"}, true},
          {{"edit", "account", "-n", "A", "--tag", "x"}, false}}},
        {"creds/acme/A/u.creds", {{expirations, true}, {{"validate", "-A"}, false}}},
        {keysDir + "/x.nk", {{{"import", "keys", "--dir", keysDir}, true}}},
        {keysDir + "/sub/x.nk",
         {{{"import", "keys", "--dir", keysDir}, false},
          {{"import", "keys", "--dir", keysDir, "--recurse"}, true}}},
        {keysDir + "/x.txt", {{{"import", "keys", "--dir", keysDir}, false}}},
        // Key files: the runs that list them or sign with them.
        {userKey,
         {{listKeys, true},
          {{"edit", "user", "-a", "A", "-n", "u", "--tag", "x"}, true},
          {creds, true},
          {{"describe", "user", "-a", "A", "-n", "u"}, false},
          {{"edit", "user", "-a", "A", "-n", "spare", "--tag", "x"}, false}}},
        {accountKey,
         {{listKeys, true},
          {{"add", "user", "-a", "A", "-n", "x"}, true},
          {{"edit", "user", "-a", "A", "-n", "u", "--tag", "z"}, true},
          {creds, false},
          {{"edit", "account", "-n", "A", "--tag", "x"}, false}}},
        // Last: a run it lets through deletes a user.
        {operatorKey,
         {{listKeys, true},
          {{"edit", "account", "-n", "A", "--tag", "y"}, true},
          {{"edit", "operator", "--tag", "x"}, true},
          {{"delete", "user", "-a", "A", "-n", "u", "--revoke"}, true},
          {{"describe", "operator"}, false},
          {creds, false},
          {{"delete", "user", "-a", "A", "-n", "spare"}, false}}},
    };
  }

  testing::TempStore temp_;
};

TEST_F(BlockingTest, AFifoUserLoadsWithoutTheKeyListingAndSaysWhichFile) {
  const fs::path fifo = Fifo(AccountsDir() / "A" / "users" / "evil.jwt");
  Loaded loaded = LoadBounded();
  ASSERT_TRUE(loaded.store);
  const Store& store = *loaded.store;
  ASSERT_EQ(store.Blocking.size(), 1u);
  EXPECT_EQ(store.Blocking[0].Path, fifo.string());
  EXPECT_EQ(store.Warnings,
            std::vector<std::string>{"list keys: not run: nsc would block reading " +
                                     fifo.string() + ", which is not a regular file; remove it"});
  // Not listed, so unknown; the creds file is still found.
  const User* u = store.FindAccount("A")->FindUser("u");
  ASSERT_TRUE(u && u->Claims);
  EXPECT_EQ(store.KeyStored(u->Claims->Claims.Subject), std::nullopt);
  EXPECT_TRUE(store.Creds.contains(u->Claims->Claims.Subject));
}

// The files nsc env reads before the store: checked against nsc (which hangs
// on each) and where the directory flags put them.
TEST_F(BlockingTest, TheFilesEveryRunReadsFirstAreFoundBeforeNscStarts) {
  const fs::path dir = temp_.Dir();
  temp_.Nsc({"add", "operator", "-n", "other"});
  temp_.Nsc({"select", "operator", "acme"});
  for (const fs::path& file : {dir / "acme" / "acme.jwt", dir / "nsc.json"}) {
    SCOPED_TRACE(file.string());
    const fs::path kept = file.string() + ".kept";
    fs::rename(file, kept);
    Fifo(file);
    EXPECT_TRUE(testing::RunBounded(temp_.Runner(), {"env"}, 4s).blocked) << "nsc env ran";
    EXPECT_EQ(FirstRunBlockingFile(temp_.Dirs()), file.string());
    Loaded loaded = LoadBounded();
    ASSERT_TRUE(loaded.err);
    const std::string blocked = "nsc env not run: nsc would block reading " + file.string() +
                                ", which is not a regular file; remove it";
    if (file.filename() == "nsc.json") {
      EXPECT_FALSE(loaded.store);
      EXPECT_EQ(loaded.err->Message(), blocked);
    } else {
      // The configuration names acme current: it shows, refused.
      ASSERT_TRUE(loaded.store && loaded.store->Op);
      EXPECT_EQ(loaded.err->Message(),
                "operator acme: open " + file.string() + ": not a regular file");
      EXPECT_EQ(loaded.store->Warnings, std::vector<std::string>{blocked});
    }
    // The same files named by the separate flags, or the store by the
    // configuration alone.
    Dirs split;
    split.Config = dir.string();
    EXPECT_EQ(FirstRunBlockingFile(split), file.string());
    split.Data = dir.string();
    EXPECT_EQ(FirstRunBlockingFile(split), file.string());
    // -H wins over the separate flags, in nsc as here.
    testing::ScratchDir elsewhere("corvane-elsewhere");
    Dirs both = temp_.Dirs();
    both.Config = both.Data = both.Keystore = elsewhere.Path().string();
    EXPECT_TRUE(testing::RunBounded(Exec(both), {"env"}, 4s).blocked) << "nsc env ran";
    EXPECT_EQ(FirstRunBlockingFile(both), file.string());
    fs::remove(file);
    fs::rename(kept, file);
  }
  EXPECT_EQ(FirstRunBlockingFile(temp_.Dirs()), std::nullopt);
  EXPECT_TRUE(LoadBounded().store);
}

// The current operator's JWT as a FIFO, wherever nsc finds it: with no flag
// at all (the default configuration under HOME, or under XDG_CONFIG_HOME or
// NSC_HOME) and through a linked operator directory. nsc env hangs on each;
// the load ends, shows the operator refused as a FIFO account is, and
// refuses every nsc run.
TEST(FirstRunBlockingTest, TheCurrentOperatorsFifoJWTIsRefusedWhereverNscFindsIt) {
  struct Case {
    std::string name;
    const char* xdgConfig;  // below the scratch directory, when set
    const char* nscHome;    // below the scratch directory, when set
    bool withH;             // -H, with the operator's directory a link
  };
  const Case cases[] = {
      {"no flags", nullptr, nullptr, false},
      {"no flags, XDG_CONFIG_HOME", "xdg", nullptr, false},
      {"no flags, NSC_HOME", nullptr, "nsc-home", false},
      {"-H with a linked operator directory", nullptr, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir scratch;
    const fs::path home = scratch.Path() / "home";
    fs::create_directories(home);
    // nsc stays inside the scratch directory: its defaults lie under HOME.
    testing::ScopedEnv homeEnv("HOME", home.c_str());
    testing::ScopedEnv xdgData("XDG_DATA_HOME", nullptr);
    testing::ScopedEnv keys("NKEYS_PATH", nullptr);
    testing::ScopedEnv cwdOnly("NSC_CWD_ONLY", nullptr);
    const std::string xdg = c.xdgConfig ? (scratch.Path() / c.xdgConfig).string() : "";
    const std::string nscHome = c.nscHome ? (scratch.Path() / c.nscHome).string() : "";
    testing::ScopedEnv xdgConfig("XDG_CONFIG_HOME", c.xdgConfig ? xdg.c_str() : nullptr);
    testing::ScopedEnv nscHomeEnv("NSC_HOME", c.nscHome ? nscHome.c_str() : nullptr);
    Dirs dirs;
    if (c.withH) dirs.All = (scratch.Path() / "h").string();
    const Exec nsc(dirs);
    for (const ArgList& args :
         {ArgList{"add", "operator", "-n", "acme"}, ArgList{"add", "account", "-n", "A"}}) {
      const Result r = nsc.Run(args);
      ASSERT_TRUE(r.OK()) << r.Output();
    }
    const Expected<Env> env = LoadEnv(nsc);
    ASSERT_TRUE(env.has_value()) << env.error().Message();
    fs::path opDir = fs::path(env->StoreDir) / "acme";
    if (c.withH) {
      const fs::path real = scratch.Path() / "acme-elsewhere";
      fs::rename(opDir, real);
      fs::create_directory_symlink(real, opDir);
    }
    const fs::path fifo = opDir / "acme.jwt";
    fs::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(testing::RunBounded(nsc, {"env"}, 4s).blocked) << "nsc env ran";

    EXPECT_EQ(FirstRunBlockingFile(dirs), fifo.string());
    Loaded loaded;
    ASSERT_TRUE(testing::ReturnsWithin([&] { loaded = Load(nsc); }, 60s)) << "the load hung";
    ASSERT_TRUE(loaded.store);
    ASSERT_TRUE(loaded.err);
    EXPECT_EQ(loaded.err->Message(),
              "operator acme: open " + fifo.string() + ": not a regular file");
    const Store& store = *loaded.store;
    EXPECT_EQ(store.Env.StoreDir, env->StoreDir);
    EXPECT_EQ(store.Operators, std::vector<std::string>{"acme"});
    ASSERT_TRUE(store.Op);
    ASSERT_TRUE(store.Op->Err);
    EXPECT_EQ(store.Op->Err->Message(), "open " + fifo.string() + ": not a regular file");
    EXPECT_FALSE(store.Op->Claims);
    EXPECT_EQ(store.Warnings,
              std::vector<std::string>{"nsc env not run: nsc would block reading " + fifo.string() +
                                       ", which is not a regular file; remove it"});
    for (const ArgList& args : {ArgList{"describe", "operator"}, ArgList{"list", "keys", "-A"},
                                ArgList{"select", "operator", "acme"}}) {
      EXPECT_EQ(BlockingFileFor(&store, args), fifo.string()) << base::Join(args, " ");
    }
  }
}

// Every run corvane refuses hangs the real nsc, and the ones it lets through
// do not: each case is run against nsc with a deadline, the runs of one FIFO
// that hang at the same time.
TEST_F(BlockingTest, RefusedRunsAreExactlyThoseNscBlocksOn) {
  // Outside the keystore, where nsc takes any .nk file for an old layout.
  testing::ScratchDir import("corvane-import");
  const std::string keysDir = import.Path().string();
  const std::vector<Case> cases = Cases(keysDir);
  ASSERT_FALSE(cases.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fifo);
    const Placed fifo = PutFifo(c);
    const fs::path& path = fifo.path;
    Loaded loaded = LoadBounded();
    ASSERT_TRUE(loaded.store);
    // The runs expected to go through run first, one at a time: some rewrite
    // a JWT in place, and a run reading it meanwhile would fail instead of
    // reaching the FIFO. Then the others at the same time, the edits last:
    // an edit may write its JWT before it blocks on the FIFO.
    enum Wave { passes, readsAndBlocks, editsAndBlocks };
    const auto waveOf = [](const Probe& run) {
      if (!run.blocks) return passes;
      return run.args.front() == "edit" ? editsAndBlocks : readsAndBlocks;
    };
    std::vector<std::future<testing::BoundedRun>> ran(c.runs.size());
    for (const Wave wave : {passes, readsAndBlocks, editsAndBlocks}) {
      for (size_t i = 0; i < c.runs.size(); ++i) {
        if (waveOf(c.runs[i]) != wave) continue;
        ran[i] = std::async(
            wave == passes ? std::launch::deferred : std::launch::async,
            [&, args = c.runs[i].args] { return testing::RunBounded(temp_.Runner(), args, 4s); });
        if (wave == passes) ran[i].wait();
      }
      if (wave != readsAndBlocks) continue;
      for (size_t i = 0; i < c.runs.size(); ++i) {
        if (waveOf(c.runs[i]) == readsAndBlocks) ran[i].wait();
      }
    }
    for (size_t i = 0; i < c.runs.size(); ++i) {
      SCOPED_TRACE(base::Join(c.runs[i].args, " "));
      EXPECT_EQ(BlockingFileFor(loaded.store.get(), c.runs[i].args),
                c.runs[i].blocks ? std::optional<std::string>(path.string()) : std::nullopt);
      const testing::BoundedRun run = ran[i].get();
      EXPECT_EQ(run.blocked, c.runs[i].blocks) << run.result.Stdout << run.result.Stderr;
    }
    TakeFifo(c, fifo);
  }
}

// A FIFO made after the load is found when a plan is confirmed, where the
// runs that read it are refused by the same rule as one the load found:
// the check looks only at the files the runs may read, and a walk only
// where a run reads them all.
TEST_F(BlockingTest, FifosMadeAfterTheLoadAreFoundForTheRunsThatReadThem) {
  testing::ScratchDir import("corvane-import");
  const std::vector<Case> cases = Cases(import.Path().string());
  ASSERT_FALSE(cases.empty());
  Loaded before = LoadBounded();
  ASSERT_TRUE(before.store);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fifo);
    const Placed fifo = PutFifo(c);
    const fs::path& path = fifo.path;
    for (const Probe& run : c.runs) {
      SCOPED_TRACE(base::Join(run.args, " "));
      const std::vector<BlockingFile> now = BlockingNow(WatchBlocking(*before.store, {run.args}));
      EXPECT_EQ(BlockingFileIn(now, run.args),
                run.blocks ? std::optional<std::string>(path.string()) : std::nullopt);
    }
    TakeFifo(c, fifo);
  }
}

TEST(NonRegularKeyFileTest, FindsAFifoNamedAsAKeyAndLooksDeeperOnlyWhenAsked) {
  testing::ScratchDir dir("corvane-keys");
  const fs::path root = dir.Path();
  fs::create_directories(root / "sub");
  ASSERT_EQ(mkfifo((root / "notes").c_str(), 0600), 0);
  EXPECT_EQ(NonRegularKeyFile(root.string(), true), std::nullopt);
  ASSERT_EQ(mkfifo((root / "sub" / "UKEY.nk").c_str(), 0600), 0);
  EXPECT_EQ(NonRegularKeyFile(root.string(), false), std::nullopt);
  EXPECT_EQ(NonRegularKeyFile(root.string(), true), (root / "sub" / "UKEY.nk").string());
  EXPECT_EQ(NonRegularKeyFile((root / "missing").string(), true), std::nullopt);
}

}  // namespace
}  // namespace corvane::nsc
