/*
 * Predicts whether nsc would accept a --locale zone name by looking at the same files Go's zone
 * loader reads. ZoneSources lists the places to search in Go's order. CheckTimeZone walks those
 * places and asks readZone about each one, and readZone sorts a path into found, absent or refused
 * by whether it exists, what kind of file it is, and its four-byte header. The first refusal is
 * kept for the message while the search goes on.
 */
#include "nsc/time_zone.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "base/quote.h"

namespace corvane::nsc {
namespace {

// Appended to every message that refuses a zone.
constexpr char kExample[] = " (use an IANA name such as Europe/Rome)";

// What reading the zone's file tells: found and valid, absent, or refused.
enum class Lookup { found, absent, refused };

// why is empty for found and absent; for refused it holds the reason shown after the zone's name.
struct Outcome {
  Lookup result;
  std::string why;
};

Outcome readZone(const std::string& source, const std::string& name) {
  const std::string path = source + "/" + name;
  std::error_code ec;
  // The error_code overload reports failures in ec instead of throwing.
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) {
    // Go moves on to the next source only when the file does not exist.
    if (ec && ec != std::errc::no_such_file_or_directory) return {Lookup::refused, ec.message()};
    return {Lookup::absent, ""};
  }
  if (std::filesystem::is_directory(status)) {
    return {Lookup::refused, "a directory of zones, not a zone"};
  }
  std::ifstream in(path, std::ios::binary);
  char magic[4] = {};
  // A file shorter than four bytes fails the read. If the stream never opened, errno from the
  // failed open gives the reason; otherwise the file is too short to be zone data.
  if (!in.read(magic, sizeof magic)) {
    if (!in.is_open()) return {Lookup::refused, std::strerror(errno)};
    return {Lookup::refused, "not time zone information"};
  }
  // Only the four-byte "TZif" header is checked, not the rest of the file.
  if (std::string_view(magic, sizeof magic) != "TZif") {
    return {Lookup::refused, "not time zone information"};
  }
  return {Lookup::found, ""};
}

}  // namespace

std::vector<std::string> ZoneSources() {
  std::vector<std::string> sources;
  // An empty ZONEINFO counts as unset.
  if (const char* env = std::getenv("ZONEINFO"); env != nullptr && *env != '\0') {
    sources.emplace_back(env);
  }
  for (const char* dir :
       {"/usr/share/zoneinfo", "/usr/share/lib/zoneinfo", "/usr/lib/locale/TZ", "/etc/zoneinfo"}) {
    sources.emplace_back(dir);
  }
  return sources;
}

std::optional<std::string> CheckTimeZone(const std::string& name,
                                         const std::vector<std::string>& sources) {
  // Empty, "UTC" and "Local" never touch the file system.
  if (name.empty() || name == "UTC" || name == "Local") return std::nullopt;
  // Refuses names that could reach outside the sources, such as "../etc/passwd" or
  // "/etc/localtime".
  if (name.find("..") != std::string::npos || name[0] == '/' || name[0] == '\\') {
    return "time zone " + base::Quote(name) + ": not a zone name" + kExample;
  }
  bool unjudged = false;
  std::optional<std::string> firstRefusal;
  for (const std::string& source : sources) {
    // A source ending in ".zip" is never opened; it only marks the result as unjudged.
    if (source.ends_with(".zip")) {
      unjudged = true;
      continue;
    }
    const Outcome o = readZone(source, name);
    // A zone found in any source wins, even after an earlier source refused it.
    if (o.result == Lookup::found) return std::nullopt;
    if (o.result == Lookup::refused && !firstRefusal) {
      firstRefusal = "time zone " + base::Quote(name) + ": " + o.why;
    }
  }
  // A zip archive of zones is read first: it may hold what the directories refuse.
  if (unjudged) return std::nullopt;
  // Example: a name that is absent everywhere gets "unknown time zone", while "Europe", found as a
  // directory, gets the directory reason.
  if (firstRefusal) return *firstRefusal + kExample;
  return "unknown time zone " + base::Quote(name) + kExample;
}

}  // namespace corvane::nsc
