#include "nsc/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace corvane::nsc {
namespace {

TEST(ParallelFor, CallsEveryIndexExactlyOnce) {
  for (size_t n : {0u, 1u, 63u, 64u, 1000u, 100000u}) {
    SCOPED_TRACE(n);
    std::vector<std::atomic<int>> calls(n);
    parallelFor(n, [&](size_t i) { calls[i]++; });
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(calls[i].load(), 1) << "index " << i;
  }
}

}  // namespace
}  // namespace corvane::nsc
