#include "nsc/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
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
  // One thread per core makes pieces while this one writes them, at most four
  // pieces a core ahead of the writing: the cores never wait for a batch's
  // slowest piece nor for the writing, and only those pieces are held.
  const size_t window = 4 * Cores();
  struct Slot {
    std::string text;
    bool ready = false;
  };
  std::vector<Slot> slots(std::min(window, count));
  std::mutex mu;
  std::condition_variable made;   // a slot became ready
  std::condition_variable freed;  // a slot was written, or the writing stopped
  size_t next = 0;                // the next piece to make
  size_t written = 0;             // pieces written
  bool stop = false;
  auto make = [&] {
    for (;;) {
      size_t i;
      {
        std::unique_lock<std::mutex> lock(mu);
        freed.wait(lock, [&] { return stop || next >= count || next < written + slots.size(); });
        if (stop || next >= count) return;
        i = next++;
      }
      std::string text = pieceAt(i);
      {
        std::lock_guard<std::mutex> lock(mu);
        slots[i % slots.size()] = {std::move(text), true};
      }
      made.notify_one();
    }
  };
  std::vector<std::thread> pool;
  try {
    for (size_t t = 0; t < std::min(Cores(), count); ++t) pool.emplace_back(make);
  } catch (const std::system_error&) {
    // Fewer makers than hoped: the ones started do the work.
  }
  bool ok = true;
  for (size_t i = 0; i < count && ok; ++i) {
    std::string text;
    if (pool.empty()) {
      text = pieceAt(i);
    } else {
      std::unique_lock<std::mutex> lock(mu);
      Slot& slot = slots[i % slots.size()];
      made.wait(lock, [&] { return slot.ready; });
      text = std::move(slot.text);
      slot.ready = false;
      written = i + 1;
    }
    freed.notify_all();
    ok = sink(text);
  }
  {
    std::lock_guard<std::mutex> lock(mu);
    stop = true;
  }
  freed.notify_all();
  for (std::thread& t : pool) t.join();
  return ok;
}

}  // namespace corvane::nsc
