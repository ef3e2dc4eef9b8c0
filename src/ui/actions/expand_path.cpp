#include "ui/actions/expand_path.h"

#include <cstdlib>
#include <filesystem>

namespace corvane::ui {
std::string expandPath(const std::string& path) {
  const char* home = std::getenv("HOME");
  if (!path.starts_with("~/") || home == nullptr || *home == '\0') return path;
  return (std::filesystem::path(home) / path.substr(2)).lexically_normal().string();
}
}  // namespace corvane::ui
