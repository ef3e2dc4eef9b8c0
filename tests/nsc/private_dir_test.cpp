// Which directories let another user put a file or a link where a secret goes.
#include "nsc/private_dir.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/acl.h"
#include "support/scratch_dir.h"

namespace {

// The error that reading the ACL of gAclPath fails with, 0 for the
// system's own answer: the errors that matter cannot be had from a file
// system here.
std::string gAclPath;
std::atomic<int> gAclErrno{0};

}  // namespace

// Takes the place of the system's for this test program only.
extern "C" ssize_t lgetxattr(const char* path, const char* name, void* value,
                             size_t size) noexcept {
  if (const int err = gAclErrno.load(); err != 0 && gAclPath == path) {
    errno = err;
    return -1;
  }
  using Real = ssize_t (*)(const char*, const char*, void*, size_t);
  static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "lgetxattr"));
  return real(path, name, value, size);
}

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

// A link can be pointed elsewhere by whoever may write the directory that
// holds it, sticky or not: a sticky one, which is fine on the way, is not
// fine for a link, whatever the directories it leads to. A link where only
// this user can write is followed, and where it leads is judged.
TEST(OthersCanReplaceTest, JudgesTheDirectoryThatHoldsEachLink) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give directories away";
  corvane::testing::ScratchDir scratch("corvane-private-links");
  const fs::path root = scratch.Path();
  const auto dir = [&](const std::string& name, unsigned mode, uid_t uid = 0) {
    const fs::path p = root / name;
    fs::create_directories(p);
    EXPECT_EQ(::chown(p.c_str(), uid, uid), 0);
    fs::permissions(p, fs::perms(mode));
    return p;
  };
  const fs::path mine = dir("mine", 0700);
  const fs::path open = dir("open", 0777);
  const fs::path sticky = dir("sticky", 01777);
  const fs::path theirs = dir("theirs", 0755, 65534);
  const fs::path shared = dir("shared", 0777);
  fs::create_symlink(mine, open / "exp");
  fs::create_symlink(mine, sticky / "exp");
  fs::create_symlink(mine, theirs / "exp");
  fs::create_symlink(mine, root / "own-link");
  fs::create_symlink(shared, mine / "to-shared");
  fs::create_symlink("../mine", mine / "relative");
  const std::string tail =
      ": they could point it elsewhere before nsc writes; give the path it leads to, or pick a "
      "directory that only you can write to";
  const struct {
    std::string name;
    fs::path path;
    std::string why;  // empty when allowed
  } cases[] = {
      {"a link in a sticky directory", sticky / "exp",
       (sticky / "exp").string() + " is a symbolic link in " + sticky.string() +
           ", which other users can write" + tail},
      {"a link further up the way", sticky / "exp" / "keys",
       (sticky / "exp").string() + " is a symbolic link in " + sticky.string() +
           ", which other users can write" + tail},
      {"a link in a directory open to all", open / "exp",
       open.string() + " can be written by other users"},
      {"a link in another user's directory", theirs / "exp",
       theirs.string() + " belongs to another user"},
      {"a link of one's own to one's own", root / "own-link", ""},
      {"a relative link of one's own", mine / "relative" / "keys", ""},
      {"a link of one's own to a shared directory", mine / "to-shared",
       shared.string() + " can be written by other users"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const SecretWay way : {SecretWay::kCreate, SecretWay::kRename}) {
      const std::optional<std::string> why = OthersCanReplace(c.path.string(), way);
      if (c.why.empty()) {
        EXPECT_EQ(why, std::nullopt);
      } else {
        ASSERT_TRUE(why.has_value());
        EXPECT_TRUE(why->starts_with(c.why)) << *why;
      }
    }
  }
  // The file a secret is renamed onto: a link there is judged the same way.
  EXPECT_TRUE(OthersCanReplaceFile((sticky / "exp").string()).has_value());
  EXPECT_EQ(OthersCanReplaceFile((sticky / "u.creds").string()), std::nullopt);
  EXPECT_EQ(OthersCanReplaceFile((root / "own-link" / "u.creds").string()), std::nullopt);
  EXPECT_TRUE(OthersCanReplaceFile((open / "exp" / "u.creds").string()).has_value());
}

