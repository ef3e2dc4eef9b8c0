/*
 * Joins a word list into one shell line, quoting each word unless ShellOp marked it, with a
 * leading NUL, as one of the eight syntax pieces in the table, which is written bare.
 */
#include "nsc/shell_line.h"

#include <algorithm>
#include <array>

namespace corvane::nsc {
namespace {

constexpr std::array<std::string_view, 8> kSyntax = {"(", ")", "&&", "||", "|", ">", "<", ";"};

// The syntax a ShellOp word stands for, or empty for any other word.
std::string_view syntaxOf(std::string_view word) {
  if (!word.starts_with('\0')) return {};
  // Drops the NUL marker so the rest can be matched against the table.
  word.remove_prefix(1);
  return std::find(kSyntax.begin(), kSyntax.end(), word) != kSyntax.end() ? word
                                                                          : std::string_view{};
}

}  // namespace

std::string ShellOp(std::string_view op) {
  return std::string(1, '\0') + std::string(op);
}

std::string ShellLine(const ArgList& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += " ";
    const std::string_view syntax = syntaxOf(word);
    // A marked word that is not in the table, such as ShellOp("&"), is quoted like any other word.
    line += syntax.empty() ? ShellQuote(word) : std::string(syntax);
  }
  return line;
}

}  // namespace corvane::nsc
