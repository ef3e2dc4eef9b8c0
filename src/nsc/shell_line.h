#pragma once
// How a plan shows a step corvane runs itself: as one line that a shell runs
// the same way, every word quoted as the shell reads it and the few pieces of
// shell syntax the line needs ("||", "&&", ">", "(" ...) left bare.

#include <string>
#include <string_view>

#include "nsc/runner.h"

namespace corvane::nsc {

/// The word for a piece of shell syntax in a shown line, one of ( ) && || |
/// > < ;: ShellLine writes it bare. No argument nsc could be given is such a
/// word (it starts with NUL).
std::string ShellOp(std::string_view op);

/// The words as one shell line: each through ShellQuote, the ShellOp words as
/// their syntax.
std::string ShellLine(const ArgList& words);

}  // namespace corvane::nsc
