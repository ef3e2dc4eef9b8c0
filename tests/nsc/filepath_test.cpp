/*
 * Checks Join and Dir against the path forms nsc writes. Join cleans the combined path, dropping
 * trailing slashes and resolving "." and "..", and an empty base yields the name alone. Dir gives
 * "/" for the root and for root-level files, "." for a bare name, and the path itself less its
 * slash when it ends in one.
 */
#include "nsc/filepath.h"

#include <gtest/gtest.h>

namespace corvane::nsc::filepath {
namespace {

TEST(FilepathTest, JoinAndDirReadLikeNscsPaths) {
  struct Case {
    const char* name;
    std::string got, want;
  } cases[] = {
      {"join", Join("/store", "acme"), "/store/acme"},
      {"join trailing slash", Join("/store/", "acme"), "/store/acme"},
      {"join dotted", Join("/store/./x/..", "acme"), "/store/acme"},
      {"join empty base", Join("", "acme"), "acme"},
      {"join empty both", Join("", ""), ""},
      {"dir of a key file", Dir("/ks/keys/O/AB/OAB.nk"), "/ks/keys/O/AB"},
      {"dir at the root", Dir("/x.nk"), "/"},
      {"dir of the root", Dir("/"), "/"},
      {"dir of a bare name", Dir("x.nk"), "."},
      {"dir of a directory path", Dir("/a/b/"), "/a/b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
}

}  // namespace
}  // namespace corvane::nsc::filepath
