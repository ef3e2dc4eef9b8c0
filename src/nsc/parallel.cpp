#include "nsc/parallel.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace corvane::nsc {

size_t Cores() {
  return std::max(1u, std::thread::hardware_concurrency());
}

void parallelFor(size_t n, const std::function<void(size_t)>& work, size_t minPerThread,
                 size_t maxThreads) {
  const size_t most = maxThreads == 0 ? Cores() : std::min(Cores(), maxThreads);
  const size_t threads = std::min(most, n / std::max<size_t>(1, minPerThread));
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

bool writeInOrder(size_t count, const std::function<std::string(size_t)>& pieceAt,
                  const std::function<bool(std::string_view)>& sink) {
  // Four pieces a core keep the cores busy when pieces differ in size.
  const size_t batch = 4 * Cores();
  std::vector<std::string> pieces;
  for (size_t first = 0; first < count; first += batch) {
    pieces.assign(std::min(batch, count - first), std::string());
    parallelFor(
        pieces.size(), [&](size_t i) { pieces[i] = pieceAt(first + i); }, 1);
    for (const std::string& piece : pieces) {
      if (!sink(piece)) return false;
    }
  }
  return true;
}

}  // namespace corvane::nsc
