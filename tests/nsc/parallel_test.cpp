/*
 * Tests two helpers from nsc/parallel.h: parallelFor, which must call each index exactly once, and
 * writeInOrder, which makes pieces concurrently but hands them to a sink in index order.
 * writeInOrder stops at the first piece the sink refuses and limits how far piece making runs
 * ahead of writing, relative to Cores().
 */
#include "nsc/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace corvane::nsc {
namespace {

TEST(ParallelFor, CallsEveryIndexExactlyOnce) {
  // The sizes cover zero, one, both sides of 64 and large counts.
  for (size_t n : {0u, 1u, 63u, 64u, 1000u, 100000u}) {
    SCOPED_TRACE(n);
    // Atomic counters, because the callback runs on several threads at once. A count other than
    // one shows a skipped or repeated index.
    std::vector<std::atomic<int>> calls(n);
    parallelFor(n, [&](size_t i) { calls[i]++; });
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(calls[i].load(), 1) << "index " << i;
  }
}

TEST(WriteInOrder, HandsEveryPieceOverInOrderAcrossBatches) {
  for (size_t n : {0u, 1u, 5u, 1000u}) {
    SCOPED_TRACE(n);
    std::string expected, written;
    // The expected text is "0,1,2,...,n-1," and its order is fixed by the index, not by which
    // thread made each piece.
    for (size_t i = 0; i < n; ++i) expected += std::to_string(i) + ",";
    const bool ok = writeInOrder(
        n, [](size_t i) { return std::to_string(i) + ","; },
        [&](std::string_view piece) {
          written.append(piece);
          return true;
        });
    EXPECT_TRUE(ok);
    EXPECT_EQ(written, expected);
  }
}

TEST(WriteInOrder, StopsAtTheFirstRefusedPiece) {
  std::vector<std::string> offered;
  const bool ok = writeInOrder(
      1000, [](size_t i) { return std::to_string(i); },
      [&](std::string_view piece) {
        offered.emplace_back(piece);
        // Returns true for the first two pieces and false for the third, so "2" is the last piece
        // offered and writeInOrder reports false.
        return offered.size() < 3;
      });
  EXPECT_FALSE(ok);
  EXPECT_EQ(offered, (std::vector<std::string>{"0", "1", "2"}));
}

// The pieces are made while earlier ones are written, but never more than
// four a core ahead of the writing: only those are held.
TEST(WriteInOrder, MakesAtMostAFewPiecesPerCoreAheadOfTheWriting) {
  std::atomic<size_t> written{0};
  std::atomic<size_t> lead{0};
  const bool ok = writeInOrder(
      2000,
      [&](size_t i) {
        // How many pieces ahead of the writer this index is, clamped at zero by min: piece 10 made
        // when 4 are written is 6 ahead.
        const size_t ahead = i - std::min(i, written.load());
        // A compare-exchange loop that raises lead to the largest lead seen, across all making
        // threads.
        for (size_t seen = lead.load(); ahead > seen && !lead.compare_exchange_weak(seen, ahead);) {
        }
        return std::string(1, 'x');
      },
      [&](std::string_view) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        ++written;
        return true;
      });
  EXPECT_TRUE(ok);
  EXPECT_EQ(written.load(), 2000u);
  EXPECT_LE(lead.load(), 4 * Cores());
  EXPECT_GT(lead.load(), 0u) << "no piece was made ahead of the writing";
}

}  // namespace
}  // namespace corvane::nsc
