// The key and JWT file plans run through the real nsc: exported key files,
// keys back in the keystore, generated nkeys, JWTs written and read back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "nsc/edits/exported_keys.h"
#include "nsc/edits/jwt_files.h"
#include "nsc/edits/keys.h"
#include "plan_store_fixture.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Returns the entry names in dir. The error-code overload makes a missing directory give an empty
// set instead of throwing, which matters right after remove_all.
std::set<std::string> filesIn(const fs::path& dir) {
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) out.insert(entry.path().filename());
  return out;
}

// Reads the whole file as text; a missing file gives an empty string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Adds an export directory and a spec builder on top of the plan store fixture. scratch is a
// second temporary store, used here only for its directory.
class KeyPlanStoreTest : public PlanStoreTest {
 protected:
  // Outside the nsc home: nsc takes key files there for an old keystore.
  fs::path Out() const { return scratch.Dir() / "out"; }

  // Sets the four kind flags and fills CurveKeys from a fresh load, because ExportKeys picks curve
  // keys from that list.
  KeyExportSpec Kinds(bool op, bool accts, bool users, bool curves) {
    KeyExportSpec s;
    s.Dir = Out().string();
    s.Operator = op;
    s.Accounts = accts;
    s.Users = users;
    s.Curves = curves;
    if (auto loaded = Reload()) {
      for (const auto& [pub, key] : loaded->Keys) {
        if (key.Curve) s.CurveKeys.push_back(key);
      }
    }
    return s;
  }

  testing::TempStore scratch;
};

TEST_F(KeyPlanStoreTest, ExportsOnlyCurveKeys) {
  // Gives alpha a curve key through its auth callout, so the store holds exactly one curve key.
  store.Nsc({"edit", "authcallout", "-a", "alpha", "--auth-user", sample.Alice.Key, "--curve",
             "generate"});
  KeyExportSpec spec = Kinds(false, false, false, true);
  ASSERT_EQ(spec.CurveKeys.size(), 1u);
  Run(ExportKeys(spec));
  // The only file written is that curve key's .nk file.
  EXPECT_THAT(filesIn(Out()), ElementsAre(spec.CurveKeys[0].Pub + ".nk"));
}

TEST_F(KeyPlanStoreTest, ExportsChosenKindsAndMovesKeysBack) {
  KeyExportSpec spec = Kinds(false, false, true, false);
  spec.Account = "beta";
  // Remove makes nsc take each exported key out of the keystore.
  spec.Remove = true;
  Run(ExportKeys(spec));
  EXPECT_THAT(filesIn(Out()), ElementsAre(sample.Bob.Key + ".nk"));
  const std::string keyFile = testing::KeyFilePath(store, sample.Bob.Key);
  EXPECT_FALSE(fs::exists(keyFile));

  // Importing the export directory puts Bob's key file back in the keystore.
  Run(ImportKeys(Out().string(), false));
  EXPECT_TRUE(fs::exists(keyFile));
}

TEST_F(KeyPlanStoreTest, ExportsEveryKindWithJWTs) {
  KeyExportSpec spec = Kinds(true, true, true, true);
  spec.Account = "beta";
  spec.IncludeJWTs = true;
  Run(ExportKeys(spec));
  std::set<std::string> files = filesIn(Out());
  // With every kind chosen and the account limited to beta, the operator, beta and bob each get
  // both a .nk and a .jwt file.
  for (const std::string& key : {sample.Operator.Key, sample.Beta.Key, sample.Bob.Key}) {
    EXPECT_EQ(files.count(key + ".nk"), 1u) << key;
    EXPECT_EQ(files.count(key + ".jwt"), 1u) << key;
  }
  // Alice belongs to alpha, so the limit to beta keeps her key out.
  EXPECT_EQ(files.count(sample.Alice.Key + ".nk"), 0u);
}

