/*
 * Each revocation builder should yield a plan of exactly one nsc command with the expected title,
 * arguments, danger flag and description, and no notes. These are plan checks only: no nsc runs,
 * so the keys below need not exist in any store.
 */
#include "nsc/edits/revocations.h"

#include <gtest/gtest.h>

namespace corvane::nsc {
namespace {

// Passed to RevokeKey and UnrevokeKey; the titles show it shortened to its first eight and last
// four characters, as in UBH47AAH…FWJE.
const std::string kUser = "UBH47AAH4PJMPBJNIVOSMULF5FJBSQUZSXGVP3K22TCUJEJKOSBLFWJE";
// Passed as the -t target of the activation cases, shortened the same way in their titles.
const std::string kAcct = "ADSPVJFLLGART7ISIFN3Y3DPS4SMNLCR4VU5SF7T4CHNNZDRWVTUN754";

TEST(RevocationPlansTest, BuildOneCommandEach) {
  struct Case {
    std::string name;
    Plan plan;
    std::string title;
    ArgList args;
    bool danger;
    std::string desc;
  };
  // Adding a revocation is marked as danger and removing one is not. The two activation cases
  // differ in the --service flag, which is appended only when the last argument is true.
  const Case cases[] = {
      {"user by name",
       RevokeUser("A", "bob", ""),
       "Revoke user bob in account A",
       {"revocations", "add-user", "-a", "A", "-n", "bob"},
       true,
       "revoke every credential of the user issued before now (the account JWT must be pushed "
       "for servers to see it)"},
      {"user key",
       RevokeKey("A", kUser),
       "Revoke key UBH47AAH…FWJE in account A",
       {"revocations", "add-user", "-a", "A", "-u", kUser},
       true,
       "revoke every credential of the key issued before now"},
      {"unrevoke key",
       UnrevokeKey("A", kUser),
       "Remove revocation of UBH47AAH…FWJE in account A",
       {"revocations", "delete-user", "-a", "A", "-u", kUser},
       false,
       "remove the revocation"},
      {"activation of a service",
       RevokeActivation("A", "s.>", kAcct, true),
       "Revoke activation of s.> for ADSPVJFL…N754",
       {"revocations", "add_activation", "-a", "A", "-s", "s.>", "-t", kAcct, "--service"},
       true,
       "revoke the importing account's access to the export"},
      {"activation of a stream",
       UnrevokeActivation("A", "s.>", kAcct, false),
       "Remove activation revocation of s.> for ADSPVJFL…N754",
       {"revocations", "delete_activation", "-a", "A", "-s", "s.>", "-t", kAcct},
       false,
       "remove the revocation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.plan.Title, c.title);
    // Asserting the size first stops a case before Cmds[0] is read from a plan with no command.
    ASSERT_EQ(c.plan.Cmds.size(), 1u);
    EXPECT_EQ(c.plan.Cmds[0].Args, c.args);
    EXPECT_EQ(c.plan.Cmds[0].Danger, c.danger);
    EXPECT_EQ(c.plan.Cmds[0].Desc, c.desc);
    EXPECT_TRUE(c.plan.Notes.empty());
  }
}

}  // namespace
}  // namespace corvane::nsc
