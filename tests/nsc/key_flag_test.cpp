// A -K value resolved once for the checks of a preview: each form it takes
// (a role, a public key, a seed's file or none of these) gives the key nsc
// signs an account's users with, and a key file is read when the value is
// resolved, not again for each account or check.
#include "nsc/key_flag.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "base/strings.h"
#include "nsc/fileio.h"
#include "support/temp_store.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;

// Account alpha with the scoped signing key of role "ops"; account beta.
class KeyFlagTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.Nsc({"add", "operator", "acme"});
    temp_.Nsc({"add", "account", "beta"});
    temp_.Nsc({"add", "account", "alpha"});
    temp_.Nsc({"edit", "signing-key", "-a", "alpha", "--sk", "generate", "--role", "ops"});
    loaded_ = Load(temp_.Runner());
    ASSERT_TRUE(loaded_.store && loaded_.store->Op);
  }
  const Store& store() const { return *loaded_.store; }
  const Account& acct(const std::string& name) const { return *store().FindAccount(name); }
  std::string own(const std::string& name) const { return acct(name).Claims->Claims.Subject; }

  testing::TempStore temp_;
  Loaded loaded_;
};

TEST_F(KeyFlagTest, GivesTheKeyNscSignsEachAccountsUsersWith) {
  const std::string ops = acct("alpha").Claims->SigningKeys.begin()->first;
  auto seed = ReadFile(store().Keys.at(ops).KeyPath);
  ASSERT_TRUE(seed);
  const fs::path copied = temp_.Dir() / "ops.nk";
  std::ofstream(copied) << base::TrimSpace(*seed) << "\n";

  const struct {
    std::string name;
    std::string flag;
    std::string alpha, beta;  // the signer of each account's users
    bool role;                // alpha's is the role's key
    bool fallback;            // nsc takes the account's own key
    std::optional<std::string> beyondRoles;
  } cases[] = {
      {"a role of alpha", "ops", ops, own("beta"), true, false, std::nullopt},
      {"no role, key or file", "dev", own("alpha"), own("beta"), false, true, std::nullopt},
      {"an account's public key", own("beta"), own("beta"), own("beta"), false, false, own("beta")},
      {"a file holding the role key's seed", copied.string(), ops, ops, false, false, ops},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const KeyFlag flag(store(), c.flag);
    const FlagSigner& alpha = flag.SignerFor(acct("alpha"));
    // Read when resolved: gone now, the file still names the key it held.
    if (c.flag == copied.string()) fs::remove(copied);
    const FlagSigner& beta = flag.SignerFor(acct("beta"));
    EXPECT_EQ(alpha.Key, c.alpha);
    EXPECT_EQ(beta.Key, c.beta);
    EXPECT_EQ(alpha.Role, c.role);
    EXPECT_FALSE(beta.Role);
    EXPECT_EQ(alpha.Fallback, c.fallback);
    EXPECT_EQ(flag.KeyBeyondRoles(), c.beyondRoles);
  }
}

}  // namespace
}  // namespace corvane::nsc
