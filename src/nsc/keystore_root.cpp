#include "nsc/keystore_root.h"

#include <filesystem>
#include <vector>

namespace corvane::nsc {
namespace {

// The keystore a key path names: ROOT in ROOT/keys/<kind>/<xx>/<file>; empty
// for a relative path, one holding "." or "..", or one of another shape.
std::string rootOf(const std::string& keyPath) {
  const std::filesystem::path path(keyPath);
  if (!path.is_absolute()) return {};
  std::vector<std::string> parts;
  for (const std::filesystem::path& part : path.relative_path()) {
    if (part.empty() || part == "." || part == "..") return {};
    parts.push_back(part.string());
  }
  if (parts.size() < 5 || parts[parts.size() - 4] != "keys") return {};
  std::filesystem::path root = path.root_path();
  for (size_t i = 0; i + 4 < parts.size(); ++i) root /= parts[i];
  return root.string();
}

}  // namespace

void KeystoreRootFinder::Add(std::string_view path) {
  if (failed_ || path.empty()) return;
  // The file name only has to be a name of its own.
  const size_t slash = path.rfind('/');
  const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (slash == std::string_view::npos || file.empty() || file == "." || file == "..") {
    failed_ = true;
    return;
  }
  const std::string_view dir = path.substr(0, slash);
  auto it = rootOfDir_.find(dir);
  if (it == rootOfDir_.end()) {
    it = rootOfDir_.emplace(std::string(dir), rootOf(std::string(dir) + "/f")).first;
  }
  const std::string& own = it->second;
  if (own.empty() || (!root_.empty() && own != root_)) {
    failed_ = true;
    return;
  }
  root_ = own;
}

}  // namespace corvane::nsc
