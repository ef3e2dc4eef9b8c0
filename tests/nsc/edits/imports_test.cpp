/*
 * Checks the import plan builders against the exact nsc argument lists they produce.
 * ImportSpecFrom turns a decoded import into a spec, and InlineToken decides whether a token
 * string is the JWT itself. AddImport, EditImport and DeleteImport each return a Plan of commands
 * with a title, notes, danger flags and undo copies. An inline or stored token goes through a
 * temporary directory and file that local steps create before the nsc call and remove after it. An
 * edit always deletes the import before it adds the new one.
 */
#include "nsc/edits/imports.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "nsc/edits/token_file.h"
#include "nsc/shell_line.h"

namespace corvane::nsc {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Collects the argument list of each command in plan order, so a whole plan can be matched against
// the expected lists in one assertion.
std::vector<ArgList> argsOf(const Plan& plan) {
  std::vector<ArgList> out;
  for (const Command& c : plan.Cmds) out.push_back(c.Args);
  return out;
}

// Used as the source account in every spec here; the tests only compare it back unchanged in the
// arguments.
const std::string kSrc = "ADSPVJFLLGART7ISIFN3Y3DPS4SMNLCR4VU5SF7T4CHNNZDRWVTUN754";
// The shape of an activation JWT; its content does not matter here.
const std::string kJWT = "eyJ0eXAiOiJKV1QiLCJhbGciOiJlZDI1NTE5LW5rZXkifQ.eyJqdGkiOiJ4In0.c2ln";

// A stream import with no token, local subject, trace or share; the cases below start from it and
// change one field at a time.
ImportSpec publicImport() {
  ImportSpec s;
  s.Account = "B";
  s.Name = "n";
  s.SrcAccount = kSrc;
  s.Subject = "a.b";
  return s;
}

TEST(ImportSpecFromTest, ReadsTheDecodedImport) {
  jwt::Import imp;
  imp.Name = "n";
  imp.Subject = "a.>";
  imp.Account = kSrc;
  imp.Token = kJWT;
  imp.To = "old";
  imp.Type = "service";
  imp.Share = true;
  ImportSpec s = ImportSpecFrom("B", imp);
  // The To value fills the fifth field while LocalSubject is unset, and the decoded token is
  // carried through whole.
  EXPECT_EQ(s, (ImportSpec{"B", "n", kSrc, "a.>", "old", true, true, false, kJWT}));
  // Once LocalSubject is set, it is the value the spec keeps.
  imp.LocalSubject = "local";
  EXPECT_EQ(ImportSpecFrom("B", imp).LocalSubject, "local");
}

TEST(InlineTokenTest, TellsAJWTFromAPathOrAddress) {
  struct Case {
    std::string name, token;
    bool inlined;
  };
  // Only a string of three non-empty dot-separated parts with no slash or scheme counts as inline.
  // The path with dots still fails because of its slash, and two parts or an empty middle part
  // fail too.
  const Case cases[] = {
      {"jwt", kJWT, true},
      {"path", "/tmp/token.jwt", false},
      {"relative path with dots", "eyJ.a.jwt/x", false},
      {"web address", "https://example.com/t.jwt", false},
      {"two parts", "eyJhbGc.eyJ", false},
      {"empty part", "eyJhbGc..c2ln", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InlineToken(c.token), c.inlined);
  }
}

TEST(AddImportTest, BuildsTheCommand) {
  struct Case {
    std::string name;
    ImportSpec spec;
    ArgList args;
    size_t notes;
  };
  ImportSpec full = publicImport();
  full.LocalSubject = "l.b";
  full.AllowTrace = true;
  ImportSpec service = publicImport();
  service.Service = true;
  service.Share = true;
  ImportSpec serviceTrace = service;
  serviceTrace.AllowTrace = true;
  ImportSpec streamShare = publicImport();
  streamShare.Share = true;
  // No Name is set here, so the expected arguments carry no -n either.
  ImportSpec tokenPath;
  tokenPath.Account = "B";
  tokenPath.SrcAccount = kSrc;
  tokenPath.Subject = "a.b";
  tokenPath.Token = "/tmp/t.jwt";
  const Case cases[] = {
      {"public stream",
       full,
       {"add", "import", "-a", "B", "-n", "n", "--src-account", kSrc, "--remote-subject", "a.b",
        "--local-subject", "l.b", "--allow-trace"},
       0},
      {"service with share",
       service,
       {"add", "import", "-a", "B", "-n", "n", "--src-account", kSrc, "--remote-subject", "a.b",
        "--service", "--share"},
       0},
      {"trace is left out on a service",
       serviceTrace,
       {"add", "import", "-a", "B", "-n", "n", "--src-account", kSrc, "--remote-subject", "a.b",
        "--service", "--share"},
       1},
      {"share is left out on a stream",
       streamShare,
       {"add", "import", "-a", "B", "-n", "n", "--src-account", kSrc, "--remote-subject", "a.b"},
       1},
      {"a token path replaces source and subject",
       tokenPath,
       {"add", "import", "-a", "B", "--token", "/tmp/t.jwt"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case yields one command that is never dangerous. A dropped option, such as trace on a
    // service or share on a stream, shows up as exactly one note rather than as an error.
    Plan plan = AddImport(c.spec);
    EXPECT_THAT(argsOf(plan), ElementsAre(c.args));
    EXPECT_EQ(plan.Notes.size(), c.notes);
    EXPECT_FALSE(plan.Dangerous());
    EXPECT_EQ(plan.Cmds[0].Desc, "create the import");
  }
  EXPECT_EQ(AddImport(full).Title, "Add import a.b to account B");
  // A token alone names no subject: no empty word in the title.
  ImportSpec tokenOnly;
  tokenOnly.Account = "B";
  tokenOnly.Token = "/tmp/t.jwt";
  EXPECT_EQ(AddImport(tokenOnly).Title, "Add import to account B");
}

TEST(AddImportTest, PassesAnInlineTokenThroughATemporaryFile) {
  ImportSpec s;
  s.Account = "B";
  s.Token = kJWT;
  Plan plan = AddImport(s);
  // Four steps: a local mkdir of a temporary directory, a local write of the token into
  // activation.jwt inside it, the nsc add that reads that file, and a local rm -r of the
  // directory.
  ASSERT_EQ(plan.Cmds.size(), 4u);
  EXPECT_TRUE(plan.Cmds[0].Local);
  EXPECT_TRUE(plan.Cmds[1].Local);
  EXPECT_FALSE(plan.Cmds[2].Local);
  EXPECT_TRUE(plan.Cmds[3].Local);
  // The directory is the last argument of mkdir, and the file is the second to last argument of
  // the write step.
  const std::string dir = plan.Cmds[0].Args.back();
  const std::string file = plan.Cmds[1].Args.end()[-2];
  EXPECT_EQ(file, dir + "/activation.jwt");
  EXPECT_EQ(plan.Cmds[2].Args, (ArgList{"add", "import", "-a", "B", "--token", file}));
  EXPECT_EQ(plan.Cmds[3].Args, (ArgList{"rm", "-r", dir}));
}

TEST(EditImportTest, DeletesAndAddsEvenWithoutChanges) {
  // Identical before and after specs still give a delete followed by an add; only the delete is
  // flagged dangerous.
  Plan plan = EditImport(publicImport(), publicImport());
  EXPECT_EQ(plan.Title, "Replace import a.b");
  EXPECT_THAT(argsOf(plan), ElementsAre(ArgList{"delete", "import", "-a", "B", "-s", "a.b",
                                                "--src-account", kSrc},
                                        ArgList{"add", "import", "-a", "B", "-n", "n",
                                                "--src-account", kSrc, "--remote-subject", "a.b"}));
  EXPECT_TRUE(plan.Cmds[0].Danger);
  EXPECT_FALSE(plan.Cmds[1].Danger);
  EXPECT_THAT(plan.Notes,
              ElementsAre("nsc has no `edit import`: the import is deleted and re-created"));
}

TEST(EditImportTest, WritesAStoredTokenBeforeTheDelete) {
  ImportSpec before;
  before.Account = "B";
  before.Name = "n";
  before.SrcAccount = kSrc;
  before.Subject = "a.b";
  before.Token = kJWT;
  ImportSpec after = before;
  after.LocalSubject = "l.b";
  Plan plan = EditImport(before, after);
  // With a stored token the add reads the token from a file, so the plan is: mkdir, write, delete,
  // add from the file, rm.
  ASSERT_EQ(plan.Cmds.size(), 5u);
  EXPECT_EQ(plan.Cmds[0].Args[0], "mkdir");
  // The write runs in a subshell. umask 077 keeps the file private to its owner, and set -C
  // refuses to overwrite a file that already exists.
  EXPECT_EQ(ShellLine(plan.Cmds[1].Args), "( umask 077 && set -C && printf %s " + kJWT + " > " +
                                              plan.Cmds[1].Args.end()[-2] + " )");
  EXPECT_EQ(plan.Cmds[2].Args,
            (ArgList{"delete", "import", "-a", "B", "-s", "a.b", "--src-account", kSrc}));
  EXPECT_EQ(plan.Cmds[3].Args, (ArgList{"add", "import", "-a", "B", "-n", "n", "--token",
                                        plan.Cmds[1].Args.end()[-2], "--local-subject", "l.b"}));
  EXPECT_EQ(plan.Cmds[4].Args[0], "rm");
  // The import as it was comes back from a copy that exists before the delete.
  ASSERT_EQ(plan.Copies.size(), 1u);
  const UndoCopy& copy = plan.Copies[0];
  EXPECT_EQ(copy.Token, kJWT);
  EXPECT_EQ(copy.What, "the activation token of import a.b");
  EXPECT_NE(copy.Path, plan.Cmds[1].Args.back());
  const ArgList readd{"add", "import", "-a", "B", "-n", "n", "--token", copy.Path};
  EXPECT_EQ(copy.Import, readd);
  ASSERT_EQ(plan.Cmds[2].Restore.size(), 1u);
  EXPECT_EQ(plan.Cmds[2].Restore[0].Args, readd);
}

TEST(EditImportTest, ChecksATokenFileBeforeTheDelete) {
  ImportSpec after = publicImport();
  // A token file path gets a local test -r step ahead of the delete, so a missing or unreadable
  // file stops the plan before anything is removed.
  after.Token = "/nonexistent/corvane/token.jwt";
  Plan plan = EditImport(publicImport(), after);
  ASSERT_EQ(plan.Cmds.size(), 3u);
  EXPECT_EQ(plan.Cmds[0].Args, (ArgList{"test", "-r", "/nonexistent/corvane/token.jwt"}));
  ASSERT_TRUE(plan.Cmds[0].Local);
  EXPECT_TRUE(plan.Cmds[0].Local().has_value());

  // A web address gets no local check, so the plan is just the delete and the add.
  after.Token = "https://example.com/t.jwt";
  EXPECT_EQ(EditImport(publicImport(), after).Cmds.size(), 2u);
}

TEST(DeleteImportTest, NamesTheSourceAccountWhenKnown) {
  // An empty source account leaves --src-account out; a known one is appended after the subject.
  Plan plan = DeleteImport("B", "a.b", "");
  EXPECT_EQ(plan.Title, "Delete import a.b from account B");
  EXPECT_THAT(argsOf(plan), ElementsAre(ArgList{"delete", "import", "-a", "B", "-s", "a.b"}));
  EXPECT_EQ(plan.Cmds[0].Desc, "delete the import");
  EXPECT_TRUE(plan.Cmds[0].Danger);
  EXPECT_THAT(DeleteImport("B", "a.b", kSrc).Cmds[0].Args,
              ElementsAre("delete", "import", "-a", "B", "-s", "a.b", "--src-account", kSrc));
  EXPECT_THAT(plan.Notes, IsEmpty());
}

}  // namespace
}  // namespace corvane::nsc
