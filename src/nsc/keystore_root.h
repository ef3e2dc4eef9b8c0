#pragma once
// The keystore directory that nsc's listed key paths lie in, worked out a path
// at a time: Store::KeystoreRoot over a whole store, and a load while the
// listing is still coming in.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace corvane::nsc {

/// Takes listed key paths one by one. Files are removed under the root, so
/// one odd path must not move it: every path has to name the same root
/// ROOT, as ROOT/keys/<kind>/<xx>/<file>.
class KeystoreRootFinder {
 public:
  /// Takes one listed key path; an empty one says nothing.
  void Add(std::string_view keyPath);
  /// A path was relative, held "." or "..", had another shape, or named
  /// another root than the ones before it.
  bool Failed() const { return failed_; }
  /// The root every path taken names; empty when none was taken or Failed.
  std::string Root() const { return failed_ ? std::string() : root_; }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  // Key files share a few hundred directories: each one's root is worked
  // out once.
  std::unordered_map<std::string, std::string, Hash, std::equal_to<>> rootOfDir_;
  std::string root_;
  bool failed_ = false;
};

}  // namespace corvane::nsc
