/*
 * These tests cover the export plan builders without running nsc. They check how a decoded
 * jwt::Export becomes an ExportSpec, and the exact nsc argument lists, notes, titles, command
 * descriptions and danger flags that AddExport, EditExport and DeleteExport produce, along with
 * ValidateExport's message. The helpers service() and stream() give minimal specs in account A,
 * and each case copies and changes one of them. Most tests are tables run under SCOPED_TRACE, so a
 * failure names its case.
 */
#include "nsc/edits/exports.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace corvane::nsc {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Only the argument lists are kept, in plan order; descriptions and danger flags are checked
// separately where they matter.
std::vector<ArgList> argsOf(const Plan& plan) {
  std::vector<ArgList> out;
  for (const Command& c : plan.Cmds) out.push_back(c.Args);
  return out;
}

// A fixed importer key string, used only as a revocation target and compared as text.
const std::string kImporter = "ADSPVJFLLGART7ISIFN3Y3DPS4SMNLCR4VU5SF7T4CHNNZDRWVTUN754";

// A plain service export whose name equals its subject and with nothing else set.
ExportSpec service() {
  ExportSpec s;
  s.Account = "A";
  s.Name = "svc";
  s.Subject = "svc";
  s.Service = true;
  return s;
}

// A stream export (Service left false) with a one-wildcard subject, so a token position of 2
// refers to that wildcard.
ExportSpec stream() {
  ExportSpec s;
  s.Account = "A";
  s.Name = "st";
  s.Subject = "st.*";
  return s;
}

TEST(ExportSpecFromTest, ReadsTheDecodedExport) {
  jwt::Export e;
  e.Name = "n";
  e.Subject = "s.>";
  e.Type = "service";
  // TokenReq is what turns into Private in the spec.
  e.TokenReq = true;
  e.ResponseType = "Stream";
  // The threshold is in nanoseconds: 90,000,000,000 ns is 90 s, which the spec shows as "1m30s".
  e.ResponseThreshold = 90'000'000'000;
  e.Latency = jwt::ServiceLatency{25, "lat"};
  // Sampling 25 becomes the text "25", and the latency subject "lat" moves to the spec's Latency
  // field.
  e.AccountTokenPosition = 2;
  e.Advertise = true;
  e.AllowTrace = true;
  e.Description = "d";
  e.InfoURL = "u";
  e.Revocations = {{kImporter, 17}};
  ExportSpec s = ExportSpecFrom("A", e);
  EXPECT_EQ(s.Account, "A");
  EXPECT_EQ(s.Name, "n");
  EXPECT_TRUE(s.Service);
  EXPECT_TRUE(s.Private);
  EXPECT_EQ(s.ResponseType, "Stream");
  EXPECT_EQ(s.ResponseThreshold, "1m30s");
  EXPECT_EQ(s.Latency, "lat");
  EXPECT_EQ(s.Sampling, "25");
  EXPECT_EQ(s.AccountTokenPosition, 2u);
  EXPECT_TRUE(s.Advertise);
  EXPECT_TRUE(s.AllowTrace);
  EXPECT_EQ(s.Description, "d");
  EXPECT_EQ(s.InfoURL, "u");
  EXPECT_EQ(s.Revocations.at(kImporter), 17);
}

