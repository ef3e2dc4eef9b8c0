/*
 * Loads nsc stores, both ones nsc builds in a scratch directory and ones a test writes by hand,
 * and checks the Store that Load, LoadOperator and ListOperators make from them. SampleStoreTest
 * reads a shared sample store once through its suite, and HandMadeStoreTest adds a second scratch
 * tree whose nsc answers come from a FakeRunner. Each FakeRunner answers "env" with a table naming
 * the store directory and current operator, and answers the key listing with JSON, so a test
 * shapes Load's input by rewriting only those two answers. The last suites check the token
 * decoders, text helpers and what a dump load leaves unread.
 */
#include "nsc/store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "jwt/decode.h"
#include "jwt/sign.h"
#include "nsc/fileio.h"
#include "support/fake_runner.h"
#include "support/sample_store.h"
#include "support/scratch_dir.h"
#include "support/temp_store.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;
using testing::EnvTable;
using testing::FakeRunner;
using testing::Printed;

// The abbreviated template takes any range whose items have a Name, so the same helper lists
// operators' accounts and accounts' users in their stored order.
std::vector<std::string> namesOf(const auto& items) {
  std::vector<std::string> names;
  for (const auto& item : items) names.push_back(item.Name);
  return names;
}

// Read in binary so a token comes back byte for byte, trailing newline included, and a missing
// file yields an empty string.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Parent directories are made first, so a test can write a nested path such as users/u.jwt under a
// directory that does not exist yet.
void writeFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// The suite provides loaded_ (the sample store loaded once), store(), temp() for the sample's
// directory and s() for the keys the sample made.
class SampleStoreTest : public testing::SampleStoreSuite {};

// A clean sample store has no load error and no warnings, and every entity verifies and points
// back at its owner.
TEST_F(SampleStoreTest, LoadsTheCurrentOperatorWithSortedAccountsAndUsers) {
  ASSERT_TRUE(loaded_->store);
  EXPECT_FALSE(loaded_->err) << loaded_->err->Message();
  EXPECT_TRUE(store().Warnings.empty());
  EXPECT_EQ(store().Env.Operator, "acme");
  EXPECT_EQ(store().Operators, std::vector<std::string>{"acme"});
  ASSERT_TRUE(store().Op);
  const Operator& op = *store().Op;
  EXPECT_EQ(op.Path, (temp().Dir() / "acme" / "acme.jwt").string());
  EXPECT_TRUE(op.Verified);
  EXPECT_FALSE(op.Err);
  // Byte order puts the upper-case system account first.
  EXPECT_EQ(namesOf(op.Accounts), (std::vector<std::string>{"SYS", "alpha", "beta"}));
  const Account* alpha = store().FindAccount("alpha");
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(namesOf(alpha->Users),
            (std::vector<std::string>{"alice", "expiring", "keyless", "revoked"}));
  // Four users are in alpha; the other two of the six are beta's bob and the system account's
  // user.
  EXPECT_EQ(op.UserCount(), 6u);
  for (const Account& acct : op.Accounts) {
    SCOPED_TRACE(acct.Name);
    EXPECT_TRUE(acct.Verified);
    EXPECT_FALSE(acct.Err);
    EXPECT_EQ(acct.Op, &op);
    for (const User& user : acct.Users) {
      SCOPED_TRACE(user.Name);
      EXPECT_TRUE(user.Verified);
      EXPECT_FALSE(user.Err);
      EXPECT_EQ(user.Acct, &acct);
      // A user's path is built from its account's directory, the users subdirectory and the user
      // name plus .jwt.
      EXPECT_EQ(user.Path, acct.Dir + "/users/" + user.Name + ".jwt");
    }
  }
}

// A second load is moved into a new Store: the accounts' Op pointer must equal moved.Op.get(), and
// users must point at their account inside the moved store, not into the moved-from one.
TEST_F(SampleStoreTest, BackPointersSurviveMovingTheStore) {
  Loaded again = Load(temp().Runner());
  ASSERT_TRUE(again.store);
  Store moved = std::move(*again.store);
  ASSERT_TRUE(moved.Op);
  const Account* beta = moved.FindAccount("beta");
  ASSERT_NE(beta, nullptr);
  EXPECT_EQ(beta->Op, moved.Op.get());
  ASSERT_NE(beta->FindUser("bob"), nullptr);
  EXPECT_EQ(beta->FindUser("bob")->Acct, beta);
  EXPECT_EQ(beta->FindUser("nobody"), nullptr);
}

// Look-up by key is per kind: bob's key finds no account and alpha's key finds no user.
TEST_F(SampleStoreTest, FindsEntitiesByKey) {
  const Account* alpha = store().AccountByKey(s().Alpha.Key);
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha->Name, "alpha");
  const User* bob = store().UserByKey(s().Bob.Key);
  ASSERT_NE(bob, nullptr);
  EXPECT_EQ(bob->Acct->Name, "beta");
  EXPECT_EQ(store().AccountByKey(s().Bob.Key), nullptr);
  EXPECT_EQ(store().UserByKey(s().Alpha.Key), nullptr);
  EXPECT_EQ(store().FindAccount("nope"), nullptr);
}

