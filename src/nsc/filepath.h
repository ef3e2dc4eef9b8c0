#pragma once
// Lexical path helpers with the rules nsc itself applies to store paths
// (shortest equivalent path, no trailing slash), so paths we build and show
// read the same as the ones nsc prints.

#include <string>
#include <string_view>

namespace corvane::nsc::filepath {

/// The shortest lexically equivalent path: repeated slashes, "." and
/// resolvable ".." removed; "." for an empty path.
std::string Clean(std::string_view path);

/// The parts joined by "/" and cleaned; empty parts are skipped.
std::string Join(std::string_view a, std::string_view b);

/// Everything but the last element, cleaned: "/" for a file at the root,
/// "." for a bare name.
std::string Dir(std::string_view path);

}  // namespace corvane::nsc::filepath
