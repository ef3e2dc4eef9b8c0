#include "nsc/parallel.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace corvane::nsc {

void parallelFor(size_t n, const std::function<void(size_t)>& work) {
  // Below this many items a thread costs more than it saves.
  constexpr size_t kItemsPerThread = 64;
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t threads = std::min(cores, n / kItemsPerThread);
  std::atomic<size_t> next{0};
  auto drain = [&] {
    for (size_t i = next++; i < n; i = next++) work(i);
  };
  std::vector<std::thread> pool;
  if (threads > 1) {
    pool.reserve(threads - 1);
    try {
      for (size_t t = 1; t < threads; ++t) pool.emplace_back(drain);
    } catch (const std::system_error&) {
      // Fewer helpers than hoped: the ones started and this thread share the work.
    }
  }
  drain();
  for (std::thread& t : pool) t.join();
}

}  // namespace corvane::nsc
