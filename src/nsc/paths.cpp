/*
 * Splits the path on slashes, drops empty and "." parts, cancels each ".." against the part before
 * it, and joins what is left, keeping a leading slash.
 */
#include "nsc/paths.h"

#include <string_view>
#include <vector>

namespace corvane::nsc {

std::string CleanPath(const std::string& path) {
  if (path.empty()) return ".";
  const bool rooted = path[0] == '/';
  std::vector<std::string_view> parts;
  std::string_view rest = path;
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    // A ".." at the root is dropped, since "/.." is "/". In a relative path it is kept when
    // nothing before it can cancel it: "../a/.." keeps the first "..", lets the second cancel "a",
    // and gives "..".
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out = rooted ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out.empty() ? "." : out;
}

}  // namespace corvane::nsc
