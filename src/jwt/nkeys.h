#pragma once
// nkeys public keys: base32 text of a prefix byte, a 32-byte Ed25519 key and a
// CRC16 checksum. Only public keys are handled; seeds never pass through here.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace corvane::jwt {

/// The first letter of a public key names its role.
enum class KeyRole : char { Operator = 'O', Account = 'A', User = 'U', Server = 'N', Cluster = 'C', Curve = 'X' };

/// The raw Ed25519 key of a public key text; fails on bad base32, a wrong
/// checksum, a length other than 56 characters or an unknown prefix.
Expected<std::array<uint8_t, 32>> DecodePublicKey(std::string_view key);

/// Whether the text is a valid public key of the given role.
bool IsPublicKey(std::string_view key, KeyRole role);

/// The public key text of a raw Ed25519 key (used by fixtures and benchmarks).
std::string EncodePublicKey(KeyRole role, const std::array<uint8_t, 32>& raw);

}  // namespace corvane::jwt
