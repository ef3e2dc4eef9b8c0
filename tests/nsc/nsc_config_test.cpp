// nsc's configuration file is found where nsc finds it, and read only when it
// is a regular file holding what nsc itself would accept.
#include "nsc/nsc_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/scoped_env.h"
#include "support/scratch_dir.h"
#include "support/temp_store.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;

// Each case sets the flags and environment, clears and recreates the two default files, then
// compares the path NscConfigFile picks. The cases give the order: a flag wins over NSC_HOME,
// --config-dir wins over -H, NSC_HOME wins over --data-dir, and the default directory wins over
// ~/.nsc unless only ~/.nsc/nsc.json exists.
TEST(NscConfigFileTest, FlagsThenNscHomeThenTheDefaultDirectories) {
  testing::ScratchDir home("corvane-home");
  const std::string h = home.Path().string();
  // HOME points at a scratch directory, so "~/conf" and both default directories resolve inside it
  // and never touch the real home.
  const ScopedEnv homeVar("HOME", h.c_str());
  struct Case {
    const char* name;
    std::string all, config, data;  // -H, --config-dir, --data-dir
    const char* nscHome;            // null: unset
    const char* xdg;                // null: unset
    bool oldConfig;                 // ~/.nsc/nsc.json exists
    bool newConfig;                 // the default directory's nsc.json exists
    std::string want;
  };
  // Worked case: with no flags, NSC_HOME unset and XDG_CONFIG_HOME "/xdg", the file is
  // /xdg/nats/nsc/nsc.json; with "/c/" for --config-dir the trailing slash does not double, giving
  // /c/nsc.json.
  const Case cases[] = {
      {"-H", "/h", "", "", "/env", nullptr, false, false, "/h/nsc.json"},
      {"--config-dir over -H", "/h", "/c/", "", "/env", nullptr, false, false, "/c/nsc.json"},
      {"a home-relative flag", "", "~/conf", "", nullptr, nullptr, false, false,
       h + "/conf/nsc.json"},
      {"NSC_HOME", "", "", "/d", "/env", nullptr, false, false, "/env/nsc.json"},
      {"the default", "", "", "", nullptr, nullptr, false, false, h + "/.config/nats/nsc/nsc.json"},
      {"XDG_CONFIG_HOME", "", "", "", nullptr, "/xdg", false, false, "/xdg/nats/nsc/nsc.json"},
      {"only the old one exists", "", "", "", nullptr, nullptr, true, false, h + "/.nsc/nsc.json"},
      {"both exist", "", "", "", nullptr, nullptr, true, true, h + "/.config/nats/nsc/nsc.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedEnv nscHome("NSC_HOME", c.nscHome);
    const ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    // Both default directories are removed before each case, so a file made for an earlier case
    // cannot decide a later one.
    fs::remove_all(home.Path() / ".nsc");
    fs::remove_all(home.Path() / ".config");
    if (c.oldConfig) {
      fs::create_directories(home.Path() / ".nsc");
      std::ofstream(home.Path() / ".nsc" / "nsc.json") << "{}";
    }
    if (c.newConfig) {
      fs::create_directories(home.Path() / ".config" / "nats" / "nsc");
      std::ofstream(home.Path() / ".config" / "nats" / "nsc" / "nsc.json") << "{}";
    }
    Dirs dirs;
    dirs.All = c.all;
    dirs.Config = c.config;
    dirs.Data = c.data;
    EXPECT_EQ(NscConfigFile(dirs), c.want);
  }
}

// A missing file, text that is not JSON, a JSON array and a number where a string belongs all give
// no value. "{}" gives empty fields, and a null operator gives an empty operator name.
TEST(ReadNscConfigTest, ReadsTheStoreAndOperatorOfWhatNscAccepts) {
  testing::ScratchDir dir("corvane-config");
  const std::string path = (dir.Path() / "nsc.json").string();
  struct Case {
    const char* name;
    const char* text;  // null: no file
    std::optional<NscConfig> want;
  };
  const Case cases[] = {
      {"no file", nullptr, std::nullopt},
      {"nsc's own", R"({"store_root":"/s","operator":"acme","account":"A","last_update":1})",
       NscConfig{"/s", "acme"}},
      {"no operator", R"({"store_root":"/s","operator":null})", NscConfig{"/s", ""}},
      {"empty", "{}", NscConfig{}},
      {"not JSON", "{store_root", std::nullopt},
      {"not an object", R"(["/s"])", std::nullopt},
      {"a number for a text", R"({"store_root":1})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(path);
    if (c.text != nullptr) std::ofstream(path) << c.text;
    const std::optional<NscConfig> got = ReadNscConfig(path);
    // ASSERT rather than EXPECT, so got and want are dereferenced below only when both hold a
    // value.
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_EQ(got->StoreRoot, c.want->StoreRoot);
      EXPECT_EQ(got->Operator, c.want->Operator);
    }
  }
  // A FIFO would hang the read: it is no configuration.
  fs::remove(path);
  // The regular file is removed first so that mkfifo can create the FIFO at the same path. The
  // test returns only if ReadNscConfig turns the FIFO down without opening it for reading.
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  EXPECT_FALSE(ReadNscConfig(path));
}

// What the real nsc writes reads back as its own env reports it.
TEST(ReadNscConfigTest, ReadsWhatNscWrote) {
  // Adding an operator with the real nsc writes its configuration, and this checks that
  // NscConfigFile finds that file from the store's directory flags.
  testing::TempStore temp;
  temp.Nsc({"add", "operator", "-n", "acme"});
  const auto config = ReadNscConfig(NscConfigFile(temp.Dirs()));
  ASSERT_TRUE(config);
  // The store root nsc wrote is the temp store's own directory.
  EXPECT_EQ(config->StoreRoot, temp.Dir().string());
  EXPECT_EQ(config->Operator, "acme");
}

}  // namespace
}  // namespace corvane::nsc
