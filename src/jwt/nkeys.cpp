/*
 * Converts nkeys public keys between their text form and raw Ed25519 bytes, and supplies the
 * base32 and CRC16 code beneath them. Encoding puts a role's prefix byte before the key, appends a
 * little-endian CRC16 of those bytes and base32-encodes the whole. Decoding undoes the base32,
 * checks and strips the checksum, then checks the prefix and the length. IsPublicKey adds a check
 * of the first letter against the role asked for.
 */
#include "jwt/nkeys.h"

#include <cstddef>
#include <vector>

#include "jwt/nkeys_codec.h"

namespace corvane::jwt {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// The prefix byte of a role: the letter's base32 value in the top five bits.
constexpr uint8_t prefixByte(KeyRole role) {
  // For example, Operator's 14 << 3 is 112, binary 01110000; its top five bits 01110 are base32
  // value 14, which is 'O' in kAlphabet.
  switch (role) {
    case KeyRole::Operator:
      return 14 << 3;
    case KeyRole::Account:
      return 0;
    case KeyRole::User:
      return 20 << 3;
    case KeyRole::Server:
      return 13 << 3;
    case KeyRole::Cluster:
      return 2 << 3;
    case KeyRole::Curve:
      return 23 << 3;
  }
  // Reached only for a value outside the listed enumerators.
  return 25 << 3;
}

bool isPublicPrefix(uint8_t b) {
  for (KeyRole r : {KeyRole::Operator, KeyRole::Account, KeyRole::User, KeyRole::Server,
                    KeyRole::Cluster, KeyRole::Curve}) {
    if (prefixByte(r) == b) return true;
  }
  return false;
}

int base32Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= '2' && c <= '7') return c - '2' + 26;
  return -1;
}

}  // namespace

uint16_t Crc16(const uint8_t* data, size_t size) {
  uint16_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    // Each byte enters the top eight bits and is shifted out one bit at a time, with the
    // polynomial XORed in whenever the top bit falls off.
    crc ^= static_cast<uint16_t>(data[i]) << 8;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                           : static_cast<uint16_t>(crc << 1);
    }
  }
  return crc;
}

std::string Base32Encode(const uint8_t* data, size_t size) {
  std::string out;
  out.reserve((size * 8 + 4) / 5);
  unsigned acc = 0;
  int bits = 0;
  for (size_t i = 0; i < size; ++i) {
    // Only the low bits of acc matter: at most 12 are pending, and anything shifted higher is
    // masked off by & 31.
    acc = (acc << 8) | data[i];
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      out += kAlphabet[(acc >> bits) & 31];
    }
  }
  // The last 1 to 4 bits are left-aligned with zero padding into one final character. A public
  // key's 35 bytes are 280 bits, exactly 56 characters, with none left over.
  if (bits > 0) out += kAlphabet[(acc << (5 - bits)) & 31];
  return out;
}

Expected<std::vector<uint8_t>> Base32Decode(std::string_view text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() * 5 / 8);
  unsigned acc = 0;
  int bits = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    int v = base32Value(text[i]);
    if (v < 0) {
      return std::unexpected(Error("illegal base32 data at input byte " + std::to_string(i)));
    }
    // Each character adds five bits, and a byte is emitted once eight are pending; fewer than
    // eight left at the end are dropped.
    acc = (acc << 5) | static_cast<unsigned>(v);
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>(acc >> bits));
    }
  }
  // Unpadded base32 never leaves 1, 3 or 6 characters in its last group.
  size_t tail = text.size() % 8;
  // Each 8-character group holds 5 bytes. A final group of 2, 4, 5 or 7 characters carries 1 to 4
  // whole bytes, while 1, 3 or 6 characters cannot end on a byte boundary. The error names the
  // last input byte.
  if (tail == 1 || tail == 3 || tail == 6) {
    return std::unexpected(
        Error("illegal base32 data at input byte " + std::to_string(text.size() - 1)));
  }
  return out;
}

std::string EncodeWithChecksum(std::vector<uint8_t> raw) {
  uint16_t crc = Crc16(raw.data(), raw.size());
  raw.push_back(static_cast<uint8_t>(crc & 0xff));
  raw.push_back(static_cast<uint8_t>(crc >> 8));
  return Base32Encode(raw.data(), raw.size());
}

Expected<std::vector<uint8_t>> DecodeWithChecksum(std::string_view text) {
  auto raw = Base32Decode(text);
  if (!raw) return std::unexpected(raw.error());
  // Four bytes is the least accepted, two of them being the checksum.
  if (raw->size() < 4) return std::unexpected(Error("nkeys: invalid encoded key"));
  size_t n = raw->size();
  // The low byte of the CRC is the second-to-last byte, as EncodeWithChecksum writes it.
  uint16_t stored = static_cast<uint16_t>((*raw)[n - 2] | ((*raw)[n - 1] << 8));
  if (Crc16(raw->data(), n - 2) != stored) {
    return std::unexpected(Error("nkeys: invalid checksum"));
  }
  raw->resize(n - 2);
  return raw;
}

Expected<std::array<uint8_t, 32>> DecodePublicKey(std::string_view key) {
  auto raw = DecodeWithChecksum(key);
  if (!raw) return std::unexpected(raw.error());
  // A 56-character key decodes to 35 bytes, and removing the checksum leaves one prefix byte and
  // 32 key bytes. The prefix may be that of any role here; the role itself is checked by
  // IsPublicKey.
  if (!isPublicPrefix((*raw)[0]) || raw->size() != 33) {
    return std::unexpected(Error("nkeys: invalid public key"));
  }
  std::array<uint8_t, 32> out;
  std::copy(raw->begin() + 1, raw->end(), out.begin());
  return out;
}

bool IsPublicKey(std::string_view key, KeyRole role) {
  // The enum's character value is the role's letter, so the first character is compared before the
  // costlier decode.
  if (key.empty() || key[0] != static_cast<char>(role)) return false;
  return DecodePublicKey(key).has_value();
}

std::string EncodePublicKey(KeyRole role, const std::array<uint8_t, 32>& raw) {
  std::vector<uint8_t> bytes;
  bytes.reserve(35);
  bytes.push_back(prefixByte(role));
  bytes.insert(bytes.end(), raw.begin(), raw.end());
  return EncodeWithChecksum(std::move(bytes));
}

uint8_t PrefixByte(KeyRole role) {
  return prefixByte(role);
}

}  // namespace corvane::jwt
