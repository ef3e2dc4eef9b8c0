/*
 * Checks the argument lists that ExportKeys, ImportKeys and GenerateNkey produce, without running
 * nsc. Choosing all four kinds collapses to --all. Curve keys chosen without accounts are exported
 * with one command per key, selected by account and filter. The notes say what nsc writes unasked
 * and what removal leaves behind.
 */
#include "nsc/edits/keys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace corvane::nsc {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Collects the argument list of each command in plan order.
std::vector<ArgList> argsOf(const Plan& plan) {
  std::vector<ArgList> out;
  for (const Command& c : plan.Cmds) out.push_back(c.Args);
  return out;
}

// Two curve keys, used only as values passed through into --filter arguments.
const std::string kX1 = "XC3RMO2EH4V5H7M6J6HWQANCRZIMAZZVMOWAKGY46QHL5APDFWWSFXP2";
const std::string kX2 = "XD7QXQ5TK4W3S3YB4YEY7XBEWNZGRPDW3EX4KBZKTB5NPNZKMQSGI6VU";

// Sets the four kinds and gives the spec two curve keys: kX1 of account A and kX2 of account B.
KeyExportSpec kinds(bool op, bool accts, bool users, bool curves) {
  KeyExportSpec s;
  s.Dir = "/tmp/k";
  s.Operator = op;
  s.Accounts = accts;
  s.Users = users;
  s.Curves = curves;
  s.CurveKeys = {KeyInfo{"A", kX1, "", false, true, "/ks/x1.nk", false, ""},
                 KeyInfo{"B", kX2, "", false, true, "/ks/x2.nk", false, ""}};
  return s;
}

// The fixed export prefix for /tmp/k, followed by the given arguments.
ArgList exportArgs(std::initializer_list<std::string> more) {
  ArgList a = {"export", "keys", "--dir", "/tmp/k"};
  a.insert(a.end(), more);
  return a;
}

