/*
 * Gives each test a fresh temporary directory, points every nsc directory (dirs_.All) at it, runs
 * nsc there through an Exec built from those directories, and deletes the directory at the end.
 */
#include "support/temp_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <system_error>

namespace corvane::testing {

TempStore::TempStore() {
  std::string pattern = (std::filesystem::temp_directory_path() / "corvane-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
  }
  dir_ = pattern;
  dirs_.All = dir_.string();
  exec_ = nsc::Exec(dirs_);
}

TempStore::~TempStore() {
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

nsc::Result TempStore::Nsc(const nsc::ArgList& args) const {
  nsc::Result r = exec_.Run(args);
  // A failed command fails the current test with the command line, exit code and both outputs, but
  // the result is still returned so the caller can go on.
  if (!r.OK()) {
    std::string line = "nsc";
    for (const auto& a : args) line += " " + a;
    ADD_FAILURE() << line << "\nexit " << r.ExitCode << "\n" << r.Stdout << r.Stderr;
  }
  return r;
}

}  // namespace corvane::testing
