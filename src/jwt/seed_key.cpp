/*
 * Derives the public key text of an operator, account or user nkeys seed, and exposes libsodium's
 * zeroing through Wipe. PublicKeyOfSeed decodes the checksummed seed, re-encodes it to confirm its
 * prefix bytes, derives the key pair and zeroes the seed-bearing buffers before returning. Every
 * failure gives the same message, "not an nkeys seed".
 */
#include "jwt/seed_key.h"

#include <sodium.h>

#include <array>
#include <cstring>

#include "jwt/nkeys_codec.h"
#include "jwt/sign.h"

namespace corvane::jwt {

Expected<std::string> PublicKeyOfSeed(std::string_view seed) {
  const Error bad("not an nkeys seed");
  if (seed.size() < 2 || seed[0] != 'S') return std::unexpected(bad);
  const char role = seed[1];
  if (role != 'O' && role != 'A' && role != 'U') return std::unexpected(bad);
  auto raw = DecodeWithChecksum(seed);
  // Two prefix bytes and the 32-byte Ed25519 seed.
  if (!raw || raw->size() != 34) return std::unexpected(bad);
  std::array<uint8_t, 32> bytes;
  std::memcpy(bytes.data(), raw->data() + 2, bytes.size());
  sodium_memzero(raw->data(), raw->size());
  // The prefix bytes must be those of a seed of the role the text names.
  std::string again = EncodeSeed(static_cast<KeyRole>(role), bytes);
  const bool same = again == seed;
  sodium_memzero(again.data(), again.size());
  if (!same) {
    sodium_memzero(bytes.data(), bytes.size());
    return std::unexpected(bad);
  }
  // The seed buffers are zeroed on both paths, and the key pair's seed and secret key are zeroed
  // once the public text has been taken.
  KeyPair pair = KeyPairFromSeed(static_cast<KeyRole>(role), bytes);
  sodium_memzero(bytes.data(), bytes.size());
  std::string pub = pair.PublicKey();
  sodium_memzero(pair.Seed.data(), pair.Seed.size());
  sodium_memzero(pair.Secret.data(), pair.Secret.size());
  return pub;
}

void Wipe(std::string& text) {
  Wipe(text.data(), text.size());
}

void Wipe(void* data, size_t size) {
  // sodium_memzero writes the zeros in a way the compiler does not remove as a dead store.
  sodium_memzero(data, size);
}

}  // namespace corvane::jwt
