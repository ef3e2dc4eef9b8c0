// The export plans run through the real nsc: what each edit asked for must be
// what the reloaded claims say, including what nsc's edit export drops.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "nsc/edits/exports.h"
#include "nsc/edits/revocations.h"
#include "plan_store_fixture.h"

namespace corvane::nsc {

// gtest finds PrintTo through argument-dependent lookup, so it sits in corvane::nsc next to
// ExportSpec rather than in the anonymous namespace; failure messages then show every field, with
// revocations shown only as a count.
void PrintTo(const ExportSpec& s, std::ostream* os) {
  *os << "{" << s.Account << " name=" << s.Name << " subject=" << s.Subject
      << " service=" << s.Service << " private=" << s.Private << " type=" << s.ResponseType
      << " threshold=" << s.ResponseThreshold << " latency=" << s.Latency << "/" << s.Sampling
      << " position=" << s.AccountTokenPosition << " trace=" << s.AllowTrace
      << " description=" << s.Description << " info=" << s.InfoURL << " advertise=" << s.Advertise
      << " revocations=" << s.Revocations.size() << "}";
}

namespace {

using ::testing::IsEmpty;

// Each test builds on the plan store fixture: exports are added to account alpha through the real
// nsc, and every check reloads the store instead of trusting the plan.
class ExportPlanStoreTest : public PlanStoreTest {
 protected:
  // The export of that subject in alpha, as the export editor would load it.
  std::optional<ExportSpec> Loaded(const std::string& subject) {
    // Every call reloads the store, so a check sees only what nsc wrote; a failed reload reads as
    // "no such export".
    auto s = Reload();
    if (!s) return std::nullopt;
    // The first export with a matching subject wins; it goes through the same ExportSpecFrom the
    // editor uses, so threshold text, sampling and revocations are compared in editor form.
    for (const jwt::Export& e : Claims(*s, "alpha").Exports) {
      if (e.Subject == subject) return ExportSpecFrom("alpha", e);
    }
    return std::nullopt;
  }

