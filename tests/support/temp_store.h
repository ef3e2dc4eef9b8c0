#pragma once
// A scratch nsc home in a temporary directory, driven by the real nsc with -H
// so that nothing touches the user's own nsc home or keystore.

#include <filesystem>
#include <string>

#include "nsc/runner.h"

namespace corvane::testing {

class TempStore {
 public:
  /// A new, empty directory; nsc runs with -H pointing at it.
  TempStore();
  ~TempStore();
  TempStore(const TempStore&) = delete;
  TempStore& operator=(const TempStore&) = delete;

  /// The -H directory (store, keystore and config all live below it).
  const std::filesystem::path& Dir() const { return dir_; }
  /// The directory flags to hand to nsc and to corvane.
  const nsc::Dirs& Dirs() const { return dirs_; }
  /// A runner like the one corvane builds, bound to this directory.
  const nsc::Exec& Runner() const { return exec_; }

  /// Runs nsc and fails the current test (with nsc's output) when it fails.
  nsc::Result Nsc(const nsc::ArgList& args) const;

 private:
  std::filesystem::path dir_;
  nsc::Dirs dirs_;
  nsc::Exec exec_;
};

}  // namespace corvane::testing
