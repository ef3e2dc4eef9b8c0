#pragma once
// Making keys and signed tokens. corvane itself never signs anything: these
// exist for test fixtures and benchmarks that need real nkeys and real JWTs.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "jwt/nkeys.h"

namespace corvane::jwt {

/// An Ed25519 key pair with the nkeys role it is used for.
struct KeyPair {
  KeyRole Role = KeyRole::Account;
  std::array<uint8_t, 32> Seed{};
  std::array<uint8_t, 32> Public{};
  std::array<uint8_t, 64> Secret{};  // libsodium's secret key: seed then public key

  /// The public key text ("O...", "A...", "U...").
  std::string PublicKey() const;
  /// The seed text ("SO...", "SA...", "SU...").
  std::string SeedText() const;
};

/// The key pair derived from a 32-byte Ed25519 seed.
KeyPair KeyPairFromSeed(KeyRole role, const std::array<uint8_t, 32>& seed);

/// A key pair from a fresh random seed.
KeyPair GenerateKeyPair(KeyRole role);

/// The nkeys seed text of a 32-byte Ed25519 seed for the role.
std::string EncodeSeed(KeyRole role, const std::array<uint8_t, 32>& seed);

/// Unpadded base64url of the bytes.
std::string Base64Url(std::string_view bytes);

/// The Ed25519 signature of a text by the key pair, as unpadded base64url.
std::string SignatureOf(const KeyPair& signer, std::string_view text);

/// A complete token: the ed25519-nkey header, the payload as given and the
/// issuer's signature over both.
std::string Sign(const KeyPair& issuer, const std::string& payloadJson);

/// A token like Sign's with a header of the caller's choosing.
std::string SignWithHeader(const KeyPair& issuer, const std::string& headerJson,
                           const std::string& payloadJson);

}  // namespace corvane::jwt
