// The time zone check on zoneinfo directories made for the test: Go's order
// of sources, its refusals, and what a zip archive leaves unjudged.

#include "nsc/time_zone.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/scratch_dir.h"

namespace corvane::nsc {
namespace {

void write(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

TEST(TimeZoneTest, LooksTheNameUpAsGoDoes) {
  corvane::testing::ScratchDir first, second;
  write(first.Path() / "Moon/Base", "TZif2 and the rest");
  write(first.Path() / "Moon/Notes", "# not a zone");
  write(second.Path() / "Moon/Notes", "TZif2");  // a later source may hold it
  write(second.Path() / "Moon/Other", "TZif2");
  const std::vector<std::string> sources = {first.Path().string(), second.Path().string()};
  const std::string hint = " (use an IANA name such as Europe/Rome)";
  struct Case {
    const char* name;
    std::string error;  // empty: taken
  } cases[] = {
      {"", ""},
      {"UTC", ""},
      {"Local", ""},
      {"Moon/Base", ""},
      {"Moon/Other", ""},
      {"Moon/Notes", ""},
      {"Moon/Gone", "unknown time zone \"Moon/Gone\"" + hint},
      {"Moon", "time zone \"Moon\": a directory of zones, not a zone" + hint},
      {"Moon/Base/x", "time zone \"Moon/Base/x\": Not a directory" + hint},
      {"Moon/../Moon/Base", "time zone \"Moon/../Moon/Base\": not a zone name" + hint},
      {"/Moon/Base", "time zone \"/Moon/Base\": not a zone name" + hint},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> got = CheckTimeZone(c.name, sources);
    EXPECT_EQ(got.value_or(""), c.error);
  }
  // Only the first source: the file there is no zone.
  EXPECT_EQ(CheckTimeZone("Moon/Notes", {first.Path().string()}),
            "time zone \"Moon/Notes\": not time zone information" + hint);
  // A zip archive of zones is read first by Go, and not here.
  EXPECT_EQ(CheckTimeZone("Moon/Gone", {"/somewhere/zoneinfo.zip", first.Path().string()}),
            std::nullopt);
}

TEST(TimeZoneTest, ZoneinfoComesFirst) {
  const char* saved = std::getenv("ZONEINFO");
  const std::string kept = saved != nullptr ? saved : "";
  setenv("ZONEINFO", "/custom/zones", 1);
  const std::vector<std::string> sources = ZoneSources();
  if (saved != nullptr) {
    setenv("ZONEINFO", kept.c_str(), 1);
  } else {
    unsetenv("ZONEINFO");
  }
  ASSERT_FALSE(sources.empty());
  EXPECT_EQ(sources.front(), "/custom/zones");
  EXPECT_EQ(sources[1], "/usr/share/zoneinfo");
}

}  // namespace
}  // namespace corvane::nsc