  // A minimal spec in alpha whose name follows its subject, for example "add.svc" gets the name
  // "add.svc-name"; everything else keeps its default.
  ExportSpec Spec(const std::string& subject, bool service) {
    ExportSpec s;
    s.Account = "alpha";
    s.Name = subject + "-name";
    s.Subject = subject;
    s.Service = service;
    return s;
  }
};

// nsc writes an unset service response type as Singleton and clears it when
// an edit leaves it as it was: both mean Singleton.
ExportSpec normalized(ExportSpec s) {
  // Only services are touched: a stream with an empty response type stays empty, so a stray type
  // on a stream would still fail the comparison.
  if (s.Service && s.ResponseType.empty()) s.ResponseType = "Singleton";
  return s;
}

TEST_F(ExportPlanStoreTest, AddsExportsWithEverySetting) {
  ExportSpec svc = Spec("add.svc", true);
  svc.Private = true;
  svc.ResponseType = "Stream";
  svc.ResponseThreshold = "1m30s";
  svc.Latency = "lat.add";
  svc.Sampling = "25";
  svc.AllowTrace = true;
  svc.Description = "a service";
  svc.InfoURL = "https://example.com/svc";
  ExportSpec st = Spec("add.st.*.x", false);
  st.AccountTokenPosition = 3;
  ExportSpec headers = Spec("add.hdr", true);
  headers.Latency = "lat.hdr";
  headers.Sampling = "header";
  headers.ResponseType = "Chunked";

  // All three specs go into the one store; their distinct subjects keep each reload from finding
  // another case's export.
  for (const ExportSpec& spec : {svc, st, headers}) {
    SCOPED_TRACE(spec.Subject);
    Plan plan = AddExport(spec);
    // An empty Notes list means the plan dropped none of the settings, so every field must come
    // back.
    EXPECT_THAT(plan.Notes, IsEmpty());
    Run(plan);
    // value_or turns a missing export into a default spec, so the comparison fails with both
    // values printed instead of throwing.
    EXPECT_EQ(normalized(Loaded(spec.Subject).value_or(ExportSpec{})), normalized(spec));
  }
}

// A stream export with both a token position and a description keeps the position; the plan leaves
// the description out and says so in one note.
TEST_F(ExportPlanStoreTest, AddKeepsTheTokenPositionOverADescription) {
  ExportSpec st = Spec("pos.*", false);
  st.AccountTokenPosition = 2;
  st.Description = "left out";
  Plan plan = AddExport(st);
  EXPECT_EQ(plan.Notes.size(), 1u);
  Run(plan);
  ExportSpec want = st;
  want.Description.clear();
  EXPECT_EQ(Loaded("pos.*"), want);
}

// Private, a token position and trace on a stream: the plan keeps Private, drops the position and
// the trace, and adds one note for each, which gives the two notes.
TEST_F(ExportPlanStoreTest, AddLeavesOutWhatNscRefuses) {
  ExportSpec st = Spec("refused.*", false);
  st.Private = true;
  st.AccountTokenPosition = 2;
  st.AllowTrace = true;
  Plan plan = AddExport(st);
  EXPECT_EQ(plan.Notes.size(), 2u);
  Run(plan);
  ExportSpec want = st;
  want.AccountTokenPosition = 0;
  want.AllowTrace = false;
  EXPECT_EQ(Loaded("refused.*"), want);
}

// Each case adds its "before" export, reloads it and applies the edit; the reload must then match
// "after", up to the Singleton rule.
TEST_F(ExportPlanStoreTest, EditsLand) {
  struct Case {
    std::string name;
    ExportSpec before, after;
  };
  // Every case has its own subject, so all of them share one store.
  auto svc = [&](const std::string& subject) { return Spec(subject, true); };
  std::vector<Case> cases;
  {
    // Both sides start as the same plain service, so the edit changes only the fields set on a.
    ExportSpec b = svc("e1"), a = b;
    a.Name = "renamed";
    a.Private = true;
    a.Description = "d";
    a.InfoURL = "https://example.com/e1";
    cases.push_back({"name, private, description", b, a});
  }
  {
    ExportSpec b = svc("e2");
    b.Private = true;
    b.Description = "d";
    b.ResponseThreshold = "2s";
    b.Latency = "lat.e2";
    b.Sampling = "50";
    ExportSpec a = b;
    a.Private = false;
    a.Description = "";
    a.ResponseThreshold = "";
    a.Latency = "";
    a.Sampling = "";
    // Clearing the threshold is sent as "0s" and clearing latency as --rm-latency-sampling, so
    // this case checks that nsc reads both back as empty.
    cases.push_back({"everything cleared", b, a});
  }
  {
    ExportSpec b = svc("e3");
    b.ResponseType = "Stream";
    b.AllowTrace = true;
    ExportSpec a = b;
    a.Description = "kept type and trace";
    // The edit changes only the description; Stream and trace must still be there afterwards, even
    // though nsc's edit export drops them.
    cases.push_back({"response type and trace survive an edit", b, a});
  }
  {
    ExportSpec b = svc("e4");
    b.ResponseType = "Chunked";
    b.AllowTrace = true;
    ExportSpec a = b;
    a.ResponseType = "Stream";
    a.AllowTrace = false;
    a.Latency = "lat.e4";
    a.Sampling = "header";
    cases.push_back({"response type, trace and latency changed", b, a});
  }
  {
    // a is copied before b gets its position, so the position is set on a again; otherwise the
    // case would also clear it.
    ExportSpec b = Spec("e5.*", false), a = b;
    b.AccountTokenPosition = 2;
    a.AccountTokenPosition = 2;
    a.Name = "renamed";
    cases.push_back({"token position survives an edit", b, a});
  }
  {
    ExportSpec b = Spec("e6.*.*", false), a = b;
    b.AccountTokenPosition = 2;
    a.AccountTokenPosition = 3;
    cases.push_back({"token position moved", b, a});
  }
  {
    // a was copied before b got its position, so this edit removes it.
    ExportSpec b = Spec("e7.*", false), a = b;
    b.AccountTokenPosition = 2;
    cases.push_back({"token position cleared", b, a});
  }
  {
    ExportSpec b = svc("e8");
    b.Advertise = true;
    b.ResponseType = "Chunked";
    ExportSpec a = b;
    a.Private = true;
    cases.push_back({"advertise mark survives an edit", b, a});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The edit starts from the reloaded export rather than c.before, so the plan sees the
    // revocations and the response type as nsc stored them.
    Run(AddExport(c.before));
    std::optional<ExportSpec> loaded = Loaded(c.before.Subject);
    ASSERT_TRUE(loaded.has_value());
    Run(EditExport(*loaded, c.after));
    EXPECT_EQ(normalized(Loaded(c.after.Subject).value_or(ExportSpec{})), normalized(c.after));
  }
}

// Two activation revocations, one for beta's key and one for "*", must survive an edit that only
// changes the description.
TEST_F(ExportPlanStoreTest, EditKeepsActivationRevocations) {
  ExportSpec b = Spec("rev.svc", true);
  b.Private = true;
  Run(AddExport(b));
  Run(RevokeActivation("alpha", "rev.svc", sample.Beta.Key, true));
  Run(RevokeActivation("alpha", "rev.svc", "*", true));
  std::optional<ExportSpec> loaded = Loaded("rev.svc");
  ASSERT_TRUE(loaded.has_value());
  ASSERT_EQ(loaded->Revocations.size(), 2u);

  ExportSpec a = *loaded;
  a.Description = "edited";
  // The before spec carries both revocations, so the plan has something to add back if the edit
  // drops them.
  Run(EditExport(*loaded, a));
  std::optional<ExportSpec> after = Loaded("rev.svc");
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->Revocations, loaded->Revocations);
  EXPECT_EQ(after->Description, "edited");

