// Which directories let another user put a file or a link where a secret goes.
#include "nsc/private_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/scratch_dir.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;

TEST(OthersCanReplaceTest, JudgesEveryDirectoryOnTheWay) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give directories away";
  corvane::testing::ScratchDir scratch("corvane-private");
  const fs::path root = scratch.Path();
  const auto dir = [&](const std::string& name, unsigned mode, uid_t uid = 0, gid_t gid = 0) {
    const fs::path p = root / name;
    fs::create_directories(p);
    EXPECT_EQ(::chown(p.c_str(), uid, gid), 0);
    fs::permissions(p, fs::perms(mode));
    return p;
  };
  const fs::path own = dir("own", 0755);
  const fs::path sticky = dir("sticky", 01777);
  const fs::path open = dir("open", 0777);
  const fs::path group = dir("group", 0770, 0, 12345);
  const fs::path theirs = dir("theirs", 0700, 65534, 65534);
  const fs::path below = dir("open/below", 0700);
  const struct {
    std::string name;
    fs::path dir;
    SecretWay way;
    std::string refused;  // the directory named, or empty
  } cases[] = {
      {"own", own, SecretWay::kCreate, ""},
      {"not there yet, in one's own", own / "new" / "deeper", SecretWay::kCreate, ""},
      {"sticky, renamed into", sticky, SecretWay::kRename, ""},
      {"sticky, created in", sticky, SecretWay::kCreate, sticky.string()},
      {"below a sticky one", sticky / "new", SecretWay::kCreate, ""},
      {"open to all", open, SecretWay::kRename, open.string()},
      {"below one open to all", below, SecretWay::kRename, open.string()},
      {"group-writable", group, SecretWay::kRename, group.string()},
      {"another user's", theirs, SecretWay::kRename, theirs.string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> why = OthersCanReplace(c.dir.string(), c.way);
    if (c.refused.empty()) {
      EXPECT_EQ(why, std::nullopt);
    } else {
      ASSERT_TRUE(why.has_value());
      EXPECT_TRUE(why->starts_with(c.refused + " ")) << *why;
    }
  }
}

}  // namespace
}  // namespace corvane::nsc