// NameOf gives an entity name, a signing key as its owner plus "(signing key)", and otherwise a
// shortened key.
TEST_F(SampleStoreTest, NamesKeys) {
  const std::string unknown = "UAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAZZZZ";
  struct Case {
    const char* name;
    std::string key;
    std::string want;
  } cases[] = {
      {"operator", s().Operator.Key, "acme"},
      {"account", s().Alpha.Key, "alpha"},
      {"system account", s().System.Key, "SYS"},
      {"user", s().Alice.Key, "alice"},
      {"user without a key file", s().Keyless.Key, "keyless"},
      {"operator signing key", s().SigningKey.Key, "acme (signing key)"},
      {"unknown key", unknown, "UAAAAAAA…ZZZZ"},
      {"short text", "UABC", "UABC"},
  };
  // The unknown key shows its first eight characters, an ellipsis and its last four:
  // "UAAAAAAA…ZZZZ"; text as short as "UABC" is returned whole.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(store().NameOf(c.key), c.want);
  }
}

// Stored() tells a key that has a key file apart from one nsc lists without a path.
TEST_F(SampleStoreTest, ListsKeysAndTellsStoredOnesApart) {
  ASSERT_TRUE(store().Keys.contains(s().SigningKey.Key));
  EXPECT_TRUE(store().Keys.at(s().SigningKey.Key).Signing);
  EXPECT_TRUE(store().Keys.at(s().Operator.Key).Stored());
  EXPECT_EQ(store().Keys.at(s().Alpha.Key).Parent, s().Operator.Key);
  // nsc still lists a user whose key file is gone, without a path.
  ASSERT_TRUE(store().Keys.contains(s().Keyless.Key));
  EXPECT_FALSE(store().Keys.at(s().Keyless.Key).Stored());

  // StoredKeyPaths gives only keys with a path, sorted: every listed key but the keyless user's,
  // so one fewer than Keys.
  const std::vector<std::string> paths = store().StoredKeyPaths();
  EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
  EXPECT_EQ(paths.size(), store().Keys.size() - 1);
  for (const auto& p : paths) EXPECT_TRUE(fs::exists(p)) << p;
  // Each path appears once, so alice's key file is counted exactly one time.
  EXPECT_EQ(std::count(paths.begin(), paths.end(), testing::KeyFilePath(temp(), s().Alice.Key)), 1);
}

TEST_F(SampleStoreTest, FindsCredsUnderTheKeystoreRoot) {
  // The keystore root here is the sample's own directory, and creds live under creds/<operator>
  // below it.
  EXPECT_EQ(store().KeystoreRoot(), temp().Dir().string());
  EXPECT_EQ(store().CredsDir(), (temp().Dir() / "creds" / "acme").string());
  EXPECT_EQ(store().Creds.size(), 6u);
  ASSERT_TRUE(store().Creds.contains(s().Alice.Key));
  EXPECT_EQ(store().Creds.at(s().Alice.Key),
            (temp().Dir() / "creds" / "acme" / "alpha" / "alice.creds").string());
  EXPECT_TRUE(store().Creds.contains(s().Keyless.Key));
  EXPECT_TRUE(store().Creds.contains(s().SystemUser.Key));
}

// The creds files are looked for while nsc lists the keys, where nsc env says
// the keystore is; when the listed key paths show another keystore, they are
// looked for there again.
TEST_F(SampleStoreTest, CredsComeFromTheKeystoreTheListingShows) {
  // A second keystore that holds only alice's creds file, for an env that points away from the
  // real keystore.
  testing::ScratchDir elsewhere("corvane-keystore");
  writeFile(elsewhere.Path() / "creds" / "acme" / "alpha" / "alice.creds", "creds");
  const std::string home = temp().Dir().string();
  FakeRunner runner([&](const ArgList& args) {
    Result r = temp().Runner().Run(args);
    // Only the env answer is rewritten; the key listing still comes from the real store.
    if (args != ArgList{"env"}) return r;
    // nsc env names the other keystore; the listing still shows the real one.
    for (std::string* text : {&r.Stdout, &r.Stderr}) {
      // Only the first occurrence of the home path after the $NKEYS_PATH row is replaced, so other
      // rows of the table keep the real directory.
      const size_t row = text->find("$NKEYS_PATH");
      if (row == std::string::npos) continue;
      const size_t at = text->find(home, row);
      if (at != std::string::npos) text->replace(at, home.size(), elsewhere.Path().string());
    }
    return r;
  });
  Loaded loaded = Load(runner);
  ASSERT_TRUE(loaded.store);
  // Env now points elsewhere, yet the root comes from the listed key paths and the creds match the
  // sample's full set.
  ASSERT_EQ(loaded.store->Env.KeysDir, elsewhere.Path().string());
  EXPECT_EQ(loaded.store->KeystoreRoot(), home);
  EXPECT_EQ(loaded.store->Creds, store().Creds);
}

