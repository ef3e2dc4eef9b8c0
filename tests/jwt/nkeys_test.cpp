/*
 * Checks the text form of public keys and seeds: base32 text of a prefix, the key bytes and a
 * CRC16 checksum. DecodePublicKey must give distinct messages for bad base32, a wrong checksum,
 * and a good checksum around a wrong prefix or length. IsPublicKey reduces the same checks plus
 * the role to a bool. Real keys pin the encoders character for character, and generated pairs show
 * that a public key is derived from its seed.
 */
#include "jwt/nkeys.h"

#include <gtest/gtest.h>

#include "jwt/nkeys_codec.h"
#include "jwt/seed_key.h"
#include "jwt/sign.h"

namespace corvane::jwt {
namespace {

// Keys and a seed written by the real nsc into a scratch store.
constexpr const char* kOperatorKey = "OA2HVNUWSUSH7GWLMMDNLO4BP5PK5IZQHOHFFAA2TOQSKO47K24XVYKB";
constexpr const char* kAccountKey = "AAFJ2MFA3AVUZATXLRRCGTQ6EVQQWVTSMLK74QBNMFVT6IRHDRG4EBZW";
constexpr const char* kUserKey = "UBHL3BY72YV6ZQQOT4QSW4K4O7NGSVNWAWJ53MO2LPGZX63BVNA7766L";
constexpr const char* kUserSeed = "SUADZKL5PBHZAJI5ECE5NFT6WADAND3V7NVY2S56A56VSDJNOUXNPNPDIU";

// Changing the last character breaks the checksum without touching the prefix.
std::string withLastChar(std::string key, char c) {
  key.back() = c;
  return key;
}

// A correctly checksummed text of a prefix byte and a key of that many bytes.
std::string withPrefixByte(uint8_t prefix, size_t keyBytes = 32) {
  // Only the prefix byte or the length can be wrong here, since EncodeWithChecksum adds a matching
  // checksum.
  std::vector<uint8_t> raw(keyBytes + 1, 0x5a);
  raw[0] = prefix;
  return EncodeWithChecksum(raw);
}

std::string lowered(std::string s) {
  // The cast to unsigned char keeps std::tolower defined for bytes above 0x7f.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST(NkeysTest, DecodesPublicKeysAndRejectsBrokenOnes) {
  struct Case {
    std::string name;
    std::string key;
    std::string error;  // empty: decodes
  };
  // A public key is 1 prefix byte, 32 key bytes and 2 checksum bytes, 35 bytes or 56 base32
  // characters. A 57th character leaves 5 bits, less than a byte, so it fails at offset 56.
  // Dropping the 56th character still decodes and fails the checksum. Lower case fails at 0
  // because only upper-case letters are accepted, and the space in "NOT A KEY" fails at 3.
  const Case cases[] = {
      {"operator", kOperatorKey, ""},
      {"account", kAccountKey, ""},
      {"user", kUserKey, ""},
      {"wrong checksum", withLastChar(kUserKey, 'M'), "nkeys: invalid checksum"},
      {"one character short", std::string(kUserKey).substr(0, 55), "nkeys: invalid checksum"},
      {"one character long", std::string(kUserKey) + "A", "illegal base32 data at input byte 56"},
      {"31-byte key, good checksum", withPrefixByte(20 << 3, 31), "nkeys: invalid public key"},
      {"33-byte key, good checksum", withPrefixByte(20 << 3, 33), "nkeys: invalid public key"},
      {"seed", kUserSeed, "nkeys: invalid public key"},
      {"private key prefix", withPrefixByte(15 << 3), "nkeys: invalid public key"},
      {"operator letter, unknown prefix byte", withPrefixByte((14 << 3) | 1),
       "nkeys: invalid public key"},
      {"lower case", lowered(kAccountKey), "illegal base32 data at input byte 0"},
      {"padding", std::string(kAccountKey) + "====", "illegal base32 data at input byte 56"},
      {"garbage", "NOT A KEY", "illegal base32 data at input byte 3"},
      {"empty", "", "nkeys: invalid encoded key"},
      {"non-UTF-8", "\xff\xfe", "illegal base32 data at input byte 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto raw = DecodePublicKey(c.key);
    if (c.error.empty()) {
      ASSERT_TRUE(raw.has_value()) << raw.error().Message();
    } else {
      ASSERT_FALSE(raw.has_value());
      EXPECT_EQ(raw.error().Message(), c.error);
    }
  }
}

// IsPublicKey answers false rather than an error for a wrong role, a broken checksum, an empty
// string or a single letter.
TEST(NkeysTest, IsPublicKeyChecksTheRole) {
  EXPECT_TRUE(IsPublicKey(kOperatorKey, KeyRole::Operator));
  EXPECT_TRUE(IsPublicKey(kAccountKey, KeyRole::Account));
  EXPECT_TRUE(IsPublicKey(kUserKey, KeyRole::User));
  EXPECT_FALSE(IsPublicKey(kAccountKey, KeyRole::Operator));
  EXPECT_FALSE(IsPublicKey(kUserKey, KeyRole::Account));
  EXPECT_FALSE(IsPublicKey(withLastChar(kOperatorKey, 'A'), KeyRole::Operator));
  EXPECT_FALSE(IsPublicKey("", KeyRole::User));
  EXPECT_FALSE(IsPublicKey("U", KeyRole::User));
}

TEST(NkeysTest, EncodeRoundTripsRealKeys) {
  for (auto [role, key] :
       {std::pair{KeyRole::Operator, kOperatorKey}, std::pair{KeyRole::Account, kAccountKey},
        std::pair{KeyRole::User, kUserKey}}) {
    SCOPED_TRACE(key);
    auto raw = DecodePublicKey(key);
    ASSERT_TRUE(raw.has_value());
    // Encoding the decoded bytes under the same role must give back the exact text.
    EXPECT_EQ(EncodePublicKey(role, *raw), key);
  }
}

TEST(NkeysTest, SeedEncodingMatchesNsc) {
  // The 32 seed bytes sit after the two prefix bytes of nsc's seed text.
  auto raw = DecodeWithChecksum(kUserSeed);
  ASSERT_TRUE(raw.has_value());
  // The size is 34 because DecodeWithChecksum drops the 2 checksum bytes.
  ASSERT_EQ(raw->size(), 34u);
  std::array<uint8_t, 32> seed;
  std::copy(raw->begin() + 2, raw->end(), seed.begin());

  EXPECT_EQ(EncodeSeed(KeyRole::User, seed), kUserSeed);
  // A pair rebuilt from the seed must give the same public key and seed text.
  KeyPair kp = KeyPairFromSeed(KeyRole::User, seed);
  EXPECT_EQ(kp.PublicKey(), kUserKey);
  EXPECT_EQ(kp.SeedText(), kUserSeed);
}

TEST(NkeysTest, SeedTextsStartWithTheirRole) {
  // Seed text is S followed by the role's letter.
  EXPECT_EQ(GenerateKeyPair(KeyRole::Operator).SeedText().substr(0, 2), "SO");
  EXPECT_EQ(GenerateKeyPair(KeyRole::Account).SeedText().substr(0, 2), "SA");
  EXPECT_EQ(GenerateKeyPair(KeyRole::User).SeedText().substr(0, 2), "SU");
}

TEST(NkeysTest, APublicKeyIsDerivedFromItsSeed) {
  for (const KeyRole role : {KeyRole::Operator, KeyRole::Account, KeyRole::User}) {
    const KeyPair pair = GenerateKeyPair(role);
    const Expected<std::string> pub = PublicKeyOfSeed(pair.SeedText());
    ASSERT_TRUE(pub.has_value());
    EXPECT_EQ(*pub, pair.PublicKey());
  }
  const std::string seed = GenerateKeyPair(KeyRole::Account).SeedText();
  std::string otherRole = seed;
  otherRole[1] = 'U';  // the checksum no longer matches
  // Rejected inputs: a checksum broken by the role letter, the 58-character seed cut to 57, a bare
  // prefix, a seed of the Curve role, and a public key in place of a seed.
  for (const std::string& bad : {otherRole, seed.substr(0, 57), std::string("SA"),
                                 GenerateKeyPair(KeyRole::Curve).SeedText(),
                                 GenerateKeyPair(KeyRole::Account).PublicKey()}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(PublicKeyOfSeed(bad).has_value());
  }
}

TEST(NkeysTest, Crc16IsXmodem) {
  // The standard XMODEM check value.
  const std::string text = "123456789";
  EXPECT_EQ(Crc16(reinterpret_cast<const uint8_t*>(text.data()), text.size()), 0x31C3);
}

}  // namespace
}  // namespace corvane::jwt
