/*
 * Turns a path the user typed into the one that gets written. A leading "~/" becomes the home
 * directory, and a relative path is placed under the working directory. homeDir prefers HOME and
 * falls back to the password entry of the real user id. fullPath builds on expandPath.
 */
#include "ui/actions/expand_path.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "nsc/filepath.h"

namespace corvane::ui {

namespace {

std::string homeDir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  // If the entry does not fit this buffer, getpwuid_r fails and the home directory counts as
  // unknown.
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
  // For example, "~/keys/a.nk" with home "/home/x" becomes Join("/home/x", "keys/a.nk").
  return nsc::filepath::Join(home, std::string_view(path).substr(2));
}

}  // namespace corvane::ui

namespace corvane::ui {

std::string fullPath(const std::string& path) {
  std::string out = expandPath(path);
  if (out.empty() || out.starts_with("/")) return out;
  std::error_code ec;
  const std::string cwd = std::filesystem::current_path(ec).string();
  if (ec || cwd.empty()) return out;
  std::string_view rest = out;
  while (rest.starts_with("./")) rest.remove_prefix(2);
  // "./" or "././" gives cwd itself, and "./a" gives cwd + "/a"; a cwd of "/" is emptied so the
  // result is "/a", not "//a".
  if (rest.empty() || rest == ".") return cwd;
  // Not cleaned: ".." after a link is the kernel's to resolve, as nsc's write does.
  return (cwd == "/" ? "" : cwd) + "/" + std::string(rest);
}

}  // namespace corvane::ui
