// Every committed seed and every input that once found a fault, fed to the
// same entries the fuzzers run: a parser that crashes, hangs or leaks on one
// of them again fails here, under the sanitizers, without clang.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/entries.h"

namespace corvane {
namespace fuzz {

// Names the parameter of a failing replay in the test's output.
void PrintTo(const Target& t, std::ostream* os) {
  *os << t.name;
}

}  // namespace fuzz
namespace {

namespace fs = std::filesystem;

fs::path fuzzDir() {
  const char* source = getenv("CORVANE_SOURCE_DIR");
  return fs::path(source != nullptr ? source : ".") / "fuzz";
}

std::vector<fs::path> filesIn(const fs::path& dir) {
  std::vector<fs::path> files;
  if (!fs::is_directory(dir)) return files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  return files;
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FuzzReplayTest, EveryTargetHasSeeds) {
  for (const fuzz::Target& t : fuzz::Targets()) {
    SCOPED_TRACE(t.name);
    EXPECT_FALSE(filesIn(fuzzDir() / "corpus" / t.name).empty());
  }
}

TEST(FuzzReplayTest, InputsBelongToKnownTargets) {
  for (const char* kind : {"corpus", "regressions"}) {
    for (const auto& entry : fs::directory_iterator(fuzzDir() / kind)) {
      SCOPED_TRACE(entry.path().string());
      EXPECT_NE(fuzz::FindTarget(entry.path().filename().string()), nullptr);
    }
  }
}

class FuzzReplay : public ::testing::TestWithParam<fuzz::Target> {};

TEST_P(FuzzReplay, SeedsAndRegressionsRun) {
  const fuzz::Target& t = GetParam();
  size_t fed = 0;
  for (const char* kind : {"corpus", "regressions"}) {
    for (const fs::path& file : filesIn(fuzzDir() / kind / t.name)) {
      SCOPED_TRACE(file.string());
      t.run(slurp(file));
      ++fed;
    }
  }
  EXPECT_GT(fed, 0u);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay,
                         ::testing::ValuesIn(fuzz::Targets().begin(), fuzz::Targets().end()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane
