#pragma once
// nsc's current store directory and operator as its own configuration file
// tells them, settled the way nsc v2.15 settles them, so that a check can
// learn them without running `nsc env`.

#include <optional>
#include <string>

#include "nsc/runner.h"

namespace corvane::nsc {

struct ConfiguredContext {
  std::string StoreDir;  // as nsc takes it, which Env::StoreDir reads back from nsc env
  std::string Operator;  // empty when nsc would have none
  bool operator==(const ConfiguredContext&) const = default;
};

/// The directory nsc, run with the directory flags of dirs in this
/// process's environment and working directory, reads nsc.json from: -H,
/// --config-dir or NSC_HOME, else its default under XDG_CONFIG_HOME or the
/// home directory; none when nsc could not tell (an unknown home directory,
/// a "~name" path).
std::optional<std::string> ConfigDirOf(const Dirs& dirs);

/// -H or --data-dir as nsc takes it (made absolute); empty when neither is
/// given, none when nsc could not tell.
std::optional<std::string> DataDirOf(const Dirs& dirs);

/// What nsc, run with the directory flags of dirs in this process's
/// environment and working directory, takes as its current store directory
/// and operator; none when only nsc can tell: NSC_CWD_ONLY is set, the
/// configuration file is missing (nsc's first run writes it), is no regular
/// file or holds what nsc refuses or reads as empty, a directory nsc looks at
/// for its working-directory context holds a ".nsc" entry, the home
/// directory is unknown, or the store directory or its listing is unreadable.
/// Reads a few directories and the configuration file; never writes.
std::optional<ConfiguredContext> ContextFromConfig(const Dirs& dirs);

}  // namespace corvane::nsc
