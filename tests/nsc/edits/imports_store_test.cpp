// The import plans run through the real nsc, public and private (with an
// activation token), including an edit of an import whose token nsc stored.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "nsc/edits/exports.h"
#include "nsc/edits/imports.h"
#include "nsc/edits/token_file.h"
#include "plan_store_fixture.h"

namespace corvane::nsc {

void PrintTo(const ImportSpec& s, std::ostream* os) {
  *os << "{" << s.Account << " name=" << s.Name << " src=" << s.SrcAccount
      << " subject=" << s.Subject << " local=" << s.LocalSubject << " service=" << s.Service
      << " share=" << s.Share << " trace=" << s.AllowTrace << " token=" << s.Token << "}";
}

namespace {

namespace fs = std::filesystem;

class ImportPlanStoreTest : public PlanStoreTest {
 protected:
  void SetUp() override {
    PlanStoreTest::SetUp();
    ExportSpec stream;
    stream.Account = "alpha";
    stream.Subject = "pub.>";
    ExportSpec service = stream;
    service.Subject = "priv.svc";
    service.Service = true;
    service.Private = true;
    Run(AddExport(stream));
    Run(AddExport(service));
  }

  // The imports of beta, as the import editor would load them.
  std::vector<ImportSpec> Imports() {
    std::vector<ImportSpec> out;
    if (auto s = Reload()) {
      for (const jwt::Import& i : Claims(*s, "beta").Imports)
        out.push_back(ImportSpecFrom("beta", i));
    }
    return out;
  }

  // An activation token of alpha's private service for beta, in a file.
  std::string ActivationFile() {
    const std::string path = (store.Dir() / "activation.jwt").string();
    store.Nsc({"generate", "activation", "-a", "alpha", "--subject", "priv.svc", "--target-account",
               sample.Beta.Key, "-o", path});
    return path;
  }

  ImportSpec Public() {
    ImportSpec s;
    s.Account = "beta";
    s.Name = "pub";
    s.SrcAccount = sample.Alpha.Key;
    s.Subject = "pub.>";
    s.LocalSubject = "from.alpha.>";
    s.AllowTrace = true;
    return s;
  }

  // An import of alpha's private service by its activation token, in a file.
  ImportSpec Private() {
    ImportSpec s;
    s.Account = "beta";
    s.Name = "priv";
    s.Token = ActivationFile();
    s.Service = true;
    return s;
  }
};

TEST_F(ImportPlanStoreTest, AddsEditsAndDeletesAPublicImport) {
  Run(AddImport(Public()));
  ASSERT_EQ(Imports().size(), 1u);
  EXPECT_EQ(Imports()[0], Public());

  ImportSpec edited = Public();
  edited.Name = "renamed";
  edited.LocalSubject = "alpha.pub.>";
  edited.AllowTrace = false;
  Run(EditImport(Imports()[0], edited));
  ASSERT_EQ(Imports().size(), 1u);
  EXPECT_EQ(Imports()[0], edited);

  Run(DeleteImport("beta", "pub.>", sample.Alpha.Key));
  EXPECT_THAT(Imports(), ::testing::IsEmpty());
}

// nsc refused the re-add ("both … need to end or not end in >") after the
// delete had run, and the import was gone; a private import comes back with
// its stored token too.
TEST_F(ImportPlanStoreTest, AnEditWhoseAddNscRefusesPutsTheImportBack) {
  Run(AddImport(Public()));
  Run(AddImport(Private()));
  const std::vector<ImportSpec> before = Imports();
  ASSERT_EQ(before.size(), 2u);
  for (const ImportSpec& loaded : before) {
    SCOPED_TRACE(loaded.Name);
    ImportSpec edited = loaded;
    edited.LocalSubject = loaded.Service ? "in.orders.>" : "in.orders";
    const Plan plan = EditImport(loaded, edited);
    // The stored token is copied before the delete, and goes once the import is back.
    EXPECT_EQ(plan.Copies.size(), InlineToken(loaded.Token) ? 1u : 0u);
    const std::vector<Result> results = plan.Execute(store.Runner());
    EXPECT_TRUE(Failed(results));
    EXPECT_EQ(RestoreOutcome(results), Restored::Done);
    EXPECT_TRUE(KeptCopies(plan).empty());
    std::vector<ImportSpec> after = Imports();
    EXPECT_THAT(after, ::testing::UnorderedElementsAreArray(before));
  }
}

TEST_F(ImportPlanStoreTest, LeavesOutSharingOnAStreamImport) {
  ImportSpec shared = Public();
  shared.Share = true;  // nsc refuses it on a stream
  Plan plan = AddImport(shared);
  EXPECT_EQ(plan.Notes.size(), 1u);
  Run(plan);
  ASSERT_EQ(Imports().size(), 1u);
  EXPECT_EQ(Imports()[0], Public());
}

TEST_F(ImportPlanStoreTest, EditsAPrivateImportWithItsStoredToken) {
  Run(AddImport(Private()));
  std::vector<ImportSpec> loaded = Imports();
  ASSERT_EQ(loaded.size(), 1u);
  ASSERT_TRUE(InlineToken(loaded[0].Token)) << "nsc stores the activation itself";
  EXPECT_EQ(loaded[0].SrcAccount, sample.Alpha.Key);
  EXPECT_EQ(loaded[0].Subject, "priv.svc");

  ImportSpec edited = loaded[0];
  edited.Name = "renamed";
  edited.LocalSubject = "alpha.priv";
  edited.Share = true;
  Plan plan = EditImport(loaded[0], edited);
  const std::string tempDir = plan.Cmds.front().Args.back();
  Run(plan);
  EXPECT_FALSE(fs::exists(tempDir));
  std::vector<ImportSpec> after = Imports();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0], edited);
}

TEST_F(ImportPlanStoreTest, KeepsTheImportWhenItsTokenFileIsMissing) {
  Run(AddImport(Public()));
  ImportSpec edited = Public();
  edited.Token = (store.Dir() / "missing.jwt").string();
  Plan plan = EditImport(Public(), edited);
  std::vector<Result> results = plan.Execute(store.Runner());
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(Failed(results));
  EXPECT_EQ(Imports().size(), 1u);
}

TEST_F(ImportPlanStoreTest, AddsAServiceImportAndSharesLatency) {
  ImportSpec svc;
  svc.Account = "beta";
  svc.Name = "svc";
  svc.Token = ActivationFile();
  svc.Service = true;
  svc.Share = true;
  svc.AllowTrace = true;  // applies to streams only, so it is left out
  Plan plan = AddImport(svc);
  EXPECT_EQ(plan.Notes.size(), 1u);
  Run(plan);
  std::vector<ImportSpec> loaded = Imports();
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_TRUE(loaded[0].Share);
  EXPECT_FALSE(loaded[0].AllowTrace);
  EXPECT_TRUE(loaded[0].Service);
}

}  // namespace
}  // namespace corvane::nsc
