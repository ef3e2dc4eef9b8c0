#pragma once
// What the system lets one program receive: Linux refuses to start a program
// whose single argument, or whose arguments and environment together, are
// over its limits, and nsc would then never see the command.

#include <cstddef>
#include <optional>

#include "base/error.h"
#include "nsc/runner.h"

namespace corvane::nsc {

/// The longest single argument, in bytes without its NUL (MAX_ARG_STRLEN).
inline constexpr size_t kMaxArgBytes = 128 * 1024 - 1;

/// An error naming the argument over kMaxArgBytes (by the flag before it),
/// or saying that the arguments with this process's environment and room
/// for the executable and nsc's directory flags pass ARG_MAX; none when the
/// command can be started.
std::optional<Error> CheckArgSizes(const ArgList& args);

}  // namespace corvane::nsc
