/*
 * Creates a private temporary directory with mkdtemp, removes it recursively on destruction, and
 * writes small executable shell scripts into it.
 */
#include "support/scratch_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <system_error>

namespace corvane::testing {

namespace fs = std::filesystem;

ScratchDir::ScratchDir(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the XXXXXX in place, so pattern holds the real name afterwards. On failure
  // dir_ stays empty and the destructor removes nothing.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed for " << pattern;
    return;
  }
  dir_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  if (!dir_.empty()) fs::remove_all(dir_, ec);
}

std::string ScratchDir::Script(const fs::path& path, const std::string& body) const {
  const fs::path full = dir_ / path;
  fs::create_directories(full.parent_path());
  std::ofstream(full) << "#!/bin/sh\n" << body << "\n";
  // Mode 0744: the owner may read, write and run it; everyone else may only read it.
  fs::permissions(full, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  return full.string();
}

}  // namespace corvane::testing