TEST(ExportKeysTest, ChoosesKinds) {
  KeyExportSpec full = kinds(true, true, true, true);
  full.Account = "A";
  full.User = "u";
  full.Filter = "ab";
  full.NotReferenced = false;
  full.IncludeJWTs = true;
  full.Force = true;
  struct Case {
    std::string name;
    KeyExportSpec spec;
    std::vector<ArgList> args;
  };
  // Fewer than four kinds give their own flags in operator, accounts, users order. Curves chosen
  // with accounts use --curves. Curves chosen without accounts become one --accounts --filter
  // command per curve key, placed after the command for the other kinds.
  const Case cases[] = {
      {"all four", kinds(true, true, true, true), {exportArgs({"--all"})}},
      {"three in order",
       kinds(true, true, true, false),
       {exportArgs({"--operator", "--accounts", "--users"})}},
      {"accounts and curves",
       kinds(false, true, false, true),
       {exportArgs({"--accounts", "--curves"})}},
      {"options",
       full,
       {exportArgs({"--all", "--account", "A", "--user", "u", "--filter", "ab", "--include-jwts",
                    "--force"})}},
      {"curves alone, one by one",
       kinds(false, false, false, true),
       {exportArgs({"--accounts", "--filter", kX1, "--account", "A"}),
        exportArgs({"--accounts", "--filter", kX2, "--account", "B"})}},
      {"users and curves",
       kinds(false, false, true, true),
       {exportArgs({"--users"}), exportArgs({"--accounts", "--filter", kX1, "--account", "A"}),
        exportArgs({"--accounts", "--filter", kX2, "--account", "B"})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plan plan = ExportKeys(c.spec);
    EXPECT_EQ(plan.Title, "Export keys to /tmp/k");
    EXPECT_EQ(argsOf(plan), c.args);
    // Every export writes private keys out of the keystore: always dangerous.
    for (const Command& cmd : plan.Cmds) EXPECT_TRUE(cmd.Danger);
  }
  // The description names the .nk files that get written.
  EXPECT_EQ(ExportKeys(kinds(true, false, false, false)).Cmds[0].Desc,
            "write the private keys as .nk files (as secret as the keystore itself)");
}

TEST(ExportKeysTest, LimitsCurveKeysToTheAccountAndFilter) {
  KeyExportSpec s = kinds(false, false, false, true);
  // Limiting to account B keeps only B's curve key.
  s.Account = "B";
  EXPECT_THAT(argsOf(ExportKeys(s)),
              ElementsAre(exportArgs({"--accounts", "--filter", kX2, "--account", "B"})));
  s.Account = "";
  // The filter matches kX1 regardless of case, so B's key drops out.
  s.Filter = "c3rm";
  EXPECT_THAT(argsOf(ExportKeys(s)),
              ElementsAre(exportArgs({"--accounts", "--filter", kX1, "--account", "A"})));
  // With no curve key left, the plan is empty and holds a note instead of a command.
  s.CurveKeys.clear();
  Plan none = ExportKeys(s);
  EXPECT_TRUE(none.Empty());
  EXPECT_THAT(none.Notes, ElementsAre("the store has no curve key to export"));
}

TEST(ExportKeysTest, NotReferencedKeepsTheKindFlags) {
  KeyExportSpec s = kinds(false, false, false, true);
  s.NotReferenced = true;
  // Not-referenced curves use --curves with --all=false instead of per-key commands.
  EXPECT_THAT(argsOf(ExportKeys(s)),
              ElementsAre(exportArgs({"--curves", "--all=false", "--not-referenced"})));
  s = kinds(false, false, true, false);
  s.NotReferenced = true;
  Plan users = ExportKeys(s);
  EXPECT_THAT(argsOf(users), ElementsAre(exportArgs({"--users", "--not-referenced"})));
  // Users with not-referenced chosen get exactly one note.
  EXPECT_EQ(users.Notes.size(), 1u);
}

TEST(ExportKeysTest, SaysWhenNscWritesCurveKeysUnasked) {
  // Accounts without curves get a note that nsc writes the curve keys anyway. There is no note
  // when curves are asked for or when accounts are not chosen.
  EXPECT_THAT(ExportKeys(kinds(false, true, false, false)).Notes,
              ElementsAre("nsc files an account's curve key among its account keys: the curve "
                          "keys are written too"));
  EXPECT_THAT(ExportKeys(kinds(true, false, true, false)).Notes, IsEmpty());
  EXPECT_THAT(ExportKeys(kinds(false, true, false, true)).Notes, IsEmpty());
}

TEST(ExportKeysTest, WarnsAboutRemovalAndNamesWhatStaysInCredsFiles) {
  KeyExportSpec s = kinds(true, true, true, true);
  s.Remove = true;
  Plan plan = ExportKeys(s);
  EXPECT_THAT(argsOf(plan), ElementsAre(exportArgs({"--all", "--remove"})));
  EXPECT_TRUE(plan.Dangerous());
  EXPECT_THAT(ExportKeys(kinds(true, true, true, true)).Notes, IsEmpty());
  EXPECT_TRUE(ExportKeys(kinds(true, true, true, true)).Dangerous());
  struct Case {
    std::string name;
    KeyExportSpec spec;
    std::string note;
  };
  // Every removal note starts with this text; the rest depends on the kinds. Users are told their
  // creds files still hold the seeds.
  const std::string head = "--remove takes each key out of the keystore once it is written";
  const Case cases[] = {
      {"all", kinds(true, true, true, true),
       head + ": the exported files become the only copy of the operator, account and curve "
              "keys, while the creds files of the users still hold their seeds"},
      {"users", kinds(false, false, true, false),
       head + "; the creds files of the users still hold their seeds"},
      {"operator", kinds(true, false, false, false),
       head + ": the exported files become the only copy of the operator keys"},
      {"curves", kinds(false, false, false, true),
       head + ": the exported files become the only copy of the curve keys"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyExportSpec spec = c.spec;
    spec.Remove = true;
    EXPECT_THAT(ExportKeys(spec).Notes, ElementsAre(c.note));
  }
}

TEST(ImportKeysTest, RecursesWhenAsked) {
  // The second argument adds --recurse.
  Plan plan = ImportKeys("/d", true);
  EXPECT_EQ(plan.Title, "Import keys from /d");
  EXPECT_THAT(argsOf(plan), ElementsAre(ArgList{"import", "keys", "--dir", "/d", "--recurse"}));
  EXPECT_EQ(plan.Cmds[0].Desc, "copy every nkey found in the directory into the keystore");
  EXPECT_FALSE(plan.Dangerous());
  EXPECT_THAT(argsOf(ImportKeys("/d", false)),
              ElementsAre(ArgList{"import", "keys", "--dir", "/d"}));
}

TEST(GenerateNkeyTest, KnowsFourKinds) {
  struct Case {
    std::string kind;
    bool store;
    ArgList args;
  };
  // Each kind maps to --<kind>, and store adds --store.
  const Case cases[] = {
      {"user", false, {"generate", "nkey", "--user"}},
      {"curve", true, {"generate", "nkey", "--curve", "--store"}},
      {"account", false, {"generate", "nkey", "--account"}},
      {"operator", true, {"generate", "nkey", "--operator", "--store"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Plan plan = GenerateNkey(c.kind, c.store);
    EXPECT_EQ(plan.Title, "Generate a " + c.kind + " nkey");
    EXPECT_THAT(argsOf(plan), ElementsAre(c.args));
    EXPECT_EQ(plan.Notes.size(), 1u);
  }
  EXPECT_THAT(GenerateNkey("user", false).Notes,
              ElementsAre("the seed is the private key and nothing keeps a copy of it: save it "
                          "before leaving this screen"));
  // Kind matching is case-sensitive: "User" gives an empty plan with no title.
  Plan unknown = GenerateNkey("User", false);
  EXPECT_TRUE(unknown.Empty());
  EXPECT_TRUE(unknown.Title.empty());
}

}  // namespace
}  // namespace corvane::nsc
