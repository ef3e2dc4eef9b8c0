#pragma once
// Issue and revocation times are whole seconds, and a server compares them:
// tests that need one strictly later than another wait for the clock.

#include <chrono>
#include <ctime>
#include <thread>

namespace corvane::testing {

/// Returns once the wall clock's second has changed, so that what nsc signs
/// next carries a later time than anything it signed before the call.
inline void WaitForNextSecond() {
  const std::time_t start = std::time(nullptr);
  while (std::time(nullptr) == start) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace corvane::testing