// The keystore root is worked out as the listing comes in; a record that a
// later one with the same public key replaces does not count for it.
TEST_F(SampleStoreTest, AReplacedRecordDoesNotMoveTheKeystore) {
  FakeRunner runner([&](const ArgList& args) {
    Result r = temp().Runner().Run(args);
    if (args == ArgList{"env"}) return r;
    // The fake record goes in right after the opening bracket, so it is read first and the real
    // alice record later replaces it.
    const size_t open = r.Stdout.find('[');
    if (open != std::string::npos) {
      // Its key path is relative; if the replaced record counted, the root would be worked out
      // from it and the creds would not be found.
      r.Stdout.insert(open + 1, R"({"name": "alice", "pub": ")" + s().Alice.Key +
                                    R"(", "key_path": "relative/keys/U/AB/x.nk"},)");
    }
    return r;
  });
  Loaded loaded = Load(runner);
  ASSERT_TRUE(loaded.store);
  EXPECT_TRUE(loaded.store->Warnings.empty());
  // The replacement adds no key: the count and alice's key path are those of the plain load.
  EXPECT_EQ(loaded.store->Keys.size(), store().Keys.size());
  EXPECT_EQ(loaded.store->Keys.at(s().Alice.Key).KeyPath, store().Keys.at(s().Alice.Key).KeyPath);
  EXPECT_EQ(loaded.store->Creds, store().Creds);
  EXPECT_FALSE(loaded.store->Creds.empty());
}

TEST_F(SampleStoreTest, DecodesWhatTheSampleMade) {
  const Account* alpha = store().FindAccount("alpha");
  ASSERT_NE(alpha, nullptr);
  ASSERT_TRUE(alpha->Claims);
  EXPECT_TRUE(alpha->Claims->Revocations.contains(s().Revoked.Key));
  EXPECT_FALSE(alpha->Claims->Revocations.contains(s().Alice.Key));

  const User* expiring = alpha->FindUser("expiring");
  ASSERT_TRUE(expiring && expiring->Claims);
  const jwt::Common& c = expiring->Claims->Claims;
  // The expiring user was made to last ten days, 864000 seconds from issue, with two seconds of
  // slack for the time between the steps.
  EXPECT_NEAR(static_cast<double>(c.Expires - c.IssuedAt), 10 * 86400.0, 2.0);
  ASSERT_TRUE(alpha->FindUser("alice")->Claims);
  EXPECT_EQ(alpha->FindUser("alice")->Claims->Claims.Tags, std::vector<std::string>{"team:red"});

  const Account* beta = store().FindAccount("beta");
  ASSERT_TRUE(beta && beta->Claims);
  EXPECT_EQ(beta->Claims->Claims.Issuer, s().SigningKey.Key);
  ASSERT_TRUE(store().Op->Claims);
  EXPECT_EQ(store().Op->Claims->SystemAccount, s().System.Key);
}

// Without a key listing no key is known to be missing, and the creds files
// are still found in the keystore nsc names.
TEST_F(SampleStoreTest, FailedKeyListingLeavesOneWarningAndKeysUnknown) {
  // Env works, but the key listing fails as a run that prints an error.
  FakeRunner runner([&](const ArgList& args) {
    if (args == ArgList{"env"}) return temp().Runner().Run(args);
    return testing::Failed("Error: the keystore is on fire\n");
  });
  Loaded loaded = Load(runner);
  ASSERT_TRUE(loaded.store);
  EXPECT_FALSE(loaded.err);
  // The failure becomes one warning with its text trimmed of the trailing newline, and the load
  // itself has no error.
  EXPECT_EQ(loaded.store->Warnings,
            std::vector<std::string>{"list keys: Error: the keystore is on fire"});
  EXPECT_TRUE(loaded.store->Keys.empty());
  EXPECT_FALSE(loaded.store->KeysListed);
  // With no listing, whether alice's key is stored is unknown, so nullopt rather than false.
  EXPECT_EQ(loaded.store->KeyStored(s().Alice.Key), std::nullopt);
  EXPECT_EQ(loaded.store->Creds, store().Creds);
  EXPECT_FALSE(loaded.store->Creds.empty());
  // Without listed key paths no root can be worked out, so both the root and the creds directory
  // are empty strings.
  EXPECT_EQ(loaded.store->KeystoreRoot(), "");
  EXPECT_EQ(loaded.store->CredsDir(), "");
  ASSERT_TRUE(loaded.store->Op);
  EXPECT_EQ(loaded.store->Op->UserCount(), 6u);
  // Load runs exactly env and then the listing once; a failed listing is not retried.
  EXPECT_EQ(runner.Calls(), (std::vector<ArgList>{{"env"}, {"list", "keys", "-A", "-J"}}));
}

