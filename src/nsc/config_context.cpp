// nsc settles its context in LoadOrInit and ContextConfig.SetDefaults
// (nsc v2.15): the configuration file of its configuration directory, then
// a context found from the working directory, then --data-dir, then the
// operator kept only while the store's operators allow it. Every step here
// follows one of those; wherever nsc would do something this cannot see
// (write a first configuration, fail, take the working directory's
// context), there is no answer and the caller asks nsc.
#include "nsc/config_context.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/strings.h"
#include "jwt/json_text.h"
#include "nsc/fileio.h"
#include "nsc/filepath.h"
#include "nsc/paths.h"

namespace corvane::nsc {
namespace {

// HOME as go-homedir reads it; empty when unset or empty (it would then ask
// the system another way).
std::string home() {
  const char* h = std::getenv("HOME");
  return h != nullptr ? h : "";
}

// The working directory as Go's os.Getwd gives it to nsc: $PWD when it names
// the same directory, so a path through a link stays as typed.
std::string workingDir() {
  struct stat dot {};
  struct stat pwd {};
  const char* env = std::getenv("PWD");
  if (env != nullptr && env[0] == '/' && ::stat(".", &dot) == 0 && ::stat(env, &pwd) == 0 &&
      dot.st_dev == pwd.st_dev && dot.st_ino == pwd.st_ino) {
    return env;
  }
  std::vector<char> buf(4096);
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE || buf.size() > (1u << 20)) return "";
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

// nsc's Expand: "~" and "~/…" through the home directory, then made
// absolute against the working directory; none where nsc fails.
std::optional<std::string> expand(const std::string& path, const std::string& cwd) {
  std::string out = path;
  if (!out.empty() && out[0] == '~') {
    if (out.size() > 1 && out[1] != '/' && out[1] != '\\') return std::nullopt;
    if (home().empty()) return std::nullopt;
    out = filepath::Join(home(), out.substr(1));
  }
  if (!out.empty() && out[0] == '/') return CleanPath(out);
  return filepath::Join(cwd, out);
}

// Whether a ".nsc" entry may be at dir: any entry counts, and so does a look
// that fails for another reason than its absence.
bool markerAt(const std::string& dir) {
  const std::string marker = dir == "/" ? "/.nsc" : dir + "/.nsc";
  struct stat st {};
  if (::lstat(marker.c_str(), &st) == 0) return true;
  return errno != ENOENT && errno != ENOTDIR;
}

// Whether nsc could find a context from the working directory (GetCwdCtx):
// an operator marker in it, above it or in a directory just below it.
bool cwdMayGiveContext(const std::string& cwd) {
  for (std::string dir = cwd;;) {
    if (markerAt(dir)) return true;
    if (dir == "/") break;
    const size_t slash = dir.rfind('/');
    dir = slash == 0 ? "/" : dir.substr(0, slash);
  }
  auto entries = ListDir(cwd);
  if (!entries) return true;
  return std::any_of(entries->begin(), entries->end(), [&](const DirEntry& e) {
    return markerAt(cwd == "/" ? "/" + e.name : cwd + "/" + e.name);
  });
}

// The configuration directory nsc uses without a flag or NSC_HOME.
std::optional<std::string> defaultConfigDir(const std::string& cwd) {
  if (home().empty()) return std::nullopt;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string config =
      xdg != nullptr && *xdg != '\0' ? xdg : filepath::Join(home(), ".config");
  const std::string fresh = filepath::Join(config, "nats/nsc");
  const std::string old = filepath::Join(home(), ".nsc");
  if (!Exists(fresh + "/nsc.json") && Exists(old + "/nsc.json")) return expand(old, cwd);
  return expand(fresh, cwd);
}

// nsc's configuration file as Go's json decodes it into its struct; none
// when nsc would refuse it or take it for a first run.
struct Config {
  std::string storeRoot, operatorName;
};
std::optional<Config> readConfig(const std::string& file) {
  auto text = ReadFile(file);
  if (!text) return std::nullopt;
  // Go refuses a byte-order mark; the parser here would skip it.
  if (text->starts_with("\xEF\xBB\xBF")) return std::nullopt;
  auto json = jwt::ParseJson(*text);
  if (!json || !json->is_object()) return std::nullopt;
  Config out;
  bool any = false;
  for (const auto& [key, value] : json->items()) {
    std::string lower = key;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool text = lower == "store_root" || lower == "operator" || lower == "account" ||
                      lower == "github_updates";
    if (!text && lower != "last_update") continue;
    // Go matches a field's name in any letter case: only the exact one is read here.
    if (lower != key) return std::nullopt;
    if (value.is_null()) continue;
    if (text) {
      if (!value.is_string()) return std::nullopt;
      const std::string s = value.get<std::string>();
      any = any || !s.empty();
      if (key == "store_root") out.storeRoot = s;
      if (key == "operator") out.operatorName = s;
    } else {
      if (!value.is_number_integer()) return std::nullopt;
      if (value.is_number_unsigned() && value.get<uint64_t>() > INT64_MAX) return std::nullopt;
      any = any || value.get<int64_t>() != 0;
    }
  }
  if (!any) return std::nullopt;
  return out;
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The store's operators as nsc lists them: entries with a ".nsc" inside;
// none when nsc might read a name otherwise (it trims names, Unicode spaces
// too) or the store cannot be listed.
std::optional<std::vector<std::string>> operatorsIn(const std::string& root) {
  auto entries = ListDir(root);
  if (!entries) return std::nullopt;
  std::vector<std::string> out;
  for (const DirEntry& e : *entries) {
    const unsigned char first = e.name.front();
    const unsigned char last = e.name.back();
    if (isSpace(e.name.front()) || isSpace(e.name.back()) || first >= 0x80 || last >= 0x80) {
      return std::nullopt;
    }
    if (Exists(filepath::Join(root, e.name) + "/.nsc")) out.push_back(e.name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<std::string> configDirIn(const Dirs& dirs, const std::string& cwd) {
  // -H stands for all three directories, whatever else is given.
  std::string configFlag = dirs.ConfigDir();
  if (configFlag.empty()) {
    if (const char* env = std::getenv("NSC_HOME")) configFlag = env;
  }
  return configFlag.empty() ? defaultConfigDir(cwd) : expand(configFlag, cwd);
}

}  // namespace

std::optional<std::string> ConfigDirOf(const Dirs& dirs) {
  const std::string cwd = workingDir();
  if (cwd.empty()) return std::nullopt;
  return configDirIn(dirs, cwd);
}

std::optional<std::string> DataDirOf(const Dirs& dirs) {
  if (dirs.DataDir().empty()) return "";
  const std::string cwd = workingDir();
  if (cwd.empty()) return std::nullopt;
  return expand(dirs.DataDir(), cwd);
}

std::optional<ConfiguredContext> ContextFromConfig(const Dirs& dirs) {
  if (std::getenv("NSC_CWD_ONLY") != nullptr) return std::nullopt;
  const std::string cwd = workingDir();
  if (cwd.empty()) return std::nullopt;
  const std::optional<std::string> configDir = configDirIn(dirs, cwd);
  if (!configDir) return std::nullopt;
  const std::optional<Config> config = readConfig(filepath::Join(*configDir, "nsc.json"));
  if (!config || cwdMayGiveContext(cwd)) return std::nullopt;

  std::string root = config->storeRoot;
  if (!dirs.DataDir().empty()) {
    const std::optional<std::string> data = expand(dirs.DataDir(), cwd);
    if (!data) return std::nullopt;
    root = *data;
  }
  if (root.empty() || !IsDirectory(root)) return std::nullopt;
  const std::optional<std::vector<std::string>> operators = operatorsIn(root);
  if (!operators) return std::nullopt;
  ConfiguredContext out{root, ""};
  if (operators->size() == 1) {
    out.Operator = operators->front();
  } else if (std::find(operators->begin(), operators->end(), config->operatorName) !=
             operators->end()) {
    out.Operator = config->operatorName;
  }
  return out;
}

}  // namespace corvane::nsc
