#include "ui/actions/name_check.h"

namespace corvane::ui {

std::optional<std::string> validName(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "a name is required";
  if (text.find_first_of("/\\ \t") != std::string::npos) return "no spaces or slashes";
  // nsc joins the name into a path: these two would leave the store's directories.
  if (text == "." || text == "..") return "a name cannot be . or ..";
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return "no control characters";
  }
  if (text[0] == '-') return "a name cannot begin with -";
  return std::nullopt;
}

}  // namespace corvane::ui