TEST_F(SampleStoreTest, UnreadableKeyListingKeepsTheRecordsReadBeforeTheProblem) {
  const std::string listed = temp().Runner().Run({"list", "keys", "-A", "-J"}).Stdout;
  // The first "}," ends the first record; cutting two characters later keeps that record and its
  // comma, so the array never closes.
  const size_t second = listed.find("},");
  ASSERT_NE(second, std::string::npos);
  const std::string cut = listed.substr(0, second + 2);  // one whole record, then nothing
  FakeRunner runner([&](const ArgList& args) {
    if (args == ArgList{"env"}) return temp().Runner().Run(args);
    return Printed(cut);
  });
  Loaded loaded = Load(runner);
  ASSERT_TRUE(loaded.store);
  EXPECT_FALSE(loaded.err);
  ASSERT_EQ(loaded.store->Warnings.size(), 1u);
  // rfind with position 0 only matches at the start, so this checks that the warning begins with
  // "list keys: ".
  EXPECT_EQ(loaded.store->Warnings[0].rfind("list keys: ", 0), 0u) << loaded.store->Warnings[0];
  // The one record read before the cut is kept.
  EXPECT_EQ(loaded.store->Keys.size(), 1u);
}

// Hand-made stores: a directory tree written by the test, nsc's answers faked.
class HandMadeStoreTest : public SampleStoreTest {
 protected:
  // Copies a real, signed token from the sample store so hand-made trees hold tokens that decode
  // and verify.
  std::string token(const fs::path& relative) const { return readAll(temp().Dir() / relative); }

  // A runner whose env names dir_ (or another store directory) and whose key
  // listing prints an empty array.
  FakeRunner runner(const std::string& op, std::string storeDir = "") const {
    if (storeDir.empty()) storeDir = dir_.string();
    return FakeRunner([=](const ArgList& args) {
      if (args == ArgList{"env"}) return Printed(EnvTable(storeDir, op));
      return Printed("[]\n");
    });
  }

  // hand_ is declared before dir_, so the scratch store exists when dir_ is taken from it.
  testing::TempStore hand_;
  const fs::path dir_ = hand_.Dir();
};

TEST_F(HandMadeStoreTest, MissingStoreDirectoryIsAnEmptyStore) {
  // A store directory that does not exist loads as an empty store with no error and no operator.
  Loaded loaded = Load(runner("", (dir_ / "nowhere").string()));
  ASSERT_TRUE(loaded.store);
  EXPECT_FALSE(loaded.err);
  EXPECT_TRUE(loaded.store->Operators.empty());
  EXPECT_FALSE(loaded.store->Op);
  EXPECT_EQ(loaded.store->Env.StoreDir, (dir_ / "nowhere").string());
}

TEST_F(HandMadeStoreTest, OperatorsAreDirectoriesWithTheirJWTOrANscMark) {
  writeFile(dir_ / "zed" / "zed.jwt", token("acme/acme.jwt"));
  writeFile(dir_ / "marked" / ".nsc", "");
  writeFile(dir_ / "junk" / "other.jwt", "");  // a JWT not named after the directory
  fs::create_directories(dir_ / "empty");
  writeFile(dir_ / "file", "");
  Loaded loaded = Load(runner(""));
  ASSERT_TRUE(loaded.store);
  // Only marked (a .nsc mark) and zed (its own JWT) count: junk's JWT is named after another name,
  // empty has neither, and file is not a directory.
  EXPECT_EQ(loaded.store->Operators, (std::vector<std::string>{"marked", "zed"}));
  ASSERT_TRUE(loaded.err);
  // With operators present but none current, the error counts and names them.
  EXPECT_EQ(loaded.err->Message(),
            "no current operator (2 in the store: marked, zed); use `nsc select operator`");
  EXPECT_FALSE(loaded.store->Op);
}

TEST_F(HandMadeStoreTest, UnreadableOperatorJWTGivesAStoreWithoutOperator) {
  writeFile(dir_ / "acme" / ".nsc", "");
  // A .nsc mark makes acme an operator, but its missing JWT is the load's error and no Op is kept.
  Loaded loaded = Load(runner("acme"));
  ASSERT_TRUE(loaded.store);
  ASSERT_TRUE(loaded.err);
  EXPECT_EQ(loaded.err->Message(), "operator acme: open " + (dir_ / "acme" / "acme.jwt").string() +
                                       ": no such file or directory");
  EXPECT_FALSE(loaded.store->Op);
  EXPECT_EQ(loaded.store->Operators, std::vector<std::string>{"acme"});
}

// LoadOperator is called directly: the operator verifies, while the accounts path that is a plain
// file gives no accounts and an error.
TEST_F(HandMadeStoreTest, UnlistableAccountsDirectoryKeepsTheOperator) {
  writeFile(dir_ / "acme" / "acme.jwt", token("acme/acme.jwt"));
  writeFile(dir_ / "acme" / "accounts", "not a directory");
  LoadedOperator op = LoadOperator(dir_.string(), "acme");
  ASSERT_TRUE(op.op);
  EXPECT_TRUE(op.op->Verified);
  EXPECT_TRUE(op.op->Accounts.empty());
  ASSERT_TRUE(op.err);
  EXPECT_EQ(op.err->Message(),
            "open " + (dir_ / "acme" / "accounts").string() + ": not a directory");
}

