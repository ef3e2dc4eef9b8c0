/*
 * Builds store paths on CleanPath from paths.h: Join puts a slash between its parts and cleans the
 * result, and Dir cuts at the last slash and cleans what is left.
 */
#include "nsc/filepath.h"

#include "nsc/paths.h"

namespace corvane::nsc::filepath {

std::string Join(std::string_view a, std::string_view b) {
  if (a.empty()) return b.empty() ? std::string() : CleanPath(std::string(b));
  if (b.empty()) return CleanPath(std::string(a));
  std::string joined;
  joined.reserve(a.size() + 1 + b.size());
  joined.append(a).append("/").append(b);
  return CleanPath(joined);
}

std::string Dir(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // Keeping the slash makes "/f" give "/" rather than an empty path.
  return CleanPath(std::string(path.substr(0, slash + 1)));
}

}  // namespace corvane::nsc::filepath