// The keys worked out from the store for a choice are the .nk files nsc
// leaves in the directory, and with removal the keys gone from the
// keystore: limited to one user, nsc still writes the operator's keys and
// the account's (its signing and curve keys too); keys no one references
// come from the keystore's files.
TEST_F(KeyPlanStoreTest, CountsTheKeysNscWrites) {
  // A signing key plus a curve key give alpha more than one account key to count.
  store.Nsc({"edit", "account", "-n", "alpha", "--sk", "generate"});
  store.Nsc({"edit", "authcallout", "-a", "alpha", "--auth-user", sample.Alice.Key, "--curve",
             "generate"});
  store.Nsc({"generate", "nkey", "--account", "--store"});  // referenced by nothing
  struct Case {
    std::string name;
    std::function<void(KeyExportSpec&)> set;
    std::string count;
  };
  const Case cases[] = {
      {"one user, every kind, removed",
       [](KeyExportSpec& s) {
         s.Account = "alpha";
         s.User = "alice";
         s.Remove = true;
       },
       "2 operator keys, 2 account keys, 1 user key and 1 curve key"},
      {"users of one account",
       [](KeyExportSpec& s) {
         s.Operator = s.Accounts = s.Curves = false;
         s.Account = "alpha";
       },
       // keyless has no key to write.
       "3 user keys"},
      {"account keys of one account",
       [](KeyExportSpec& s) {
         s.Operator = s.Users = s.Curves = false;
         s.Account = "alpha";
       },
       "2 account keys and 1 curve key"},
      {"account keys, filtered",
       [&](KeyExportSpec& s) {
         s.Operator = s.Users = s.Curves = false;
         s.Filter = sample.Beta.Key.substr(1, 8);
       },
       "1 account key"},
      {"curve keys alone", [](KeyExportSpec& s) { s.Operator = s.Accounts = s.Users = false; },
       "1 curve key"},
      {"not referenced",
       [](KeyExportSpec& s) {
         s.NotReferenced = true;
         s.Remove = true;
       },
       "1 account key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty export directory, so every .nk file found belongs to that
    // case alone.
    fs::remove_all(Out());
    KeyExportSpec spec = Kinds(true, true, true, true);
    c.set(spec);
    const std::unique_ptr<Store> loaded = Reload();
    ASSERT_TRUE(loaded);
    const std::string root = loaded->KeystoreRoot();
    const Plan plan = ExportKeys(spec);
    // The preview is worked out from the loaded store before the plan runs.
    const std::optional<std::set<std::string>> keys = ExportedKeys(*loaded, root, plan);
    ASSERT_TRUE(keys.has_value());
    EXPECT_EQ(KeyCount(*keys), c.count);
    Run(plan);
    std::set<std::string> written;
    for (const std::string& file : filesIn(Out())) {
      // Strips the three-character .nk suffix to leave the key itself.
      if (file.ends_with(".nk")) written.insert(file.substr(0, file.size() - 3));
    }
    EXPECT_EQ(written, *keys);
    for (const std::string& key : *keys) {
      // With removal, every exported key's file is gone from the keystore; without it, every one
      // stays.
      EXPECT_EQ(fs::exists(testing::KeyFilePath(store, key)), !spec.Remove) << key;
    }
    // Removed keys are imported back so that the next case sees the full keystore.
    if (spec.Remove) Run(ImportKeys(Out().string(), false));
  }
}

// The preview counts from the key listing of the load and reads no key
// file; a key the listing cannot tell of leaves the count unknown.
TEST_F(KeyPlanStoreTest, CountsFromTheKeyListingOfTheLoad) {
  // Only bob's user key is chosen, through account beta.
  KeyExportSpec spec = Kinds(false, false, true, false);
  spec.Account = "beta";
  const Plan plan = ExportKeys(spec);
  std::unique_ptr<Store> loaded = Reload();
  ASSERT_TRUE(loaded);
  const std::string root = loaded->KeystoreRoot();
  // Moves bob's key file out of the keystore after the load. A result that still names bob must
  // therefore come from the listing, not from the files.
  fs::rename(testing::KeyFilePath(store, sample.Bob.Key), scratch.Dir() / "bob.nk");
  std::optional<std::set<std::string>> keys = ExportedKeys(*loaded, root, plan);
  EXPECT_EQ(keys, std::set<std::string>{sample.Bob.Key});

  // With the key gone from the listing and the listing marked incomplete, the preview gives no set
  // at all.
  loaded->Keys.erase(sample.Bob.Key);
  loaded->KeysListed = false;
  EXPECT_EQ(ExportedKeys(*loaded, root, plan), std::nullopt);
}

TEST_F(KeyPlanStoreTest, GeneratesNkeys) {
  // Stored generation prints the public key. The 56 characters from the first 'A' name a file that
  // now exists in the keystore.
  std::vector<Result> stored = Run(GenerateNkey("account", true));
  ASSERT_EQ(stored.size(), 1u);
  const std::string output = stored[0].Output();
  const size_t at = output.find('A');
  ASSERT_NE(at, std::string::npos) << output;
  EXPECT_TRUE(fs::exists(testing::KeyFilePath(store, output.substr(at, 56)))) << output;

  // Without --store, the key is only printed.
  std::vector<Result> printed = Run(GenerateNkey("curve", false));
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_THAT(printed[0].Output(), HasSubstr("SX"));
}

TEST_F(KeyPlanStoreTest, WritesJWTsAndReadsThemBack) {
  const fs::path op = store.Dir() / "op.jwt", alpha = store.Dir() / "alpha.jwt",
                 bob = store.Dir() / "bob.jwt";
  // The account name is empty for the operator and account exports; only the user export needs it.
  Run(ExportJWT(KindOperator, "", "acme", op.string()));
  Run(ExportJWT(KindAccount, "", "alpha", alpha.string()));
  Run(ExportJWT(KindUser, "beta", "bob", bob.string()));
  {
    auto s = Reload();
    ASSERT_TRUE(s);
    EXPECT_THAT(readFile(op), HasSubstr(s->Op->Token));
    EXPECT_THAT(readFile(alpha), HasSubstr(s->FindAccount("alpha")->Token));
    EXPECT_THAT(readFile(bob), HasSubstr(s->FindAccount("beta")->FindUser("bob")->Token));
  }

  // Changes made after the export, which the overwriting imports below must undo.
  store.Nsc({"edit", "account", "-n", "alpha", "--description", "changed"});
  store.Nsc({"edit", "user", "-a", "beta", "-n", "bob", "--tag", "changed"});
  Run(ImportAccount(alpha.string(), true, false, false));
  Run(ImportUser(bob.string(), true, false));
  auto s = Reload();
  ASSERT_TRUE(s);
  // The exported account JWT had no description, so after the import the description is empty
  // again.
  EXPECT_EQ(Claims(*s, "alpha").Description, "");
  const User* user = s->FindAccount("beta")->FindUser("bob");
  ASSERT_TRUE(user && user->Claims);
  EXPECT_TRUE(user->Claims->Claims.Tags.empty());
}

TEST_F(KeyPlanStoreTest, ImportsIntoAnotherStore) {
  const fs::path beta = store.Dir() / "beta.jwt", bob = store.Dir() / "bob.jwt";
  Run(ExportJWT(KindAccount, "", "beta", beta.string()));
  Run(ExportJWT(KindUser, "beta", "bob", bob.string()));

  // A second store with its own operator, into which beta and bob are imported.
  testing::TempStore other;
  other.Nsc({"add", "operator", "--name", "other"});
  // The account import sets force only; the user import sets neither option.
  for (const Plan& plan :
       {ImportAccount(beta.string(), false, true, false), ImportUser(bob.string(), false, false)}) {
    for (const Result& r : plan.Execute(other.Runner())) {
      EXPECT_TRUE(r.OK()) << r.Stdout << r.Stderr;
    }
  }
  Loaded loaded = Load(other.Runner());
  ASSERT_TRUE(loaded.store);
  const Account* a = loaded.store->FindAccount("beta");
  ASSERT_TRUE(a);
  ASSERT_TRUE(a->FindUser("bob"));
  // The imported user keeps the same subject key it had in the first store.
  EXPECT_EQ(a->FindUser("bob")->Claims->Claims.Subject, sample.Bob.Key);
}

}  // namespace
}  // namespace corvane::nsc
