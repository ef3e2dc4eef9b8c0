#pragma once
// Joining and splitting store paths the way nsc (Go's filepath) does, so the
// paths we build read the same as the ones nsc prints.

#include <string>
#include <string_view>

namespace corvane::nsc::filepath {

/// The parts joined by "/" and cleaned (CleanPath); an empty part is skipped.
std::string Join(std::string_view a, std::string_view b);

/// Everything but the last element, cleaned: "/" for a file at the root,
/// "." for a bare name.
std::string Dir(std::string_view path);

}  // namespace corvane::nsc::filepath