// A missing directory lists no operators without an error, but a path that is a file is an error.
TEST_F(HandMadeStoreTest, ListOperatorsOfMissingDirectoryIsEmpty) {
  auto names = ListOperators((dir_ / "nowhere").string());
  ASSERT_TRUE(names) << names.error().Message();
  EXPECT_TRUE(names->empty());
  writeFile(dir_ / "file", "");
  auto notDir = ListOperators((dir_ / "file").string());
  ASSERT_FALSE(notDir);
  EXPECT_EQ(notDir.error().Message(), "open " + (dir_ / "file").string() + ": not a directory");
}

TEST_F(HandMadeStoreTest, SkipsStrayAccountDirectoriesAndKeepsBrokenAccounts) {
  const fs::path accounts = dir_ / "acme" / "accounts";
  writeFile(dir_ / "acme" / "acme.jwt", token("acme/acme.jwt"));
  // zulu holds alpha's token under another directory name and still loads as an account.
  writeFile(accounts / "zulu" / "zulu.jwt", token("acme/accounts/alpha/alpha.jwt"));
  writeFile(accounts / "stray" / "notes.txt", "");             // no JWT: not an account
  fs::create_directories(accounts / "broken" / "broken.jwt");  // unreadable JWT
  writeFile(accounts / "broken" / "users" / "u.jwt", token("acme/accounts/alpha/users/alice.jwt"));
  writeFile(accounts / "mike" / "mike.jwt", "  " + token("acme/accounts/beta/beta.jwt") + "\n");
  writeFile(accounts / "loose.jwt", token("acme/accounts/beta/beta.jwt"));  // a file, not a dir
  Loaded loaded = Load(runner("acme"));
  ASSERT_TRUE(loaded.store && loaded.store->Op);
  EXPECT_FALSE(loaded.err);
  const Operator& op = *loaded.store->Op;
  // stray (no JWT) and loose.jwt (a file in accounts) are left out; the rest come in byte order.
  EXPECT_EQ(namesOf(op.Accounts), (std::vector<std::string>{"broken", "mike", "zulu"}));

  const Account* broken = loaded.store->FindAccount("broken");
  ASSERT_TRUE(broken && broken->Err);
  EXPECT_EQ(broken->Err->Message(),
            "read " + (accounts / "broken" / "broken.jwt").string() + ": is a directory");
  EXPECT_FALSE(broken->Claims);
  EXPECT_TRUE(broken->Users.empty());

  const Account* mike = loaded.store->FindAccount("mike");
  ASSERT_TRUE(mike && mike->Claims);
  EXPECT_TRUE(mike->Verified);  // surrounding white space is trimmed off the token
  EXPECT_EQ(mike->Token, token("acme/accounts/beta/beta.jwt"));
  EXPECT_TRUE(mike->Users.empty());  // no users directory
}

