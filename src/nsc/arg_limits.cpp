/*
 * Checks an argument list against the system's limits on what one program receives, before a run
 * starts: first each argument against kMaxArgBytes, then all arguments, the current environment
 * and a fixed reserve against sysconf(_SC_ARG_MAX).
 */
#include "nsc/arg_limits.h"

#include <unistd.h>

#include <string>

extern char** environ;

namespace corvane::nsc {
namespace {

// Room kept for the executable's path, the directory flags that the runner
// puts in front and the NO_COLOR it adds to the environment.
constexpr size_t kReserveBytes = 32 * 1024;

size_t environmentBytes() {
  size_t n = 0;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    // Each string counts with its NUL and the pointer that points to it.
    n += std::char_traits<char>::length(*e) + 1 + sizeof(char*);
  }
  return n;
}

}  // namespace

std::optional<Error> CheckArgSizes(const ArgList& args) {
  size_t total = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const size_t bytes = args[i].size();
    if (bytes > kMaxArgBytes) {
      // The oversized argument is named by the flag before it: in {"--note", <200 KiB>} that is
      // "the value of --note"; otherwise by its one-based position.
      const bool valueOfFlag = i > 0 && args[i - 1].starts_with("-");
      const std::string what =
          valueOfFlag ? "the value of " + args[i - 1] : "argument " + std::to_string(i + 1);
      return Error(what + " is " + std::to_string(bytes) + " bytes, over the " +
                   std::to_string(kMaxArgBytes) +
                   " bytes the system passes in one argument: nothing was run");
    }
    total += bytes + 1 + sizeof(char*);
  }
  const long max = sysconf(_SC_ARG_MAX);
  // A non-positive sysconf result means no known limit, so only the single-argument check applies.
  if (max > 0 && total + environmentBytes() + kReserveBytes > static_cast<size_t>(max)) {
    return Error("its arguments are " + std::to_string(total) +
                 " bytes, which with the environment pass the " + std::to_string(max) +
                 " bytes the system passes to a program: nothing was run");
  }
  return std::nullopt;
}

}  // namespace corvane::nsc
