// When `nsc list keys` fails because a JWT of the operator is broken, the
// load's warning names the entities whose JWT it could not decode or verify.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "nsc/store.h"
#include "support/temp_store.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

class KeyListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.Nsc({"add", "operator", "acme"});
    temp_.Nsc({"add", "account", "alpha"});
    for (const char* user : {"u1", "u2", "u3", "u4", "u5"}) {
      temp_.Nsc({"add", "user", "-a", "alpha", user});
    }
  }

  fs::path userJWT(const std::string& name) const {
    return temp_.Dir() / "acme" / "accounts" / "alpha" / "users" / (name + ".jwt");
  }

  std::vector<std::string> warnings() const {
    Loaded loaded = Load(temp_.Runner());
    EXPECT_FALSE(loaded.err);
    return loaded.store ? loaded.store->Warnings : std::vector<std::string>{};
  }

  testing::TempStore temp_;
};

TEST_F(KeyListingTest, WarningNamesTheUserWhoseJWTStoppedNsc) {
  const std::string u1 = readAll(userJWT("u1"));
  const std::string u2 = readAll(userJWT("u2"));
  struct Case {
    const char* name;
    std::string token;
    std::string nscError;  // what nsc v2.15.0 says, without naming the user
  } cases[] = {
      {"not a JWT", "garbage\n", "Error: expected 3 chunks"},
      {"signature of another user", u1.substr(0, u1.rfind('.')) + u2.substr(u2.rfind('.')),
       "Error: claim failed V2 signature verification"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(userJWT("u1"), c.token);
    EXPECT_EQ(warnings(), std::vector<std::string>{"list keys: " + c.nscError +
                                                   " (broken JWT: user u1 of account alpha)"});
  }
  writeFile(userJWT("u1"), u1);
  EXPECT_TRUE(warnings().empty());
}

TEST_F(KeyListingTest, WarningNamesThreeBrokenJWTsAndCountsTheRest) {
  for (const char* user : {"u1", "u2", "u3", "u4", "u5"}) writeFile(userJWT(user), "garbage\n");
  EXPECT_EQ(warnings(),
            std::vector<std::string>{
                "list keys: Error: expected 3 chunks (broken JWTs: user u1 of account "
                "alpha, user u2 of account alpha, user u3 of account alpha and 2 more)"});
}

// A JWT signed well by a key its account does not trust is no reason for
// nsc's listing to fail: it is not named among the broken ones, which the
// warning would otherwise name first and so hide the one that is broken.
TEST_F(KeyListingTest, AJWTOnlyItsIssuerMakesUntrustedIsNotNamedAsBroken) {
  temp_.Nsc({"add", "account", "beta"});
  temp_.Nsc({"add", "user", "-a", "beta", "b"});
  const fs::path stray = userJWT("a0");
  fs::copy_file(temp_.Dir() / "acme" / "accounts" / "beta" / "users" / "b.jwt", stray);
  EXPECT_TRUE(warnings().empty());
  writeFile(userJWT("u5"), "garbage\n");
  EXPECT_EQ(warnings(), std::vector<std::string>{"list keys: Error: expected 3 chunks (broken "
                                                 "JWT: user u5 of account alpha)"});
}

}  // namespace
}  // namespace corvane::nsc
