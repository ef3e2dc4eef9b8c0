/*
 * Tests DeleteOperator and the removal guards behind it against a real temporary tree. Each test
 * builds a store directory, a keystore with creds and keys, and an outside directory. It then
 * hand-builds a Store whose operator, account and key list point into that tree. DeleteOperator
 * yields a Plan of rm commands plus notes, and Execute runs it with NoNsc, which fails the test if
 * any step reaches the nsc runner, so the removals must happen in-process. The checks then see
 * which files are gone and which survive: the neighbour operator P, the outside files, and
 * anything reached through a symbolic link.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "nsc/edits/operator.h"
#include "nsc/edits/remove_inside.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;

// A hand-made store: operator O with account A and user u, its keys and
// creds in a keystore, and a neighbour operator P that must survive.
class DeleteOperatorTest : public ::testing::Test {
 protected:
  // The directory name carries the process id and the test name, so concurrent or repeated runs do
  // not collide. remove_all clears anything left from an earlier run.
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("corvane-delop-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    stores_ = root_ / "stores";
    keystore_ = root_ / "nkeys";
    outside_ = root_ / "outside";
    touch(stores_ / "O" / "O.jwt");
    touch(stores_ / "O" / "accounts" / "A" / "users" / "u.jwt");
    touch(stores_ / "P" / "P.jwt");
    touch(keystore_ / "creds" / "O" / "A" / "u.creds");
    touch(keystore_ / "creds" / "P" / "B" / "v.creds");
    keyO_ = touch(keystore_ / "keys" / "O" / "AB" / "OAB.nk");
    keyA_ = touch(keystore_ / "keys" / "A" / "CD" / "ACD.nk");
    // keyP_ lies under keys/O like keyO_, but operatorO() never lists it, so it must survive the
    // deletion.
    keyP_ = touch(keystore_ / "keys" / "O" / "XY" / "OXY.nk");
    // The refusal tests check afterwards that this file still exists.
    touch(outside_ / "precious");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Creates the parent directories, writes one byte and returns the path, so SetUp can keep the
  // key paths.
  static fs::path touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
    return path;
  }

  // Builds the in-memory store: the operator name and directory, one account A with user u, and
  // Keys indexed by file stem. For example, OAB.nk is listed under public key OAB.
  Store store(const std::string& name, std::vector<fs::path> keys) const {
    Store s;
    s.Env.StoreDir = stores_.string();
    s.Op = std::make_unique<Operator>();
    s.Op->Name = name;
    s.Op->Dir = (stores_ / name).string();
    Account a;
    a.Name = "A";
    a.Users.resize(1);
    a.Users[0].Name = "u";  // as on disk: the plan refuses users the store did not show
    s.Op->Accounts.push_back(std::move(a));
    for (const fs::path& key : keys) {
      KeyInfo info;
      info.Pub = key.stem().string();
      info.KeyPath = key.string();
      s.Keys[info.Pub] = info;
    }
    return s;
  }

  Store operatorO() const { return store("O", {keyO_, keyA_}); }

  fs::path root_, stores_, keystore_, outside_, keyO_, keyA_, keyP_;
};

// Runner that fails the test on any call, since no delete-operator step may go through nsc.
class NoNsc : public Runner {
 public:
  Result Run(const ArgList& args) const override {
    ADD_FAILURE() << "nsc run from a delete-operator plan";
    return Result{args, "", "", -1, Error("no nsc")};
  }
};

TEST_F(DeleteOperatorTest, RemovesOnlyTheOperatorsFiles) {
  Store s = operatorO();
  // With both flags set, this store gives three commands.
  Plan plan = DeleteOperator(s, true, true);
  EXPECT_EQ(plan.Title, "Delete operator O");
  // The order is operator directory, then its creds directory, then the key files. The key files
  // follow public-key order, so ACD (keyA_) comes before OAB (keyO_).
  ASSERT_EQ(plan.Cmds.size(), 3u);
  EXPECT_EQ(plan.Cmds[0].Args, (ArgList{"rm", "-r", (stores_ / "O").string()}));
  // The counts come from the in-memory store: one account A and one user u.
  EXPECT_EQ(plan.Cmds[0].Desc,
            "remove the operator directory: its JWT, 1 account(s) and 1 user(s)");
  EXPECT_EQ(plan.Cmds[1].Args, (ArgList{"rm", "-r", (keystore_ / "creds" / "O").string()}));
  EXPECT_EQ(plan.Cmds[1].Desc, "remove the credentials files of its users");
  EXPECT_EQ(plan.Cmds[2].Args, (ArgList{"rm", keyA_.string(), keyO_.string()}));
  EXPECT_EQ(plan.Cmds[2].Desc,
            "remove the 2 private key(s) of the operator, its accounts and its users");
  EXPECT_TRUE(plan.Dangerous());
  // keystore_ is root_/nkeys and not under root_/stores, so the shared-keystore note comes first.
  EXPECT_EQ(plan.Notes,
            (StringList{"the keystore " + keystore_.string() +
                            " lies outside the store directory " + stores_.string() +
                            ": other stores may share it, and only this store's operators are "
                            "checked for keys they still use",
                        "nsc cannot do this: the files are removed directly, and nothing here can "
                        "undo it"}));

  // Each step succeeds without calling nsc and reports done on stdout.
  std::vector<Result> results = plan.Execute(NoNsc{});
  ASSERT_EQ(results.size(), 3u);
  for (const Result& r : results) {
    EXPECT_TRUE(r.OK()) << r.Stderr;
    EXPECT_EQ(r.Stdout, "done");
  }
  EXPECT_FALSE(fs::exists(stores_ / "O"));
  EXPECT_FALSE(fs::exists(keystore_ / "creds" / "O"));
  EXPECT_FALSE(fs::exists(keyO_));
  EXPECT_FALSE(fs::exists(keyA_));
  // The neighbour operator P, its creds and the unlisted key keyP_ must all survive.
  EXPECT_TRUE(fs::exists(stores_ / "P" / "P.jwt"));
  EXPECT_TRUE(fs::exists(keystore_ / "creds" / "P" / "B" / "v.creds"));
  EXPECT_TRUE(fs::exists(keyP_));
}

TEST_F(DeleteOperatorTest, NotesWhatIsLeftAlone) {
  Store s = operatorO();
  // With both flags off, only the removal of the operator directory remains. The note then points
  // at nsc's listing of unreferenced keys.
  Plan plain = DeleteOperator(s, false, false);
  EXPECT_EQ(plain.Cmds.size(), 1u);
  EXPECT_EQ(
      plain.Notes,
      (StringList{"the private keys stay in the keystore, where nsc lists them as unreferenced "
                  "(nsc list keys --not-referenced)",
                  "nsc cannot do this: the files are removed directly, and nothing here can "
                  "undo it"}));

  // With no keys listed, the keystore cannot be located. Only the operator directory is removed,
  // and the first note says the creds were left alone.
  Store noKeys = store("O", {});
  Plan noKeystore = DeleteOperator(noKeys, true, true);
  EXPECT_EQ(noKeystore.Cmds.size(), 1u);
  ASSERT_EQ(noKeystore.Notes.size(), 2u);
  EXPECT_EQ(noKeystore.Notes[0], "the keystore was not found, so the creds files were left alone");
}

TEST_F(DeleteOperatorTest, SaysWhenTheKeystoreLiesOutsideTheStore) {
  struct Case {
    const char* name;
    std::string storeDir, keysDir, keyPath;  // keyPath empty: none listed
    bool shared;
  };
  // A note is expected when the keystore is neither the store directory nor below it. /h2 is not
  // under /h even though it starts with the same letters. With no key listed, KeysDir alone
  // decides, and with neither known there is no note.
  const Case cases[] = {
      {"one home for both (-H)", "/h", "/h", "/h/keys/O/AB/OAB.nk", false},
      {"keystore under the store", "/h/", "/h/sub", "/h/sub/keys/O/AB/OAB.nk", false},
      {"nsc's default layout", "/d/stores", "/d", "/d/keys/O/AB/OAB.nk", true},
      {"a sibling with the same start", "/h", "/h2", "/h2/keys/O/AB/OAB.nk", true},
      {"no key listed: the keystore nsc names", "/h", "/k", "", true},
      {"nothing known", "/h", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Store s = store("O", {});
    s.Env.StoreDir = c.storeDir;
    s.Env.KeysDir = c.keysDir;
    if (!c.keyPath.empty()) {
      KeyInfo key;
      key.Name = "O";
      key.Pub = "OAB";
      key.KeyPath = c.keyPath;
      s.Keys["OAB"] = key;
    }
    // An empty string means no note.
    const std::string note = SharedKeystoreNote(s);
    EXPECT_EQ(!note.empty(), c.shared) << note;
  }
  Store s = store("O", {});
  s.Env.StoreDir = "/d/stores";
  s.Env.KeysDir = "/d";
  EXPECT_EQ(SharedKeystoreNote(s),
            "the keystore /d lies outside the store directory /d/stores: other stores may share "
            "it, and only this store's operators are checked for keys they still use");
}

// The plan is built before the files are removed, so Execute meets missing paths and still counts
// those steps as done. Running the same plan a second time also succeeds.
TEST_F(DeleteOperatorTest, MissingFilesAreNoFailure) {
  Store s = operatorO();
  Plan plan = DeleteOperator(s, true, true);
  fs::remove(keyO_);
  fs::remove_all(keystore_ / "creds" / "O");
  std::vector<Result> results = plan.Execute(NoNsc{});
  ASSERT_EQ(results.size(), 3u);
  EXPECT_FALSE(Failed(results));
  EXPECT_FALSE(fs::exists(keyA_));
  // A second run finds everything gone and still succeeds.
  EXPECT_FALSE(Failed(plan.Execute(NoNsc{})));
}

// The operator directory is replaced by a link to outside_. Removing through that link would
// delete the precious file.
TEST_F(DeleteOperatorTest, RefusesAnOperatorDirectoryThatIsASymbolicLink) {
  fs::remove_all(stores_ / "O");
  fs::create_directory_symlink(outside_, stores_ / "O");
  Store s = operatorO();
  std::vector<Result> results = DeleteOperator(s, true, true).Execute(NoNsc{});
  // The refusal stops the run at its first step, so the keys are never reached.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].ExitCode, 1);
  EXPECT_EQ(results[0].Stderr, "refusing to remove " + (stores_ / "O").string() + ": " +
                                   (stores_ / "O").string() + " is a symbolic link");
  EXPECT_TRUE(fs::exists(outside_ / "precious"));
  EXPECT_TRUE(fs::is_symlink(stores_ / "O"));
  EXPECT_TRUE(fs::exists(keyO_));
}

TEST_F(DeleteOperatorTest, RefusesNamesThatAreNotOneDirectory) {
  // Each name is empty, a dot, dot-dot, climbs out of the store, or holds a separator. Joined to
  // the store directory, none of them names a single child directory.
  for (const std::string name : {"", ".", "..", "../outside", "a/b", "a\\b"}) {
    SCOPED_TRACE(name);
    Store s = store(name, {keyO_});
    std::vector<Result> results = DeleteOperator(s, true, true).Execute(NoNsc{});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(Failed(results));
    EXPECT_EQ(results[0].Stderr,
              "invalid operator name \"" + name + "\": it must be a single directory name");
  }
  EXPECT_TRUE(fs::exists(outside_ / "precious"));
  EXPECT_TRUE(fs::exists(stores_ / "O" / "O.jwt"));
  // Even the empty name must not lead to removing the store directory itself.
  EXPECT_TRUE(fs::exists(stores_));
  EXPECT_TRUE(fs::exists(keyO_));
}

TEST_F(DeleteOperatorTest, RefusesCredsAndKeysReachedThroughALink) {
  fs::remove_all(keystore_ / "creds" / "O");
  // creds/O now points at outside_. Per the existing comment below, this is refused before the
  // operator's directory is removed.
  fs::create_directory_symlink(outside_, keystore_ / "creds" / "O");
  Store s = operatorO();
  std::vector<Result> results = DeleteOperator(s, true, false).Execute(NoNsc{});
  // Refused before the first removal: the operator's directory stays too.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(Failed(results));
  EXPECT_TRUE(fs::exists(outside_ / "precious"));
  EXPECT_TRUE(fs::exists(stores_ / "O" / "O.jwt"));

  // A key directory replaced by a link to a lookalike elsewhere.
  touch(outside_ / "AB" / "OAB.nk");
  fs::remove_all(keystore_ / "keys" / "O" / "AB");
  fs::create_directory_symlink(outside_ / "AB", keystore_ / "keys" / "O" / "AB");
  // Operator P lists keyO_, whose directory is now a link. P's own directory must stay, because
  // the key check fails before anything is removed.
  Store again = store("P", {keyO_});
  results = DeleteOperator(again, false, true).Execute(NoNsc{});
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(Failed(results));
  EXPECT_TRUE(fs::exists(outside_ / "AB" / "OAB.nk"));
  EXPECT_TRUE(fs::exists(stores_ / "P" / "P.jwt"));
}

TEST_F(DeleteOperatorTest, RefusesACredsDirectoryThatIsALink) {
  // The keystore's creds directory itself points outside, where a directory
  // named like the operator holds something precious.
  touch(outside_ / "O" / "precious");
  fs::rename(keystore_ / "creds", root_ / "creds-moved");
  fs::create_directory_symlink(outside_, keystore_ / "creds");
  Store s = operatorO();
  std::vector<Result> results = DeleteOperator(s, true, true).Execute(NoNsc{});
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].ExitCode, 1);
  // The error names the linked component, keystore/creds, rather than the creds/O directory being
  // removed.
  EXPECT_EQ(results[0].Stderr, "refusing to remove " + (keystore_ / "creds" / "O").string() + ": " +
                                   (keystore_ / "creds").string() + " is a symbolic link");
  EXPECT_TRUE(fs::exists(outside_ / "O" / "precious"));
  EXPECT_TRUE(fs::exists(stores_ / "O" / "O.jwt"));  // nothing was removed
  EXPECT_TRUE(fs::exists(keyO_));
}

// If any listed key path does not sit in the same keys tree as the others, KeystoreRoot is empty.
// The creds and key steps are then dropped with notes, leaving only the operator directory.
TEST_F(DeleteOperatorTest, LeavesCredsAndKeysAloneWhenTheKeyPathsDisagree) {
  touch(outside_ / "creds" / "O" / "precious");
  const fs::path elsewhere = touch(outside_ / "keys" / "A" / "AA" / "AAA.nk");
  struct Case {
    const char* name;
    fs::path odd;  // listed before the operator's own keys
  };
  // The odd path lies in another keystore, climbs out with dot-dot, is relative, or sits under
  // creds instead of keys.
  const Case cases[] = {
      {"another keystore", elsewhere},
      {"dot dot", keystore_ / "keys" / ".." / ".." / "outside" / "keys" / "A" / "AA" / "AAA.nk"},
      {"relative", "outside/keys/A/AA/AAA.nk"},
      {"not under keys", keystore_ / "creds" / "O" / "A" / "AAA.nk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Store s = store("O", {c.odd, keyO_, keyA_});
    EXPECT_EQ(s.KeystoreRoot(), "");
    Plan plan = DeleteOperator(s, true, true);
    ASSERT_EQ(plan.Cmds.size(), 1u);
    EXPECT_EQ(plan.Notes,
              (StringList{"the key paths nsc lists do not agree on one keystore, so the creds "
                          "files were left alone",
                          "the key paths nsc lists do not agree on one keystore, so the private "
                          "keys were left alone",
                          "nsc cannot do this: the files are removed directly, and nothing here "
                          "can undo it"}));
  }
  // Running such a plan removes only the operator directory. The creds and keys in both keystores
  // survive.
  Store s = store("O", {elsewhere, keyO_, keyA_});
  EXPECT_FALSE(Failed(DeleteOperator(s, true, true).Execute(NoNsc{})));
  EXPECT_FALSE(fs::exists(stores_ / "O"));
  EXPECT_TRUE(fs::exists(outside_ / "creds" / "O" / "precious"));
  EXPECT_TRUE(fs::exists(elsewhere));
  EXPECT_TRUE(fs::exists(keystore_ / "creds" / "O" / "A" / "u.creds"));
  EXPECT_TRUE(fs::exists(keyO_));

  // Agreeing paths name their keystore.
  EXPECT_EQ(store("O", {keyO_, keyA_, keyP_}).KeystoreRoot(), keystore_.string());
}

// The root lies under /nonexistent, so accepted targets have nothing to remove and return no
// error. A non-empty child must be the target's exact name, and the target must lie strictly below
// the root. /rooted counts as outside /root, and any dot-dot component is refused outright.
TEST(RemoveInside, RefusesPathsOutsideTheirDirectory) {
  const fs::path root = "/nonexistent/corvane/root";
  struct Case {
    const char* name;
    fs::path target;
    std::string child;
    std::string error;  // empty: accepted (and absent, so nothing happens)
  };
  const Case cases[] = {
      {"inside", root / "x", "", ""},
      {"exact child", root / "x", "x", ""},
      {"trailing slash on root", fs::path("/nonexistent/corvane/root/") / "x", "x", ""},
      {"other child", root / "y", "x",
       "refusing to remove /nonexistent/corvane/root/y: it is not inside "
       "/nonexistent/corvane/root"},
      {"root itself", root, "",
       "refusing to remove /nonexistent/corvane/root: it is not inside /nonexistent/corvane/root"},
      {"dot dot", root / ".." / "root" / "x", "",
       "refusing to remove /nonexistent/corvane/root/../root/x: the path holds \"..\""},
      {"sibling", "/nonexistent/corvane/rooted/x", "",
       "refusing to remove /nonexistent/corvane/rooted/x: it is not inside "
       "/nonexistent/corvane/root"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Error> err = RemoveTreeInside(root, c.target, c.child);
    EXPECT_EQ(err ? err->Message() : "", c.error);
  }
  // An empty directory means the owning directory is unknown, and the removal is refused.
  std::optional<Error> unknown = RemoveFileInside("", "/x/y");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->Message(),
            "refusing to remove /x/y: the directory it belongs to is not known");
}

}  // namespace
}  // namespace corvane::nsc
