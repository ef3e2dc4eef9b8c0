#pragma once
// The text encoding under nkeys: unpadded RFC 4648 base32 around the raw bytes
// and a CRC16 (XMODEM) stored little-endian. Shared by key decoding and the
// seed encoding of fixtures; not part of the jwt layer's contract.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "jwt/nkeys.h"

namespace corvane::jwt {

/// CRC16 with polynomial 0x1021 and initial value 0, as nkeys computes it.
uint16_t Crc16(const uint8_t* data, size_t size);

/// Unpadded base32 (upper-case RFC 4648 alphabet) of the bytes.
std::string Base32Encode(const uint8_t* data, size_t size);

/// The bytes of unpadded base32 text; fails on any character outside the
/// alphabet or an impossible length.
Expected<std::vector<uint8_t>> Base32Decode(std::string_view text);

/// The base32 text of the bytes followed by their checksum.
std::string EncodeWithChecksum(std::vector<uint8_t> raw);

/// The bytes of a checksummed text without the checksum; fails on bad base32,
/// fewer than four bytes or a checksum that does not match.
Expected<std::vector<uint8_t>> DecodeWithChecksum(std::string_view text);

/// The prefix byte that makes a public key of the role start with its letter.
uint8_t PrefixByte(KeyRole role);

}  // namespace corvane::jwt
