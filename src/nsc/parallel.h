#pragma once
// Spreading independent pieces of work over the machine's cores.

#include <cstddef>
#include <functional>

namespace corvane::nsc {

/// Calls work(i) once for every i below n, on up to one thread per core;
/// returns when all calls have returned. Calls must not depend on each
/// other. Runs everything on the calling thread when no thread can be had.
void parallelFor(size_t n, const std::function<void(size_t)>& work);

}  // namespace corvane::nsc
