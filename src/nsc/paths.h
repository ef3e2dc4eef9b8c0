#pragma once
// Path texts cleaned the way nsc (Go) cleans them, so shown paths match nsc's.

#include <string>

namespace corvane::nsc {

/// The shortest equivalent path: no repeated or trailing slashes, no "." and
/// no ".." that can be resolved lexically; "." for the empty path.
std::string CleanPath(const std::string& path);

}  // namespace corvane::nsc
