#pragma once
// Spreading independent pieces of work over the machine's cores.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace corvane::nsc {

/// Calls work(i) once for every i below n, on up to one thread per core (and
/// at most maxThreads when that is not 0), giving a thread at least
/// minPerThread of the calls; returns when all calls have returned. Calls
/// must not depend on each other. Runs everything on the calling thread when
/// no thread can be had.
void parallelFor(size_t n, const std::function<void(size_t)>& work, size_t minPerThread = 64,
                 size_t maxThreads = 0);

/// The number of threads parallelFor uses at most: one per core.
size_t Cores();

/// Makes the pieces pieceAt(0) to pieceAt(count - 1) on all cores and hands
/// them to sink in that order on the calling thread as they are made, at
/// most a few per core ahead of sink, so that only those are ever held.
/// Stops at the first piece sink refuses (returns false) and returns false
/// then. pieceAt is called from several threads at once.
bool writeInOrder(size_t count, const std::function<std::string(size_t)>& pieceAt,
                  const std::function<bool(std::string_view)>& sink);

}  // namespace corvane::nsc
