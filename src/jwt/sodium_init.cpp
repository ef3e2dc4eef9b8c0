#include "jwt/sodium_init.h"

#include <sodium.h>

namespace corvane::jwt {

void EnsureSodium() {
  // A function-local static runs sodium_init exactly once, thread-safely.
  [[maybe_unused]] static const int initialised = sodium_init();
}

}  // namespace corvane::jwt
