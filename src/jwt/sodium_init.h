#pragma once
// libsodium must be initialised once before use; every caller goes through here.

namespace corvane::jwt {

/// Initialises libsodium on first call; safe from several threads.
void EnsureSodium();

}  // namespace corvane::jwt
