#include "ui/actions/file_checks.h"

#include <sys/stat.h>

#include <filesystem>

#include "base/strings.h"
#include "ui/actions/expand_path.h"

namespace corvane::ui {
namespace {

namespace fs = std::filesystem;

// The path absolute, with every existing link resolved and the rest cleaned.
fs::path resolved(const std::string& path) {
  std::error_code ec;
  fs::path abs = fs::absolute(path, ec);
  if (ec) return fs::path(path).lexically_normal();
  fs::path real = fs::weakly_canonical(abs, ec);
  return ec ? abs.lexically_normal() : real;
}

}  // namespace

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

bool insideDir(const std::string& path, const std::string& dir) {
  if (path.empty() || dir.empty()) return false;
  const fs::path p = resolved(path);
  const fs::path d = resolved(dir);
  auto pi = p.begin();
  for (auto di = d.begin(); di != d.end(); ++di, ++pi) {
    if (di->empty()) continue;  // the empty last element of a trailing slash
    if (pi == p.end() || *pi != *di) return false;
  }
  return true;
}

}  // namespace corvane::ui
