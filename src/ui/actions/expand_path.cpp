#include "ui/actions/expand_path.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "nsc/filepath.h"

namespace corvane::ui {

namespace {

std::string homeDir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return "";
}

}  // namespace

std::string expandPath(const std::string& path) {
  if (!path.starts_with("~/")) return path;
  const std::string home = homeDir();
  if (home.empty()) return path;
  return nsc::filepath::Join(home, std::string_view(path).substr(2));
}

}  // namespace corvane::ui