TEST_F(HandMadeStoreTest, KeepsEveryBrokenUserWithWhatCouldBeRead) {
  const fs::path users = dir_ / "acme" / "accounts" / "alpha" / "users";
  writeFile(dir_ / "acme" / "acme.jwt", token("acme/acme.jwt"));
  writeFile(users.parent_path() / "alpha.jwt", token("acme/accounts/alpha/alpha.jwt"));
  const std::string alice = token("acme/accounts/alpha/users/alice.jwt");
  const std::string bob = token("acme/accounts/beta/users/bob.jwt");
  // Alice's header and payload get bob's signature: everything before the last dot is alice's,
  // everything from it on is bob's, so the claims decode but the signature fails.
  const std::string badSig = alice.substr(0, alice.rfind('.')) + bob.substr(bob.rfind('.'));
  const std::string accountToken = token("acme/accounts/alpha/alpha.jwt");
  writeFile(users / "good.jwt", alice);
  writeFile(users / "badsig.jwt", badSig);
  writeFile(users / "wrongtype.jwt", accountToken);
  writeFile(users / "dot.jwt", ".");
  // The length 12 keeps the trailing NUL byte; the text has no dot, so it is one part.
  writeFile(users / "garbage.jwt", std::string("\x01\xff\xfe garbage\x00", 12));
  writeFile(users / "empty.jwt", "");
  // Only .jwt files are users, only regular files count, and a subdirectory is not searched, so
  // notes.txt, sub.jwt and sub/hidden.jwt are absent.
  writeFile(users / "notes.txt", alice);      // not a JWT file name
  fs::create_directories(users / "sub.jwt");  // a directory, even if named like one
  writeFile(users / "sub" / "hidden.jwt", alice);

  Loaded loaded = Load(runner("acme"));
  ASSERT_TRUE(loaded.store && loaded.store->Op);
  const Account* alpha = loaded.store->FindAccount("alpha");
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(namesOf(alpha->Users),
            (std::vector<std::string>{"badsig", "dot", "empty", "garbage", "good", "wrongtype"}));
  struct Case {
    const char* name;
    bool claims;
    bool verified;
    std::optional<std::string> err;  // none: no error expected
  } cases[] = {
      {"good", true, true, std::nullopt},
      {"badsig", true, false, jwt::DecodeUser(badSig).error().Message()},
      {"wrongtype", true, false, jwt::DecodeUser(accountToken).error().Message()},
      {"dot", false, false, "not a JWT (2 parts)"},
      {"garbage", false, false, "not a JWT (1 parts)"},
      {"empty", false, false, "not a JWT (1 parts)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const User* u = alpha->FindUser(c.name);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->Claims.has_value(), c.claims);
    EXPECT_EQ(u->Verified, c.verified);
    EXPECT_EQ(u->Err.has_value(), c.err.has_value());
    if (u->Err && c.err) {
      EXPECT_EQ(u->Err->Message(), *c.err);
    }
    EXPECT_EQ(u->Acct, alpha);
  }
  // The bad signature still shows who the token was made for.
  EXPECT_EQ(alpha->FindUser("badsig")->Claims->Claims.Name, "alice");
  // good and badsig hold the same subject; NameOf gives badsig, the user that comes first in the
  // sorted list, and uses the file name rather than the "alice" in the claims.
  EXPECT_EQ(loaded.store->NameOf(alpha->FindUser("badsig")->Claims->Claims.Subject), "badsig");
}

// A FIFO blocks an open and a device never ends: neither may stall the load
// or fill the memory; each stays on its entity as the error.
TEST_F(HandMadeStoreTest, FilesThatAreNotRegularOrTooLargeAreTheirEntitysError) {
  const fs::path alpha = dir_ / "acme" / "accounts" / "alpha";
  const fs::path beta = dir_ / "acme" / "accounts" / "beta";
  writeFile(dir_ / "acme" / "acme.jwt", token("acme/acme.jwt"));
  writeFile(alpha / "alpha.jwt", token("acme/accounts/alpha/alpha.jwt"));
  writeFile(alpha / "users" / "good.jwt", token("acme/accounts/alpha/users/alice.jwt"));
  // A FIFO would block a plain open until a writer appeared.
  ASSERT_EQ(mkfifo((alpha / "users" / "fifo.jwt").c_str(), 0600), 0);
  // Symlinks to devices reach files that are not regular; /dev/zero would never end if read.
  fs::create_symlink("/dev/zero", alpha / "users" / "zero.jwt");
  fs::create_symlink("/dev/null", alpha / "users" / "null.jwt");
  // One byte over the limit, so the size check rather than the open refuses it.
  writeFile(alpha / "users" / "huge.jwt", std::string(kMaxFileSize + 1, 'a'));
  fs::create_directories(beta);
  ASSERT_EQ(mkfifo((beta / "beta.jwt").c_str(), 0600), 0);

  Loaded loaded = Load(runner("acme"));
  ASSERT_TRUE(loaded.store && loaded.store->Op);
  EXPECT_FALSE(loaded.err);
  const Account* a = loaded.store->FindAccount("alpha");
  ASSERT_NE(a, nullptr);
  // All five stay as users, each carrying its error, in byte order of their names.
  EXPECT_EQ(namesOf(a->Users), (std::vector<std::string>{"fifo", "good", "huge", "null", "zero"}));
  const std::string notRegular = ": not a regular file";
  struct Case {
    const char* name;
    std::string err;
  } cases[] = {
      {"fifo", "open " + (alpha / "users" / "fifo.jwt").string() + notRegular},
      {"zero", "open " + (alpha / "users" / "zero.jwt").string() + notRegular},
      {"null", "open " + (alpha / "users" / "null.jwt").string() + notRegular},
      {"huge", "read " + (alpha / "users" / "huge.jwt").string() + ": file too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const User* u = a->FindUser(c.name);
    ASSERT_NE(u, nullptr);
    ASSERT_TRUE(u->Err);
    EXPECT_EQ(u->Err->Message(), c.err);
    EXPECT_FALSE(u->Claims);
  }
  EXPECT_TRUE(a->FindUser("good")->Verified);

  const Account* b = loaded.store->FindAccount("beta");
  ASSERT_TRUE(b && b->Err);
  // An account's JWT that is a FIFO is that account's error and does not stop the load.
  EXPECT_EQ(b->Err->Message(), "open " + (beta / "beta.jwt").string() + notRegular);
}

// The operator stays, refused as an account whose JWT is a FIFO is, and
// every nsc run is refused: each reads the operator's JWT first.
TEST_F(HandMadeStoreTest, OperatorJWTThatIsAFIFOIsTheLoadsErrorAndStaysRefused) {
  const fs::path fifo = dir_ / "acme" / "acme.jwt";
  // An accounts subdirectory exists so the test shows that none is read once the operator's JWT is
  // refused.
  fs::create_directories(dir_ / "acme" / "accounts" / "A");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Loaded loaded = Load(runner("acme"));
  ASSERT_TRUE(loaded.store);
  ASSERT_TRUE(loaded.err);
  EXPECT_EQ(loaded.err->Message(), "operator acme: open " + fifo.string() + ": not a regular file");
  const Operator* op = loaded.store->Op.get();
  ASSERT_TRUE(op);
  EXPECT_EQ(op->Name, "acme");
  EXPECT_EQ(op->Path, fifo.string());
  ASSERT_TRUE(op->Err);
  EXPECT_EQ(op->Err->Message(), "open " + fifo.string() + ": not a regular file");
  EXPECT_FALSE(op->Claims);
  EXPECT_FALSE(op->Verified);
  EXPECT_TRUE(op->Accounts.empty());
  // The refused FIFO is kept in Blocking, with its path and the operator kind.
  ASSERT_EQ(loaded.store->Blocking.size(), 1u);
  EXPECT_EQ(loaded.store->Blocking[0].Path, fifo.string());
  EXPECT_EQ(loaded.store->Blocking[0].Of, KindOperator);
}

TEST_F(HandMadeStoreTest, LaterKeyRecordReplacesAnEarlierOneWithTheSamePublicKey) {
  writeFile(dir_ / "acme" / "acme.jwt", token("acme/acme.jwt"));
  const std::string pub = s().Operator.Key;
  FakeRunner fake([&](const ArgList& args) {
    if (args == ArgList{"env"}) return Printed(EnvTable(dir_.string(), "acme"));
    // Two records share one public key; the second, which carries the key path, replaces the
    // first.
    return Printed(R"([{"name": "first", "pub": ")" + pub + R"("}, {"name": "second", "pub": ")" +
                   pub + R"(", "key_path": "/ks/keys/O/AB/x.nk"}])");
  });
  Loaded loaded = Load(fake);
  ASSERT_TRUE(loaded.store);
  EXPECT_TRUE(loaded.store->Warnings.empty());
  ASSERT_EQ(loaded.store->Keys.size(), 1u);
  EXPECT_EQ(loaded.store->Keys.at(pub).Name, "second");
  // The root is the part of the key path before keys/, so /ks, and the creds directory is
  // creds/<operator> under it.
  EXPECT_EQ(loaded.store->KeystoreRoot(), "/ks");
  EXPECT_EQ(loaded.store->CredsDir(), "/ks/creds/acme");
}

