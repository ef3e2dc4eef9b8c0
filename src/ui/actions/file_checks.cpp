#include "ui/actions/file_checks.h"

#include <sys/stat.h>

#include "base/quote.h"
#include "base/strings.h"
#include "nsc/edits/jwt_files.h"
#include "ui/actions/expand_path.h"
#include "ui/actions/name_check.h"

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

std::optional<std::string> importableJWT(const std::string& text) {
  if (auto err = existingFile(text)) return err;
  const std::string typed(base::TrimSpace(text));
  const Expected<std::string> name = nsc::NameInJWTFile(expandPath(typed));
  if (!name) return typed + " holds no JWT: " + name.error().Message();
  if (auto why = validName(*name)) {
    return "the JWT's name " + base::Quote(*name) + " cannot be used: " + *why;
  }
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
