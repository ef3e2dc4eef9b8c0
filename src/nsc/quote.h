#pragma once
// Go's %q quoting, so that error texts read exactly as nsc users know them.

#include <string>

namespace corvane::nsc {

/// The text in double quotes with Go's escapes (\n, \", \\, \x.. for bad UTF-8 ...).
std::string Quote(const std::string& text);

}  // namespace corvane::nsc