  // Unrevoking beta must remove only that entry from the export that the edit left in place.
  Run(UnrevokeActivation("alpha", "rev.svc", sample.Beta.Key, true));
  EXPECT_EQ(Loaded("rev.svc")->Revocations.count(sample.Beta.Key), 0u);
}

// Changing both the subject and the type makes the edit a replacement: the old subject must be
// gone and the new export must match a.
TEST_F(ExportPlanStoreTest, ReplacesAndDeletes) {
  ExportSpec b = Spec("old.subject", false);
  Run(AddExport(b));
  ExportSpec a = Spec("new.subject", true);
  a.Description = "moved";
  Run(EditExport(b, a));
  EXPECT_FALSE(Loaded("old.subject").has_value());
  EXPECT_EQ(normalized(Loaded("new.subject").value_or(ExportSpec{})), normalized(a));

  Run(DeleteExport("alpha", "new.subject"));
  EXPECT_FALSE(Loaded("new.subject").has_value());
}

// nsc refuses the new subject after the old export was deleted (another
// export already covers it): the export comes back as it was, with its
// settings and its activation revocations.
TEST_F(ExportPlanStoreTest, AReplacementNscRefusesPutsTheExportBack) {
  // "taken.>" covers "taken.svc", which is why nsc refuses the replacement's add after the delete
  // of kept.svc has already run.
  Run(AddExport(Spec("taken.>", false)));
  ExportSpec b = Spec("kept.svc", true);
  b.Private = true;
  b.ResponseType = "Stream";
  b.Latency = "lat.kept";
  b.Sampling = "25";
  b.Description = "kept";
  Run(AddExport(b));
  Run(RevokeActivation("alpha", "kept.svc", sample.Beta.Key, true));
  const std::optional<ExportSpec> loaded = Loaded("kept.svc");
  ASSERT_TRUE(loaded.has_value());
  ASSERT_EQ(loaded->Revocations.size(), 1u);

  ExportSpec moved = *loaded;
  moved.Subject = "taken.svc";
  moved.Service = false;
  // Execute returns the result of each command, so the test can see both the refused add and the
  // restore that follows it.
  const std::vector<Result> results = EditExport(*loaded, moved).Execute(store.Runner());
  EXPECT_TRUE(Failed(results));
  EXPECT_EQ(RestoreOutcome(results), Restored::Done);
  // loaded holds the revocation, so this comparison also shows that the restore put the revocation
  // back.
  EXPECT_EQ(normalized(Loaded("kept.svc").value_or(ExportSpec{})), normalized(*loaded));
  EXPECT_FALSE(Loaded("taken.svc").has_value());
}

}  // namespace
}  // namespace corvane::nsc
