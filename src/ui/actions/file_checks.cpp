#include "ui/actions/file_checks.h"

#include <sys/stat.h>

#include "base/strings.h"
#include "ui/actions/expand_path.h"

namespace corvane::ui {

std::optional<std::string> existingFile(const std::string& text) {
  const std::string typed(base::TrimSpace(text));
  if (typed.empty()) return "a file is required";
  struct stat st {};
  if (::stat(expandPath(typed).c_str(), &st) != 0) return "cannot read " + typed;
  if (S_ISDIR(st.st_mode)) return typed + " is a directory";
  if (!S_ISREG(st.st_mode)) return typed + " is not a regular file";
  return std::nullopt;
}

bool webAddress(const std::string& text) {
  const std::string_view typed = base::TrimSpace(text);
  return typed.starts_with("http://") || typed.starts_with("https://");
}

std::optional<std::string> jwtSource(const std::string& text) {
  if (webAddress(text)) return std::nullopt;
  return existingFile(text);
}

Validator nonEmpty(const std::string& noun) {
  return [noun](const std::string& text) -> std::optional<std::string> {
    if (base::TrimSpace(text).empty()) return "a " + noun + " is required";
    return std::nullopt;
  };
}

}  // namespace corvane::ui