// When the token has no decodable payload, the error kept is the payload's own error.
TEST(DecodeTest, KeepsThePayloadErrorWhenThereIsNoPayload) {
  struct Case {
    const char* name;
    std::string token;
  } cases[] = {
      {"bad base64", "eyJ0eXAiOiJKV1QifQ.***.c2ln"},
      {"four parts", "a.b.c.d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases fail before any claims exist, so nothing is decoded and nothing verified.
    auto d = DecodeAccount(c.token);
    EXPECT_FALSE(d.claims);
    EXPECT_FALSE(d.verified);
    ASSERT_TRUE(d.err);
    EXPECT_EQ(d.err->Message(), jwt::Payload(c.token).error().Message());
  }
}

TEST(DecodeTest, PayloadThatIsNotClaimsGivesTheDecodersError) {
  // The header is valid JSON but the payload is not claims, so the error is the one the strict
  // operator decoder gives.
  const std::string token = "eyJ0eXAiOiJKV1QifQ.bm90IGpzb24.c2ln";  // payload "not json"
  auto d = DecodeOperator(token);
  EXPECT_FALSE(d.claims);
  EXPECT_FALSE(d.verified);
  ASSERT_TRUE(d.err);
  EXPECT_EQ(d.err->Message(), jwt::DecodeOperator(token).error().Message());
}

// Tokens signed here with fresh keys, for the checks nsc never gets wrong.
TEST(DecodeTest, KeepsClaimsOfTokensThatFailTheirChecks) {
  // Fresh key pairs: account signs, other is a second account key whose signature must not verify,
  // and userKey is only a subject.
  const jwt::KeyPair account = jwt::GenerateKeyPair(jwt::KeyRole::Account);
  const jwt::KeyPair other = jwt::GenerateKeyPair(jwt::KeyRole::Account);
  const std::string userKey = jwt::GenerateKeyPair(jwt::KeyRole::User).PublicKey();
  // Builds user-shaped claims issued by account; only the nats type is varied, so a case can put
  // account claims in a user file.
  auto payload = [&](const std::string& type) {
    return R"({"jti":"J","iat":1797229988,"iss":")" + account.PublicKey() +
           R"(","name":"u","sub":")" + userKey + R"(","nats":{"type":")" + type +
           R"(","version":2}})";
  };
  const std::string good = jwt::Sign(account, payload("user"));
  struct Case {
    const char* name;
    std::string token;
    bool claims, verified;
  } cases[] = {
      {"valid", good, true, true},
      {"signed by another key", jwt::Sign(other, payload("user")), true, false},
      {"wrong algorithm in the header",
       jwt::SignWithHeader(account, R"({"typ":"JWT","alg":"HS256"})", payload("user")), true,
       false},
      {"account claims in a user file", jwt::Sign(account, payload("account")), true, false},
      {"payload that is not an object", jwt::Sign(account, "[1,2]"), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = DecodeUser(c.token);
    EXPECT_EQ(d.claims.has_value(), c.claims);
    EXPECT_EQ(d.verified, c.verified);
    auto checked = jwt::DecodeUser(c.token);
    // An error is present exactly when the strict decoder rejects the token, and then both
    // messages match.
    EXPECT_EQ(d.err.has_value(), !checked.has_value());
    if (d.err && !checked) {
      EXPECT_EQ(d.err->Message(), checked.error().Message());
    }
    // Claims kept from a failed check still carry the user key as subject.
    if (d.claims) {
      EXPECT_EQ(d.claims->Claims.Subject, userKey);
    }
  }
}

