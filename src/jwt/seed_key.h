#pragma once
// The public key that belongs to an nkeys seed: what a -K seed signs as.
// The seed is decoded only in passing; nothing here keeps or prints it.

#include <string>
#include <string_view>

#include "base/error.h"

namespace corvane::jwt {

/// The public key text of an operator, account or user seed ("SO…", "SA…",
/// "SU…"); fails on bad base32, a wrong checksum, a wrong length or another role.
Expected<std::string> PublicKeyOfSeed(std::string_view seed);

/// Overwrites every byte of text with zero, in a way the compiler keeps even
/// when text is about to go: for a buffer that held a seed.
void Wipe(std::string& text);
/// The same for size bytes at data.
void Wipe(void* data, size_t size);

}  // namespace corvane::jwt
