#pragma once
// nsc's own configuration file (nsc.json), found and read the way nsc does:
// where the store is and which operator it takes for current. What nsc
// prints stays the authority; this only tells ahead of running it.

#include <optional>
#include <string>

#include "nsc/runner.h"

namespace corvane::nsc {

/// What nsc.json holds that corvane reads.
struct NscConfig {
  std::string StoreRoot;  // "store_root"
  std::string Operator;   // "operator", empty when none
};

/// The configuration file nsc reads when run with the flags: in
/// --config-dir or -H, else in $NSC_HOME, else in nsc's default directory
/// ($XDG_CONFIG_HOME or ~/.config, then nats/nsc; ~/.nsc when only that one
/// holds a configuration file). A leading "~" is the home directory.
std::string NscConfigFile(const Dirs& dirs);

/// The configuration in the file; none when it is missing, not a regular
/// file, or not a JSON object whose two keys are absent or texts.
std::optional<NscConfig> ReadNscConfig(const std::string& path);

}  // namespace corvane::nsc
