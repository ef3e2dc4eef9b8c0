// A libFuzzer target for the entry named by CORVANE_FUZZ_TARGET.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The target is looked up once, on the first input, and kept in a function-local static; an
  // unknown name aborts at once instead of fuzzing nothing.
  static const corvane::fuzz::Target* target = [] {
    const corvane::fuzz::Target* t = corvane::fuzz::FindTarget(CORVANE_FUZZ_TARGET);
    if (t == nullptr) {
      fprintf(stderr, "no fuzz target %s\n", CORVANE_FUZZ_TARGET);
      abort();
    }
    return t;
  }();
  target->run({reinterpret_cast<const char*>(data), size});
  return 0;
}
