#pragma once
// What `nsc env` reports: where the store is and what nsc considers current.

#include <string>

#include "base/error.h"
#include "nsc/runner.h"

namespace corvane::nsc {

struct Env {
  std::string StoreDir;       // "Current Store Dir"; never empty from LoadEnv
  std::string DefaultStores;  // "Default Stores Dir"
  std::string Operator;       // "Current Operator", empty when none
  std::string Account;        // "Current Account", empty when none
  std::string Keystore;       // $NKEYS_PATH, only when marked set
  std::string KeysDir;        // $NKEYS_PATH's value, set or not: the keystore nsc uses
  std::string ConfigDir;      // $NSC_HOME, only when marked set
  bool FromCWD = false;       // "From CWD" is Yes
};

/// The Env read from nsc env's table, each path with the home directory put
/// back where nsc wrote "~" for it; never fails, unknown rows are ignored.
Env ParseEnv(const std::string& text);

/// A leading "~" or "~/" replaced by the home directory; other paths unchanged.
std::string expandHome(const std::string& path);

/// Runs `nsc env` and reads it; fails with "nsc env: ..." texts.
Expected<Env> LoadEnv(const Runner& runner);

}  // namespace corvane::nsc