TEST(ExportSpecFromTest, ReadsSamplingAndThreshold) {
  struct Case {
    std::string name;
    std::optional<jwt::ServiceLatency> latency;
    int64_t threshold;
    std::string sampling, latencySubject, thresholdText;
  };
  // Sampling of 0 (nsc's stored form) and -1 (decoded form) both read as "header"; a zero
  // threshold gives empty text; 500,000,000 ns reads as "500ms" and 3,600,000,000,000 ns as
  // "1h0m0s".
  const Case cases[] = {
      {"headers as stored by nsc", jwt::ServiceLatency{0, "l"}, 0, "header", "l", ""},
      {"headers as decoded", jwt::ServiceLatency{-1, "l"}, 0, "header", "l", ""},
      {"percentage", jwt::ServiceLatency{25, "l"}, 500'000'000, "25", "l", "500ms"},
      {"no latency", std::nullopt, 3'600'000'000'000, "", "", "1h0m0s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jwt::Export e;
    e.Type = "service";
    e.Latency = c.latency;
    e.ResponseThreshold = c.threshold;
    ExportSpec s = ExportSpecFrom("A", e);
    EXPECT_EQ(s.Sampling, c.sampling);
    EXPECT_EQ(s.Latency, c.latencySubject);
    EXPECT_EQ(s.ResponseThreshold, c.thresholdText);
  }
}

TEST(AddExportTest, BuildsTheCommands) {
  struct Case {
    std::string name;
    ExportSpec spec;
    std::vector<ArgList> args;
    size_t notes;
  };
  ExportSpec full = service();
  full.Private = true;
  full.ResponseType = "Chunked";
  full.ResponseThreshold = "1s";
  full.Latency = "lat";
  full.Sampling = "header";
  full.AllowTrace = true;
  ExportSpec streamIgnores = stream();
  streamIgnores.ResponseType = "Stream";
  streamIgnores.ResponseThreshold = "1s";
  streamIgnores.Latency = "lat";
  streamIgnores.Sampling = "50";
  ExportSpec withInfo = service();
  withInfo.Description = "d";
  withInfo.InfoURL = "https://x";
  ExportSpec streamedInfo = withInfo;
  streamedInfo.ResponseType = "Stream";
  streamedInfo.AllowTrace = true;
  ExportSpec position = stream();
  position.AccountTokenPosition = 2;
  ExportSpec positionInfo = position;
  positionInfo.Description = "d";
  ExportSpec privatePosition = position;
  privatePosition.Private = true;
  ExportSpec streamTrace = stream();
  streamTrace.AllowTrace = true;
  ExportSpec latencyOnly = service();
  latencyOnly.Sampling = "50";

  // The expected lists show the rules: service settings are never sent for a stream; sampling
  // without a latency subject is not sent; description and info URL go in a second edit command; a
  // Stream response type waits for that second command; a description gives way to a token
  // position; Private drops the position; trace on a stream is dropped. Each dropped setting adds
  // one note.
  const Case cases[] = {
      {"plain stream", stream(), {{"add", "export", "-a", "A", "-s", "st.*", "-n", "st"}}, 0},
      {"full service",
       full,
       {{"add", "export", "-a", "A", "-s", "svc", "-n", "svc", "--service", "--private",
         "--response-type", "Chunked", "--response-threshold", "1s", "--latency", "lat",
         "--sampling", "header", "--allow-trace"}},
       0},
      {"stream ignores service settings",
       streamIgnores,
       {{"add", "export", "-a", "A", "-s", "st.*", "-n", "st"}},
       0},
      {"sampling without latency is not sent",
       latencyOnly,
       {{"add", "export", "-a", "A", "-s", "svc", "-n", "svc", "--service"}},
       0},
      {"description in a second command",
       withInfo,
       {{"add", "export", "-a", "A", "-s", "svc", "-n", "svc", "--service"},
        {"edit", "export", "-a", "A", "-s", "svc", "--description", "d", "--info-url",
         "https://x"}},
       0},
      {"a streamed response type goes with the second command",
       streamedInfo,
       {{"add", "export", "-a", "A", "-s", "svc", "-n", "svc", "--service", "--allow-trace"},
        {"edit", "export", "-a", "A", "-s", "svc", "--description", "d", "--info-url", "https://x",
         "--response-type", "Stream", "--allow-trace"}},
       0},
      {"token position",
       position,
       {{"add", "export", "-a", "A", "-s", "st.*", "-n", "st", "--account-token-position", "2"}},
       0},
      {"token position keeps over description",
       positionInfo,
       {{"add", "export", "-a", "A", "-s", "st.*", "-n", "st", "--account-token-position", "2"}},
       1},
      {"private drops the token position",
       privatePosition,
       {{"add", "export", "-a", "A", "-s", "st.*", "-n", "st", "--private"}},
       1},
      {"trace only on services",
       streamTrace,
       {{"add", "export", "-a", "A", "-s", "st.*", "-n", "st"}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plan plan = AddExport(c.spec);
    EXPECT_EQ(argsOf(plan), c.args);
    EXPECT_EQ(plan.Notes.size(), c.notes);
    // No add plan is dangerous, since adding deletes nothing.
    EXPECT_FALSE(plan.Dangerous());
    EXPECT_EQ(plan.Title, "Add export " + c.spec.Subject + " to account A");
  }
}

TEST(AddExportTest, DescribesItsCommands) {
  ExportSpec s = service();
  s.Description = "d";
  Plan plan = AddExport(s);
  ASSERT_EQ(plan.Cmds.size(), 2u);
  EXPECT_EQ(plan.Cmds[0].Desc, "create the export");
  EXPECT_EQ(plan.Cmds[1].Desc, "set description / info url");
}

// ValidateExport returns an empty optional for a valid spec; only the mix of Private and a token
// position is refused here.
TEST(ValidateExportTest, RefusesATokenPositionOnAPrivateExport) {
  ExportSpec s = stream();
  s.AccountTokenPosition = 2;
  EXPECT_FALSE(ValidateExport(s).has_value());
  s.Private = true;
  ASSERT_TRUE(ValidateExport(s).has_value());
  EXPECT_EQ(ValidateExport(s)->Message(),
            "account token position is only valid for public exports");
}

TEST(EditExportTest, EmitsOnlyTheChanges) {
  struct Case {
    std::string name;
    ExportSpec before, after;
    std::vector<ArgList> args;
  };
  // The edit prefix names the account and the subject only, because the subject identifies the
  // export; a name is sent only when it changes.
  const ArgList svcBase = {"edit", "export", "-a", "A", "-s", "svc"};
  // Takes base by value, so each call appends to its own copy and svcBase stays unchanged.
  auto with = [](ArgList base, std::initializer_list<std::string> more) {
    base.insert(base.end(), more);
    return base;
  };
  ExportSpec renamed = service();
  renamed.Name = "other";
  ExportSpec nameCleared = service();
  nameCleared.Name = "";
  ExportSpec privateOn = service();
  privateOn.Private = true;
  ExportSpec threshold = service();
  threshold.ResponseThreshold = "2s";
  ExportSpec latency = service();
  latency.Latency = "lat";
  latency.Sampling = "25";
  ExportSpec traced = service();
  traced.AllowTrace = true;
  ExportSpec described = service();
  described.Description = "d";
  ExportSpec chunked = service();
  chunked.ResponseType = "Chunked";
  ExportSpec singleton = service();
  singleton.ResponseType = "Singleton";

  // The table shows how an edit sends each change: turning a flag off is sent as "=false"; a
  // cleared threshold becomes "0s"; a removed latency becomes --rm-latency-sampling; a cleared
  // description is sent as an empty string; a cleared name sends nothing; returning to the default
  // type sends Singleton, which an empty type equals.
  const Case cases[] = {
      {"unchanged", service(), service(), {}},
      {"empty and Singleton response types are the same", service(), singleton, {}},
      {"name", service(), renamed, {with(svcBase, {"-n", "other"})}},
      {"cleared name sends nothing", service(), nameCleared, {}},
      {"private on", service(), privateOn, {with(svcBase, {"--private"})}},
      {"private off", privateOn, service(), {with(svcBase, {"--private=false"})}},
      {"threshold", service(), threshold, {with(svcBase, {"--response-threshold", "2s"})}},
      {"threshold cleared", threshold, service(), {with(svcBase, {"--response-threshold", "0s"})}},
      {"latency added",
       service(),
       latency,
       {with(svcBase, {"--latency", "lat", "--sampling", "25"})}},
      {"latency removed", latency, service(), {with(svcBase, {"--rm-latency-sampling"})}},
      {"trace on", service(), traced, {with(svcBase, {"--allow-trace"})}},
      {"trace off", traced, service(), {with(svcBase, {"--allow-trace=false"})}},
      {"description", service(), described, {with(svcBase, {"--description", "d"})}},
      {"description cleared", described, service(), {with(svcBase, {"--description", ""})}},
      {"response type changed",
       service(),
       chunked,
       {with(svcBase, {"--response-type", "Chunked"})}},
      {"response type back to default",
       chunked,
       service(),
       {with(svcBase, {"--response-type", "Singleton"})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plan plan = EditExport(c.before, c.after);
    EXPECT_EQ(argsOf(plan), c.args);
    EXPECT_THAT(plan.Notes, IsEmpty());
    EXPECT_FALSE(plan.Dangerous());
    EXPECT_EQ(plan.Title, "Edit export svc of account A");
  }
}

// Only the description changes, yet the first command also carries Singleton and --allow-trace,
// and a second command sets Stream and trace again so that the stored type and trace come back.
TEST(EditExportTest, SendsAgainWhatEditExportDrops) {
  ExportSpec before = service();
  before.ResponseType = "Stream";
  before.AllowTrace = true;
  ExportSpec after = before;
  after.Description = "d";
  Plan plan = EditExport(before, after);
  EXPECT_THAT(argsOf(plan),
              ElementsAre(ArgList{"edit", "export", "-a", "A", "-s", "svc", "--response-type",
                                  "Singleton", "--allow-trace", "--description", "d"},
                          ArgList{"edit", "export", "-a", "A", "-s", "svc", "--response-type",
                                  "Stream", "--allow-trace"}));
  EXPECT_THAT(plan.Cmds[1].Desc, HasSubstr("response type Stream again"));
}

// Renaming a private service is followed by one add_activation per stored revocation, each with
// its stored time in --at and with --service; the expected order puts "*" before the key, and a
// single note reports that they were added back.
TEST(EditExportTest, AddsBackActivationRevocations) {
  ExportSpec before = service();
  before.Private = true;
  before.Revocations = {{kImporter, 1700000000}, {"*", 1600000000}};
  ExportSpec after = before;
  after.Name = "renamed";
  Plan plan = EditExport(before, after);
  EXPECT_THAT(argsOf(plan),
              ElementsAre(ArgList{"edit", "export", "-a", "A", "-s", "svc", "-n", "renamed"},
                          ArgList{"revocations", "add_activation", "-a", "A", "-s", "svc", "-t",
                                  "*", "--at", "1600000000", "--service"},
                          ArgList{"revocations", "add_activation", "-a", "A", "-s", "svc", "-t",
                                  kImporter, "--at", "1700000000", "--service"}));
  ASSERT_EQ(plan.Notes.size(), 1u);
  EXPECT_THAT(plan.Notes[0], HasSubstr("added back"));
}

// Keeping a token position forces a dangerous delete and re-add carrying the position and the new
// name; the revocation is then added back without --service because the export is a stream; two
// notes explain this.
TEST(EditExportTest, RecreatesAnExportWithATokenPosition) {
  ExportSpec before = stream();
  before.AccountTokenPosition = 2;
  before.Revocations = {{kImporter, 5}};
  ExportSpec after = before;
  after.Name = "renamed";
  Plan plan = EditExport(before, after);
  EXPECT_THAT(argsOf(plan), ElementsAre(ArgList{"delete", "export", "-a", "A", "-s", "st.*"},
                                        ArgList{"add", "export", "-a", "A", "-s", "st.*", "-n",
                                                "renamed", "--account-token-position", "2"},
                                        ArgList{"revocations", "add_activation", "-a", "A", "-s",
                                                "st.*", "-t", kImporter, "--at", "5"}));
  EXPECT_TRUE(plan.Cmds[0].Danger);
  EXPECT_EQ(plan.Notes.size(), 2u);
}

// Clearing the position needs only a bare edit command, setting one needs a delete and an add, and
// adding a description to a positioned export gives an empty plan with a note.
TEST(EditExportTest, HandlesTokenPositionChanges) {
  ExportSpec none = stream();
  ExportSpec two = stream();
  two.AccountTokenPosition = 2;
  ExportSpec twoDescribed = two;
  twoDescribed.Description = "d";

  Plan cleared = EditExport(two, none);
  EXPECT_THAT(argsOf(cleared), ElementsAre(ArgList{"edit", "export", "-a", "A", "-s", "st.*"}));

  Plan set = EditExport(none, two);
  EXPECT_THAT(argsOf(set), ElementsAre(ArgList{"delete", "export", "-a", "A", "-s", "st.*"},
                                       ArgList{"add", "export", "-a", "A", "-s", "st.*", "-n", "st",
                                               "--account-token-position", "2"}));

  // Only edit export sets a description, and it would drop the position.
  Plan described = EditExport(two, twoDescribed);
  EXPECT_TRUE(described.Empty());
  ASSERT_EQ(described.Notes.size(), 1u);
  EXPECT_THAT(described.Notes[0], HasSubstr("description and info URL"));
}

// An export can hold a token position and a description only when nsc did not
// write both (an imported account JWT): nsc sets them in different commands,
// and each drops what only the other sets.
TEST(EditExportTest, KeepsTheDescriptionOfAnExportWithATokenPosition) {
  struct Case {
    std::string name;
    ExportSpec after;
    std::vector<ArgList> args;
    size_t notes;
  };
  ExportSpec before = stream();
  before.AccountTokenPosition = 2;
  before.Description = "d";
  ExportSpec otherDescription = before;
  otherDescription.Description = "e";
  ExportSpec cleared = before;
  cleared.Description = "";
  ExportSpec renamed = before;
  renamed.Name = "renamed";
  const ArgList del = {"delete", "export", "-a", "A", "-s", "st.*"};
  // Nothing is sent unless the description is cleared or the name changes; both then re-add the
  // export with only the position, and a rename adds a second note for the description it loses.
  const Case cases[] = {
      {"unchanged", before, {}, 0},
      {"another description cannot be set", otherDescription, {}, 1},
      {"cleared description",
       cleared,
       {del,
        {"add", "export", "-a", "A", "-s", "st.*", "-n", "st", "--account-token-position", "2"}},
       1},
      {"renamed, losing the description",
       renamed,
       {del,
        {"add", "export", "-a", "A", "-s", "st.*", "-n", "renamed", "--account-token-position",
         "2"}},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plan plan = EditExport(before, c.after);
    EXPECT_EQ(argsOf(plan), c.args);
    EXPECT_EQ(plan.Notes.size(), c.notes);
  }
}

// A changed type makes the plan a replacement: a dangerous delete, an add with the new type, then
// an edit for the description, and a note that the revocations are lost.
TEST(EditExportTest, ReplacesAnExportWhoseSubjectOrTypeChanged) {
  ExportSpec before = stream();
  ExportSpec after = stream();
  after.Service = true;
  after.Description = "d";
  Plan plan = EditExport(before, after);
  EXPECT_EQ(plan.Title, "Replace export st.*");
  EXPECT_THAT(
      argsOf(plan),
      ElementsAre(ArgList{"delete", "export", "-a", "A", "-s", "st.*"},
                  ArgList{"add", "export", "-a", "A", "-s", "st.*", "-n", "st", "--service"},
                  ArgList{"edit", "export", "-a", "A", "-s", "st.*", "--description", "d"}));
  EXPECT_TRUE(plan.Cmds[0].Danger);
  EXPECT_THAT(plan.Notes, ElementsAre("the subject or type changed: the export is deleted and "
                                      "re-created (its revocations are lost)"));
}

// A delete is always one dangerous command, with no notes.
TEST(DeleteExportTest, IsOneDangerousCommand) {
  Plan plan = DeleteExport("A", "a.b");
  EXPECT_EQ(plan.Title, "Delete export a.b from account A");
  ASSERT_EQ(plan.Cmds.size(), 1u);
  EXPECT_EQ(plan.Cmds[0].Args, (ArgList{"delete", "export", "-a", "A", "-s", "a.b"}));
  EXPECT_EQ(plan.Cmds[0].Desc, "delete the export (importers lose access)");
  EXPECT_TRUE(plan.Cmds[0].Danger);
  EXPECT_THAT(plan.Notes, IsEmpty());
}

}  // namespace
}  // namespace corvane::nsc
