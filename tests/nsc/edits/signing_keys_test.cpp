/*
 * Tests how a signing key and its optional scope are read into a SigningKeySpec, and how
 * EditSigningKey turns a before/after pair of specs into a Plan of nsc "edit signing-key" commands
 * for account A. argsOf and sk let each case compare whole command lines, in order, against the
 * plan. The table of cases checks the flags sent, that removals come as separate commands ahead of
 * the other changes, each command's description, the count of notes, and that no plan is
 * dangerous. A key given as "generate" becomes a single command that creates the key and sets its
 * scope.
 */
#include "nsc/edits/signing_keys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace corvane::nsc {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string kKey = "ADJLNMALXZONSJR7KCZZZAC2XW65IKUHAMJVPIZELPGVBIKPSXUB3LKM";

// Lists each command's arguments in plan order, so one comparison checks both the commands and
// their order.
std::vector<ArgList> argsOf(const Plan& plan) {
  std::vector<ArgList> out;
  for (const Command& c : plan.Cmds) out.push_back(c.Args);
  return out;
}

// Builds the expected command for key on account A: the fixed prefix, then the flags in more;
// sk({}, "generate") is the bare command for a new key.
ArgList sk(std::initializer_list<std::string> more, const std::string& key = kKey) {
  ArgList a = {"edit", "signing-key", "-a", "A", "--sk", key};
  a.insert(a.end(), more);
  return a;
}

TEST(SigningKeySpecFromTest, ReadsAPlainKeyAndAScope) {
  SigningKeySpec plain = SigningKeySpecFrom("A", kKey, std::nullopt);
  EXPECT_EQ(plain.Key, kKey);
  EXPECT_TRUE(plain.Role.empty());
  // With no scope, the three limits read as -1.
  EXPECT_EQ(plain.Payload, -1);
  EXPECT_EQ(plain.Data, -1);
  EXPECT_EQ(plain.Subs, -1);

  jwt::UserScope scope;
  scope.Role = "r";
  scope.Description = "d";
  scope.Template.Perms.Pub.Allow = {"a.>"};
  // A response permission whose fields are both 0 is still present, and is expected to read back
  // as RespMax 1 below.
  scope.Template.Perms.Resp = jwt::ResponsePermission{0, 0};
  scope.Template.Limits.Src = {"10.0.0.0/8"};
  scope.Template.Limits.Times = {{"08:00:00", "17:00:00"}};
  scope.Template.Limits.Locale = "UTC";
  scope.Template.BearerToken = true;
  scope.Template.AllowedConnectionTypes = {"STANDARD"};
  SigningKeySpec s = SigningKeySpecFrom("A", kKey, scope);
  EXPECT_EQ(s.Role, "r");
  EXPECT_EQ(s.Description, "d");
  EXPECT_THAT(s.PubAllow, ElementsAre("a.>"));
  EXPECT_EQ(s.RespMax, 1);
  EXPECT_EQ(s.Payload, 0);  // left out of the template: as stored
  EXPECT_TRUE(s.Bearer);
  EXPECT_THAT(s.Src, ElementsAre("10.0.0.0/8"));
  EXPECT_EQ(s.Times.size(), 1u);
  EXPECT_EQ(s.Locale, "UTC");
  EXPECT_THAT(s.ConnTypes, ElementsAre("STANDARD"));
}

TEST(EditSigningKeyTest, BuildsTheCommands) {
  SigningKeySpec plain = SigningKeySpecFrom("A", kKey, std::nullopt);
  // Each spec is copied from the one before it, so neighbouring cases differ in only a few fields.
  SigningKeySpec promoted = plain;
  promoted.Role = "ops";
  SigningKeySpec scoped = promoted;
  scoped.PubAllow = {"a.>", "b.>"};
  scoped.RespMax = 1;
  SigningKeySpec narrowed = scoped;
  narrowed.PubAllow = {"b.>"};
  narrowed.RespMax = 0;
  narrowed.Description = "d";
  // Keeps everything promoted has except the role, which is cleared.
  SigningKeySpec unscoped = promoted;
  unscoped.Role = "";

  struct Case {
    std::string name;
    SigningKeySpec before, after;
    std::vector<ArgList> args;
    std::vector<std::string> descs;
    size_t notes;
  };
  // In the removals case, "a.>" is dropped, RespMax goes from 1 to 0 and a description is added:
  // three commands, with the two removals ahead of the description. Clearing the role is the only
  // case that adds a note.
  const Case cases[] = {
      {"unchanged", scoped, scoped, {}, {}, 0},
      {"promote",
       plain,
       promoted,
       {sk({"--role", "ops"})},
       {"promote the signing key to a scoped one (users signed with it get this template)"},
       0},
      {"permissions",
       promoted,
       scoped,
       {sk({"--allow-pub", "a.>,b.>", "--allow-pub-response=1"})},
       {"apply the changes"},
       0},
      {"removals run first",
       scoped,
       narrowed,
       {sk({"--rm", "a.>"}), sk({"--rm-response-perms"}), sk({"--description", "d"})},
       {"remove permissions from the template", "remove the response permission from the template",
        "apply the changes"},
       0},
      {"role cleared", promoted, unscoped, {sk({"--role", ""})}, {"apply the changes"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plan plan = EditSigningKey(c.before, c.after);
    // The title is the same for every case because the key and the account never change; it shows
    // only the two ends of the key.
    EXPECT_EQ(plan.Title, "Edit signing key ADJLNMAL…3LKM of account A");
    EXPECT_EQ(argsOf(plan), c.args);
    std::vector<std::string> descs;
    for (const Command& cmd : plan.Cmds) descs.push_back(cmd.Desc);
    EXPECT_EQ(descs, c.descs);
    EXPECT_EQ(plan.Notes.size(), c.notes);
    EXPECT_FALSE(plan.Dangerous());
  }
}

TEST(EditSigningKeyTest, GeneratesAKeyWithOneCommand) {
  SigningKeySpec old = SigningKeySpecFrom("A", kKey, std::nullopt);
  old.PubAllow = {"x"};  // never removed from a key that does not exist yet
  SigningKeySpec fresh = SigningKeySpecFrom("A", "generate", std::nullopt);
  Plan plan = EditSigningKey(old, fresh);
  EXPECT_EQ(plan.Title, "Add a scoped signing key to account A");
  // The "x" that the old spec allows produces no --rm, so the plan holds the creating command
  // alone.
  EXPECT_THAT(argsOf(plan), ElementsAre(sk({}, "generate")));
  EXPECT_EQ(plan.Cmds[0].Desc, "generate the key and set its scope");

  fresh.Role = "r";
  EXPECT_THAT(argsOf(EditSigningKey(old, fresh)), ElementsAre(sk({"--role", "r"}, "generate")));
  // Unlike clearing a role, setting a role on a new key adds no note.
  EXPECT_THAT(EditSigningKey(old, fresh).Notes, IsEmpty());
}

}  // namespace
}  // namespace corvane::nsc