// With an ACL the group bits show its mask, and the group may be the
// owner's own: an entry that lets another user or group write makes the
// directory shared all the same. One that the mask cuts, or that lets
// nobody write, does not.
TEST(OthersCanReplaceTest, ADirectorySharedThroughAnACLIsNotPrivate) {
  using namespace corvane::testing;
  ScratchDir scratch("corvane-private-acl");
  const uint32_t other = ::geteuid() == 65534 ? 65533 : 65534;
  const struct {
    std::string name;
    std::vector<AclEntry> acl;
    bool shared;
  } cases[] = {
      {"a user given rwx",
       {{kAclUserObj, 7}, {kAclUser, 7, other}, {kAclGroupObj, 5}, {kAclMask, 7}, {kAclOther, 5}},
       true},
      {"a group given rwx",
       {{kAclUserObj, 7}, {kAclGroupObj, 5}, {kAclGroup, 7, other}, {kAclMask, 7}, {kAclOther, 5}},
       true},
      {"a user given r-x",
       {{kAclUserObj, 7}, {kAclUser, 5, other}, {kAclGroupObj, 5}, {kAclMask, 5}, {kAclOther, 5}},
       false},
      {"a user's rwx cut by the mask",
       {{kAclUserObj, 7}, {kAclUser, 7, other}, {kAclGroupObj, 5}, {kAclMask, 5}, {kAclOther, 5}},
       false},
      {"the owner named",
       {{kAclUserObj, 7},
        {kAclUser, 7, static_cast<uint32_t>(::geteuid())},
        {kAclGroupObj, 5},
        {kAclMask, 7},
        {kAclOther, 5}},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = scratch.Path() / "dir";
    fs::remove_all(dir);
    fs::create_directory(dir);
    fs::permissions(dir, fs::perms(0755));
    if (!SetAccessAcl(dir, c.acl)) GTEST_SKIP() << "the file system keeps no ACLs";
    for (const SecretWay way : {SecretWay::kCreate, SecretWay::kRename}) {
      const std::optional<std::string> why = OthersCanReplace(dir.string(), way);
      if (c.shared) {
        EXPECT_EQ(why, dir.string() +
                           " can be written by other users, who could put a file or a link of "
                           "theirs where the secret goes: pick a directory that only you can "
                           "write to");
      } else {
        EXPECT_EQ(why, std::nullopt);
      }
    }
    EXPECT_EQ(OthersCanReplaceFile((dir / "u.creds").string()).has_value(), c.shared);
  }
}

// An ACL that cannot be read may share the directory all the same: only
// "none here" (no ACL, or none kept by the file system) leaves it private.
TEST(OthersCanReplaceTest, AnACLThatCannotBeReadIsNotPrivate) {
  corvane::testing::ScratchDir scratch("corvane-private-acl-error");
  const fs::path dir = scratch.Path() / "dir";
  fs::create_directory(dir);
  fs::permissions(dir, fs::perms(0755));
  gAclPath = dir.string();
  const struct {
    int err;
    bool shared;
  } cases[] = {{ENODATA, false}, {ENOTSUP, false}, {EIO, true}, {EACCES, true}, {ENOMEM, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::strerror(c.err));
    gAclErrno = c.err;
    const std::optional<std::string> create = OthersCanReplace(dir.string(), SecretWay::kCreate);
    const std::optional<std::string> rename = OthersCanReplace(dir.string(), SecretWay::kRename);
    const bool file = OthersCanReplaceFile((dir / "u.creds").string()).has_value();
    gAclErrno = 0;
    if (!c.shared) {
      EXPECT_EQ(create, std::nullopt);
      EXPECT_EQ(rename, std::nullopt);
      EXPECT_FALSE(file);
      continue;
    }
    const std::string why = dir.string() +
                            " may be written by other users (its ACL could not "
                            "be read: " +
                            std::strerror(c.err) +
                            "), who could put a file or a link of theirs where the secret goes: "
                            "pick a directory that only you can write to";
    EXPECT_EQ(create, why);
    EXPECT_EQ(rename, why);
    EXPECT_TRUE(file);
  }
  // Sticky, a name renamed in stays its owner's whatever the ACL.
  fs::permissions(dir, fs::perms(01755));
  gAclErrno = EIO;
  EXPECT_EQ(OthersCanReplace(dir.string(), SecretWay::kRename), std::nullopt);
  EXPECT_TRUE(OthersCanReplace(dir.string(), SecretWay::kCreate).has_value());
  gAclErrno = 0;
}

}  // namespace
}  // namespace corvane::nsc
