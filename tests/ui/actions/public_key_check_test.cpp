// The public key check of the add dialogs: nothing, or a public key of the
// entity's kind; never a seed, and the message never repeats the text.
#include "ui/actions/public_key_check.h"

#include <gtest/gtest.h>

namespace corvane::ui {
namespace {

// Encodes 32 bytes that are all 7 under the given role, which gives a well-formed key with a valid
// checksum that is the same on every run.
std::string keyOf(jwt::KeyRole role) {
  std::array<uint8_t, 32> raw{};
  raw.fill(7);
  return jwt::EncodePublicKey(role, raw);
}

TEST(PublicKeyCheck, TakesNothingOrAKeyOfItsKind) {
  const std::string account = keyOf(jwt::KeyRole::Account);
  const std::string user = keyOf(jwt::KeyRole::User);
  const std::string accountMsg = "an account public key is 56 characters starting with A";
  const std::string userMsg = "a user public key is 56 characters starting with U";
  // Changes the last character, switching it between 'A' and 'B' so it always differs. The text
  // keeps a valid key's length and prefix, so only the checksum can refuse it.
  std::string badSum = account;
  badSum[55] = badSum[55] == 'A' ? 'B' : 'A';
  // The empty text is accepted because it means a key will be generated. A seed, a key of the
  // other role and a file path all get the role's fixed message, which never repeats the typed
  // text.
  const struct {
    std::string name;
    jwt::KeyRole role;
    std::string text;
    std::optional<std::string> want;
  } cases[] = {
      {"empty generates", jwt::KeyRole::Account, "", std::nullopt},
      {"account key", jwt::KeyRole::Account, account, std::nullopt},
      {"user key", jwt::KeyRole::User, user, std::nullopt},
      {"user key for an account", jwt::KeyRole::Account, user, accountMsg},
      {"account key for a user", jwt::KeyRole::User, account, userMsg},
      {"account seed", jwt::KeyRole::Account,
       "SAACQLHU7C5W5ML47YABVZPUYALHTYLP2OPORAB4TW2ODKRD74BMOPV45A", accountMsg},
      {"user seed", jwt::KeyRole::User,
       "SUACQLHU7C5W5ML47YABVZPUYALHTYLP2OPORAB4TW2ODKRD74BMOPV45A", userMsg},
      {"wrong checksum", jwt::KeyRole::Account, badSum, accountMsg},
      {"key file path", jwt::KeyRole::User, "/tmp/user.nk", userMsg},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // publicKeyCheck(role) returns a check that is applied to the text, and std::nullopt means
    // accepted.
    EXPECT_EQ(publicKeyCheck(c.role)(c.text), c.want);
  }
}

}  // namespace
}  // namespace corvane::ui
