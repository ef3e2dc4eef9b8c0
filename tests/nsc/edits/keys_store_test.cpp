// The key and JWT file plans run through the real nsc: exported key files,
// keys back in the keystore, generated nkeys, JWTs written and read back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "nsc/edits/jwt_files.h"
#include "nsc/edits/keys.h"
#include "plan_store_fixture.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::set<std::string> filesIn(const fs::path& dir) {
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) out.insert(entry.path().filename());
  return out;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class KeyPlanStoreTest : public PlanStoreTest {
 protected:
  // Outside the nsc home: nsc takes key files there for an old keystore.
  fs::path Out() const { return scratch.Dir() / "out"; }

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
  store.Nsc({"edit", "authcallout", "-a", "alpha", "--auth-user", sample.Alice.Key, "--curve",
             "generate"});
  KeyExportSpec spec = Kinds(false, false, false, true);
  ASSERT_EQ(spec.CurveKeys.size(), 1u);
  Run(ExportKeys(spec));
  EXPECT_THAT(filesIn(Out()), ElementsAre(spec.CurveKeys[0].Pub + ".nk"));
}

TEST_F(KeyPlanStoreTest, ExportsChosenKindsAndMovesKeysBack) {
  KeyExportSpec spec = Kinds(false, false, true, false);
  spec.Account = "beta";
  spec.Remove = true;
  Run(ExportKeys(spec));
  EXPECT_THAT(filesIn(Out()), ElementsAre(sample.Bob.Key + ".nk"));
  const std::string keyFile = testing::KeyFilePath(store, sample.Bob.Key);
  EXPECT_FALSE(fs::exists(keyFile));

  Run(ImportKeys(Out().string(), false));
  EXPECT_TRUE(fs::exists(keyFile));
}

TEST_F(KeyPlanStoreTest, ExportsEveryKindWithJWTs) {
  KeyExportSpec spec = Kinds(true, true, true, true);
  spec.Account = "beta";
  spec.IncludeJWTs = true;
  Run(ExportKeys(spec));
  std::set<std::string> files = filesIn(Out());
  for (const std::string& key : {sample.Operator.Key, sample.Beta.Key, sample.Bob.Key}) {
    EXPECT_EQ(files.count(key + ".nk"), 1u) << key;
    EXPECT_EQ(files.count(key + ".jwt"), 1u) << key;
  }
  EXPECT_EQ(files.count(sample.Alice.Key + ".nk"), 0u);
}

TEST_F(KeyPlanStoreTest, GeneratesNkeys) {
  std::vector<Result> stored = Run(GenerateNkey("account", true));
  ASSERT_EQ(stored.size(), 1u);
  const std::string output = stored[0].Output();
  const size_t at = output.find('A');
  ASSERT_NE(at, std::string::npos) << output;
  EXPECT_TRUE(fs::exists(testing::KeyFilePath(store, output.substr(at, 56)))) << output;

  std::vector<Result> printed = Run(GenerateNkey("curve", false));
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_THAT(printed[0].Output(), HasSubstr("SX"));
}

TEST_F(KeyPlanStoreTest, WritesJWTsAndReadsThemBack) {
  const fs::path op = store.Dir() / "op.jwt", alpha = store.Dir() / "alpha.jwt",
                 bob = store.Dir() / "bob.jwt";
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

  store.Nsc({"edit", "account", "-n", "alpha", "--description", "changed"});
  store.Nsc({"edit", "user", "-a", "beta", "-n", "bob", "--tag", "changed"});
  Run(ImportAccount(alpha.string(), true, false, false));
  Run(ImportUser(bob.string(), true, false));
  auto s = Reload();
  ASSERT_TRUE(s);
  EXPECT_EQ(Claims(*s, "alpha").Description, "");
  const User* user = s->FindAccount("beta")->FindUser("bob");
  ASSERT_TRUE(user && user->Claims);
  EXPECT_TRUE(user->Claims->Claims.Tags.empty());
}

TEST_F(KeyPlanStoreTest, ImportsIntoAnotherStore) {
  const fs::path beta = store.Dir() / "beta.jwt", bob = store.Dir() / "bob.jwt";
  Run(ExportJWT(KindAccount, "", "beta", beta.string()));
  Run(ExportJWT(KindUser, "beta", "bob", bob.string()));

  testing::TempStore other;
  other.Nsc({"add", "operator", "--name", "other"});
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
  EXPECT_EQ(a->FindUser("bob")->Claims->Claims.Subject, sample.Bob.Key);
}

}  // namespace
}  // namespace corvane::nsc
