#pragma once
// corvane's own command line, read the way Go's flag package reads one so that
// nsc users meet the flags they know: one or two dashes, text values after "="
// or as the next word, reading ends at the first word that is not a flag.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "nsc/runner.h"

namespace corvane::nsc {

/// What the flags asked for.
struct CommandLine {
  Dirs dirs;  // Binary is "nsc" unless -nsc gave another
  bool version = false;
  bool mouse = false;
  bool json = false;
  bool tree = false;
};

/// Reads the arguments (without the program name) into out. Gives nothing when
/// they were read; otherwise the status to exit with, after the error (if any)
/// and the usage text went to err (-h and -help give 0, a bad flag 2).
std::optional<int> ParseCommandLine(const std::vector<std::string>& args, CommandLine& out,
                                    std::ostream& err);

}  // namespace corvane::nsc
