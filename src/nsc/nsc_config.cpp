#include "nsc/nsc_config.h"

#include <sys/stat.h>

#include <cstdlib>

#include "jwt/json_text.h"
#include "nsc/env.h"
#include "nsc/fileio.h"
#include "nsc/filepath.h"

namespace corvane::nsc {
namespace {

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The value of the environment variable, or empty.
std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// A text key of the object: absent or null is empty, another type fails.
bool textOf(const nlohmann::json& object, const char* key, std::string& out) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

}  // namespace

std::string NscConfigFile(const Dirs& dirs) {
  // As nsc's root command settles it: the flag, else NSC_HOME, else home.NscConfigHome.
  std::string dir = dirs.ConfigDir();
  if (dir.empty()) dir = variable("NSC_HOME");
  if (dir.empty()) {
    std::string base = variable("XDG_CONFIG_HOME");
    if (base.empty()) base = expandHome("~/.config");
    dir = filepath::Join(base, "nats/nsc");
    const std::string old = expandHome("~/.nsc");
    if (!exists(dir + "/nsc.json") && exists(old + "/nsc.json")) dir = old;
  }
  return filepath::Join(expandHome(dir), "nsc.json");
}

std::optional<NscConfig> ReadNscConfig(const std::string& path) {
  auto text = ReadFile(path);
  if (!text) return std::nullopt;
  auto json = jwt::ParseJson(*text);
  if (!json || !json->is_object()) return std::nullopt;
  NscConfig config;
  if (!textOf(*json, "store_root", config.StoreRoot) ||
      !textOf(*json, "operator", config.Operator)) {
    return std::nullopt;
  }
  return config;
}

}  // namespace corvane::nsc
