#include "nsc/env.h"

#include "base/strings.h"
#include "nsc/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace corvane::nsc {
namespace {

bool equalFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// $HOME, else the password database; empty when neither knows.
std::string homeDir() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found || !pw.pw_dir) {
    return {};
  }
  return pw.pw_dir;
}

// A table row split into its trimmed cells, read by nsc's three columns: the
// setting and its "set" mark never hold a bar, so the value is all that
// follows them up to the row's closing bar, bars in a name included. A row
// with no inner bar is one cell; one with a single inner bar, two.
std::vector<std::string> cells(std::string_view line) {
  if (line.starts_with('|')) line.remove_prefix(1);
  if (line.ends_with('|')) line.remove_suffix(1);
  std::vector<std::string> out;
  for (int column = 0; column < 2; ++column) {
    const size_t bar = line.find('|');
    if (bar == std::string_view::npos) break;
    out.emplace_back(base::TrimSpace(line.substr(0, bar)));
    line.remove_prefix(bar + 1);
  }
  out.emplace_back(base::TrimSpace(line));
  return out;
}

// A path as nsc env shows it: nsc writes "~" in place of the home directory
// wherever the path's text begins with it, a "/" after it or not, so "~2"
// stands for the home directory followed by "2" (HOME=/x/h, /x/h2).
std::string envPath(const std::string& value) {
  if (!value.starts_with('~')) return value;
  const std::string home = homeDir();
  if (home.empty()) return value;
  return home + value.substr(1);
}

}  // namespace

std::string expandHome(const std::string& path) {
  if (path != "~" && !path.starts_with("~/")) return path;
  const std::string home = homeDir();
  if (home.empty()) return path;
  return CleanPath(home + "/" + path.substr(1));
}

Env ParseEnv(const std::string& text) {
  Env env;
  const std::string clean = StripANSI(text);
  std::string_view rest = clean;
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    const std::string_view line = base::TrimSpace(rest.substr(0, nl));
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    if (!line.starts_with("|")) continue;
    const auto row = cells(line);
    if (row.size() < 2) continue;
    const std::string& key = row.front();
    const std::string& value = row.back();
    const bool set = row.size() >= 3 && equalFold(row[1], "Yes");
    if (key == "Current Store Dir") {
      env.StoreDir = envPath(value);
    } else if (key == "Default Stores Dir") {
      env.DefaultStores = envPath(value);
    } else if (key == "Current Operator") {
      env.Operator = value;
    } else if (key == "Current Account") {
      env.Account = value;
    } else if (key == "From CWD") {
      env.FromCWD = equalFold(value, "Yes");
    } else if (key.starts_with("$NKEYS_PATH")) {
      env.KeysDir = envPath(value);
      if (set) env.Keystore = env.KeysDir;
    } else if (set && key.starts_with("$NSC_HOME")) {
      env.ConfigDir = envPath(value);
    }
  }
  return env;
}

Expected<Env> LoadEnv(const Runner& runner) {
  const Result result = runner.Run({"env"});
  if (!result.OK()) return std::unexpected(Error("nsc env: " + result.Message()));
  Env env = ParseEnv(result.Stdout + "\n" + result.Stderr);
  if (env.StoreDir.empty()) {
    return std::unexpected(Error("nsc env: could not find the store directory in the output"));
  }
  return env;
}

}  // namespace corvane::nsc
