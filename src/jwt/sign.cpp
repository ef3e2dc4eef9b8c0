/*
 * Creates nkeys key pairs and signed JWTs with libsodium's Ed25519 functions. A KeyPair is derived
 * from a 32-byte seed, from which libsodium computes the public key and the 64-byte secret key;
 * its text forms come from the nkeys encoders. Sign base64url-encodes the header and the payload,
 * joins them with a dot and appends the base64url Ed25519 signature of that joined text.
 */
#include "jwt/sign.h"

#include <sodium.h>

#include <vector>

#include "jwt/nkeys_codec.h"
#include "jwt/sodium_init.h"

namespace corvane::jwt {

namespace {

constexpr uint8_t kSeedPrefix = 18 << 3;  // base32 "S"

}  // namespace

std::string KeyPair::PublicKey() const {
  return EncodePublicKey(Role, Public);
}

std::string KeyPair::SeedText() const {
  return EncodeSeed(Role, Seed);
}

KeyPair KeyPairFromSeed(KeyRole role, const std::array<uint8_t, 32>& seed) {
  EnsureSodium();
  KeyPair kp;
  kp.Role = role;
  kp.Seed = seed;
  crypto_sign_seed_keypair(kp.Public.data(), kp.Secret.data(), seed.data());
  return kp;
}

KeyPair GenerateKeyPair(KeyRole role) {
  EnsureSodium();
  std::array<uint8_t, 32> seed;
  randombytes_buf(seed.data(), seed.size());
  return KeyPairFromSeed(role, seed);
}

std::string EncodeSeed(KeyRole role, const std::array<uint8_t, 32>& seed) {
  // The seed prefix and the role's prefix share the first two bytes so that
  // both letters stay readable: "SO", "SA", "SU".
  uint8_t pub = PrefixByte(role);
  std::vector<uint8_t> raw;
  raw.reserve(36);
  raw.push_back(static_cast<uint8_t>(kSeedPrefix | (pub >> 5)));
  raw.push_back(static_cast<uint8_t>((pub & 31) << 3));
  raw.insert(raw.end(), seed.begin(), seed.end());
  return EncodeWithChecksum(std::move(raw));
}

std::string Base64Url(std::string_view bytes) {
  EnsureSodium();
  // sodium_base64_ENCODED_LEN counts a terminating NUL, which is why the string is trimmed after
  // encoding.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING),
                  '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::string SignatureOf(const KeyPair& signer, std::string_view text) {
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(text.data()),
                       text.size(), signer.Secret.data());
  // A 64-byte signature becomes 86 base64url characters.
  return Base64Url(std::string_view(reinterpret_cast<char*>(sig), sizeof sig));
}

std::string Sign(const KeyPair& issuer, const std::string& payloadJson) {
  // The header is built once, on the first call. The signed text is header, dot, payload, and the
  // signature follows after one more dot.
  static const std::string kHeader = Base64Url(R"({"typ":"JWT","alg":"ed25519-nkey"})");
  std::string signing = kHeader + "." + Base64Url(payloadJson);
  return signing + "." + SignatureOf(issuer, signing);
}

std::string SignWithHeader(const KeyPair& issuer, const std::string& headerJson,
                           const std::string& payloadJson) {
  std::string signing = Base64Url(headerJson) + "." + Base64Url(payloadJson);
  return signing + "." + SignatureOf(issuer, signing);
}

}  // namespace corvane::jwt