// nsc takes a bar in an operator's or account's name and shows it as it is
// in its env table; the store loads under those names.
TEST(LiveStoreTest, LoadsAnOperatorAndAccountsWhoseNamesHoldBars) {
  testing::TempStore temp;
  // The names hold bars, including leading, inner and trailing spaces around them, and must
  // survive the env table unchanged.
  temp.Nsc({"add", "operator", "-n", "o|p"});
  temp.Nsc({"add", "account", "-n", "a|b"});
  temp.Nsc({"add", "account", "-n", "x | y |"});
  temp.Nsc({"add", "user", "-a", "a|b", "-n", "u|1"});
  const Loaded loaded = Load(temp.Runner());
  ASSERT_TRUE(loaded.store);
  ASSERT_FALSE(loaded.err) << loaded.err->Message();
  const Store& s = *loaded.store;
  EXPECT_EQ(s.Env.Operator, "o|p");
  // The last account added is the current one, and its name comes through with its trailing bar.
  EXPECT_EQ(s.Env.Account, "x | y |");
  EXPECT_EQ(s.Operators, std::vector<std::string>{"o|p"});
  ASSERT_TRUE(s.Op);
  EXPECT_TRUE(s.Op->Verified);
  EXPECT_EQ(namesOf(s.Op->Accounts), (std::vector<std::string>{"a|b", "x | y |"}));
  const Account* ab = s.FindAccount("a|b");
  ASSERT_NE(ab, nullptr);
  EXPECT_TRUE(ab->Verified);
  EXPECT_EQ(namesOf(ab->Users), std::vector<std::string>{"u|1"});
}

TEST(StoreTextTest, KindString) {
  EXPECT_EQ(KindString(KindOperator), "operator");
  EXPECT_EQ(KindString(KindAccount), "account");
  EXPECT_EQ(KindString(KindUser), "user");
  // Any kind outside the three known ones, above or below, gives "?".
  EXPECT_EQ(KindString(3), "?");
  EXPECT_EQ(KindString(-1), "?");
}

TEST(StoreTextTest, JsonOfPicksTheStreamThatHoldsJSON) {
  struct Case {
    const char* name;
    std::string out, err, want;
  } cases[] = {
      {"array on stdout", "[]", "noise", "[]"},
      {"object on stdout", "x {", "", "x {"},
      {"nothing on stdout", "", "[{}]", "[{}]"},
      {"text on stdout", "no keys", "[1]", "[1]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r;
    r.Stdout = c.out;
    r.Stderr = c.err;
    EXPECT_EQ(jsonOf(r), c.want);
  }
}

// The other operators' JWTs tell only the checks of a plan who else uses a
// key: the interface's load reads them, a dump's does not, and both load
// the same current operator.
TEST(LoadForTest, ADumpLeavesTheOtherOperatorsUnread) {
  // Two operators: other is made first and acme last, so acme is current for both loads.
  testing::TempStore temp;
  temp.Nsc({"add", "operator", "-n", "other"});
  temp.Nsc({"add", "account", "-n", "B"});
  temp.Nsc({"add", "operator", "-n", "acme"});
  temp.Nsc({"add", "account", "-n", "A"});
  // The default load reads the other operators; the dump load is asked for with LoadFor::Dump.
  const Loaded forUse = Load(temp.Runner());
  const Loaded forDump = Load(temp.Runner(), LoadFor::Dump);
  for (const Loaded* loaded : {&forUse, &forDump}) {
    ASSERT_TRUE(loaded->store && loaded->store->Op) << (loaded->err ? loaded->err->Message() : "");
    EXPECT_FALSE(loaded->err);
    EXPECT_EQ(loaded->store->Op->Name, "acme");
    EXPECT_EQ(namesOf(loaded->store->Op->Accounts), std::vector<std::string>{"A"});
    EXPECT_TRUE(loaded->store->KeysListed);
  }
  // Only the default load knows the other operator and which keys it uses.
  ASSERT_EQ(forUse.store->OtherStamps.size(), 1u);
  EXPECT_EQ(forUse.store->OtherStamps[0].Name, "other");
  EXPECT_FALSE(forUse.store->OtherKeyUses.empty());
  EXPECT_TRUE(forDump.store->OtherStamps.empty());
  EXPECT_TRUE(forDump.store->OtherKeyUses.empty());
}

}  // namespace
}  // namespace corvane::nsc
