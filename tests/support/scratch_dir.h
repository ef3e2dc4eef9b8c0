#pragma once
// A temporary directory for one test, removed with everything in it at the
// end, with a maker for the small shell scripts that stand in for nsc.

#include <filesystem>
#include <string>

namespace corvane::testing {

class ScratchDir {
 public:
  /// A new, empty directory whose name starts with the prefix.
  explicit ScratchDir(const std::string& prefix = "corvane-test");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& Path() const { return dir_; }

  /// Writes an executable "#!/bin/sh" script with this body at the path
  /// (relative paths are taken inside the directory) and returns its path.
  std::string Script(const std::filesystem::path& path, const std::string& body) const;

 private:
  std::filesystem::path dir_;
};

}  // namespace corvane::testing
