#pragma once
// Whether nsc can load a time zone: it reads --locale with Go's
// time.LoadLocation, which finds the name in $ZONEINFO and then in the
// system's zoneinfo directories. Checked in the editor, so that a zone nsc
// refuses is refused in its row.

#include <optional>
#include <string>
#include <vector>

namespace corvane::nsc {

/// Where Go looks a zone up, in its order: $ZONEINFO when set, then the
/// system's zoneinfo directories.
std::vector<std::string> ZoneSources();

/// None for a zone nsc loads: none ("", "UTC"), "Local", or a file of time
/// zone information under one of the sources; otherwise why not, naming the
/// zone. A name only a zip archive of zones could hold is not judged here.
std::optional<std::string> CheckTimeZone(const std::string& name,
                                         const std::vector<std::string>& sources = ZoneSources());

}  // namespace corvane::nsc
