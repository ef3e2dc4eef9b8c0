// The exports table through the Model against the real nsc: adding, editing
// and deleting exports, a refused private export with a token position, and
// revoking and restoring an importing account's activation.
#include <gtest/gtest.h>

#include "ui/live_test.h"

namespace corvane::ui {
namespace {

using namespace testing;

class ExportsLiveTest : public LiveTablesTest {
 protected:
  // Returns the first export of the account whose subject matches exactly, or nullptr when there
  // is none; the pointer comes from Claims(account), and each test looks the export up again after
  // every confirmed change instead of keeping an earlier pointer.
  const jwt::Export* Export(const std::string& account, const std::string& subject) {
    for (const jwt::Export& e : Claims(account).Exports) {
      if (e.Subject == subject) return &e;
    }
    return nullptr;
  }
};

TEST_F(ExportsLiveTest, AddsEditsAndDeletesAServiceWithLatency) {
  Drive(m_->showExports(&Acct("alpha")));
  ASSERT_EQ(m_->scr, screenTable);
  // An account with no exports draws a hint as the fourth line of the table instead of any row.
  EXPECT_EQ(Lines(*m_)[3], "   no exports (a adds one)");

  Press({"a"});
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->title, "Add export to alpha");
  SetText("subject", "svc.time");
  Choose("type", "service");
  SetText("latency", "lat.time");
  Press({"ctrl+s"});
  // Only the latency subject was typed, yet the preview carries --sampling 100, so a blank
  // sampling row is sent as 100 and read back as 100 below.
  EXPECT_NE(Previewed().find("--latency lat.time --sampling 100"), std::string::npos)
      << Previewed();
  Confirm();
  ASSERT_EQ(m_->scr, screenTable);
  ASSERT_EQ(m_->tbl->rows.size(), 1u);
  EXPECT_EQ(m_->tbl->rows[0].cells[1], "service");
  // The last cell lists the details of the export; for this one only its latency subject.
  EXPECT_EQ(m_->tbl->rows[0].cells[5], "latency lat.time");
  const jwt::Export* e = Export("alpha", "svc.time");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Type, "service");
  ASSERT_TRUE(e->Latency.has_value());
  EXPECT_EQ(e->Latency->Results, "lat.time");
  EXPECT_EQ(e->Latency->Sampling, 100);

  // Editing reopens the form with what nsc stored, so the sampling row shows the 100 written on
  // add.
  Press({"e"});
  EXPECT_EQ(m_->editor->title, "Edit export svc.time");
  EXPECT_EQ(Row("sampling").text, "100");
  // Saving an unchanged form runs nothing: the table comes back with a status and no preview to
  // confirm.
  Press({"ctrl+s"});
  EXPECT_EQ(m_->scr, screenTable);
  EXPECT_EQ(m_->status, "Nothing to change");

  Press({"e"});
  Choose("resp", "Stream");
  // A threshold of "2s" is stored in nanoseconds: 2 × 1,000,000,000 = 2'000'000'000, as checked
  // below.
  SetText("threshold", "2s");
  Press({"ctrl+s"});
  Confirm();
  e = Export("alpha", "svc.time");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->ResponseType, "Stream");
  EXPECT_EQ(e->ResponseThreshold, 2'000'000'000);
  ASSERT_TRUE(e->Latency.has_value());  // what edit export would drop is kept
  EXPECT_EQ(e->Latency->Results, "lat.time");

  Press({"d"});
  Confirm();
  // After delete and confirm, the export is gone from the reloaded claims and the table has no
  // rows left.
  EXPECT_EQ(Export("alpha", "svc.time"), nullptr);
  EXPECT_EQ(m_->scr, screenTable);
  EXPECT_TRUE(m_->tbl->rows.empty());
}

TEST_F(ExportsLiveTest, AddsAStreamWithItsSubjectOnly) {
  Drive(m_->showExports(&Acct("alpha")));
  Press({"a"});
  SetText("subject", "events.>");
  // The type row is left at its default, stream, so the latency typed here must not reach the
  // command, as the preview check shows.
  SetText("latency", "ignored.for.streams");
  Press({"ctrl+s"});
  EXPECT_EQ(Previewed().find("--latency"), std::string::npos) << Previewed();
  Confirm();
  const jwt::Export* e = Export("alpha", "events.>");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Type, "stream");
  // Without the private switch the export needs no token.
  EXPECT_FALSE(e->TokenReq);
  // The type cell of the first row starts at column 20 of the drawn line.
  EXPECT_EQ(Lines(*m_)[3].find("stream"), 20u) << Lines(*m_)[3];
}

// nsc refused these only when the plan ran; now their row refuses them.
TEST_F(ExportsLiveTest, SubjectsNscRefusesStayInTheirRow) {
  Drive(m_->showExports(&Acct("alpha")));
  Press({"a"});
  struct Case {
    const char* row;
    const char* typed;
    const char* error;
  } cases[] = {
      {"subject", "foo bar", "no spaces in a subject"},
      {"subject", "orders..x", "subject \"orders..x\" cannot contain \"..\""},
      {"subject", ">.a", "subject \">.a\" can have \">\" only as its last token"},
      {"latency", "lat.*", "subject \"lat.*\" cannot hold wildcards"},
  };
  // Each bad value is typed into its row and must raise its message at once, before any save; esc
  // ends that case so the next starts from the same open editor.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TypeInto(c.row, c.typed);
    EXPECT_EQ(m_->editor->errMsg, c.error);
    Press("esc");
  }
  // After the refused cases the same editor still takes valid values and saves, so the refusals
  // left the form usable.
  Set("subject", "svc.a");
  Choose("type", "service");
  Set("latency", "lat.results");
  Press({"ctrl+s"});
  Confirm();
  ASSERT_NE(Export("alpha", "svc.a"), nullptr);
}

// nsc refused these when the plan ran (or took 50.5 as headers), and the form was lost.
TEST_F(ExportsLiveTest, SamplingsAndTokenPositionsNscRefusesStayInTheEditor) {
  Drive(m_->showExports(&Acct("alpha")));
  Press({"a"});
  struct Case {
    const char* row;
    const char* typed;
    const char* error;
  } cases[] = {
      {"sampling", "101",
       "latency sampling \"101\": use a whole percentage from 1 to 100, or header"},
      {"sampling", "50.5",
       "latency sampling \"50.5\": use a whole percentage from 1 to 100, or header"},
      {"sampling", "-1",
       "latency sampling \"-1\": use a whole percentage from 1 to 100, or header"},
      {"pos", "-1",
       "account token position \"-1\": use the number of a subject token, from 1 (0: none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TypeInto(c.row, c.typed);
    EXPECT_EQ(m_->editor->errMsg, c.error);
    Press("esc");
  }
  SetText("subject", "req.*.svc");
  Choose("type", "service");
  SetText("latency", "lat.req");
  // "headers" is the one non-numeric sampling the row takes; the cases above show any other
  // sampling must be a whole number from 1 to 100.
  SetText("sampling", "headers");
  SetText("pos", "3");
  Press({"ctrl+s"});
  // Token positions that need the subject are checked only on save: req.*.svc has tokens req, *,
  // svc, so position 3 is "svc" and not a *; the editor stays open with the message.
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->errMsg,
            "Account token position: account token position 3 is \"svc\" in req.*.svc: it must be "
            "a * token");
  // Position 4 is refused because the subject has only 3 tokens.
  SetText("pos", "4");
  Press({"ctrl+s"});
  EXPECT_EQ(m_->editor->errMsg,
            "Account token position: account token position 4 is past the 3 tokens of req.*.svc");
  // Position 2 is the * token of req.*.svc, so this save passes and the position is stored as 2.
  SetText("pos", "2");
  Press({"ctrl+s"});
  Confirm();
  const jwt::Export* e = Export("alpha", "req.*.svc");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->AccountTokenPosition, 2u);
  ASSERT_TRUE(e->Latency.has_value());
  // A sampling of "headers" is stored as a value of 0 or below, not as a percentage.
  EXPECT_LE(e->Latency->Sampling, 0) << "headers";
}

TEST_F(ExportsLiveTest, PrivateExportWithATokenPositionIsRefusedInTheEditor) {
  Drive(m_->showExports(&Acct("alpha")));
  Press({"a"});
  SetText("subject", "priv.*.data");
  SetOn("private", true);
  SetText("pos", "2");
  Press({"ctrl+s"});
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->errMsg,
            "Account token position: account token position is only valid for public exports");
  // The refusal also moves the editor's cursor to the row at fault.
  EXPECT_EQ(m_->editor->row().key, "pos");
  // 0 means no token position, so the private export is accepted and is stored as needing a token.
  SetText("pos", "0");
  Press({"ctrl+s"});
  Confirm();
  const jwt::Export* e = Export("alpha", "priv.*.data");
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->TokenReq);
}

TEST_F(ExportsLiveTest, RevokesAndRestoresAnActivation) {
  // The export is added by running nsc directly, outside the Model, so busyReload must run before
  // the table can show it.
  temp_.Nsc({"add", "export", "-a", "alpha", "-s", "priv.data", "--private", "--service"});
  Drive(m_->busyReload());
  Drive(m_->showExports(&Acct("alpha")));
  EXPECT_EQ(m_->tbl->rows[0].cells[3], "private");

  Press({"R"});
  ASSERT_EQ(m_->scr, screenPicker);
  EXPECT_EQ(m_->pk->title, "Activation revocations of priv.data");
  // With no revocations yet the picker holds only the entry that adds one.
  ASSERT_EQ(m_->pk->items.size(), 1u);
  Press({"enter"});  // the entry that adds one
  ASSERT_EQ(m_->scr, screenPicker);
  EXPECT_EQ(m_->pk->title, "Revoke the activation of which account?");
  // The exporting account itself is never offered as one whose activation can be revoked.
  for (const PickItem& item : m_->pk->items) EXPECT_NE(item.value, KeyOf("alpha"));
  Choose(KeyOf("beta"));  // typed, "beta" could match another account's random key too
  Confirm();
  ASSERT_EQ(m_->scr, screenTable);
  const jwt::Export* e = Export("alpha", "priv.data");
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->Revocations.size(), 1u);
  EXPECT_EQ(e->Revocations.begin()->first, KeyOf("beta"));
  // The details cell counts revocations: one here.
  EXPECT_EQ(m_->tbl->rows[0].cells[5], "1 revoked");

  Press({"R"});
  // Now the picker lists beta's revocation first, then the entry that adds one.
  ASSERT_EQ(m_->pk->items.size(), 2u);
  // The label starts with the account name padded with 21 spaces, then "revoked before "; what
  // follows is not checked.
  EXPECT_EQ(m_->pk->items[0].label.rfind("beta" + std::string(21, ' ') + "revoked before ", 0), 0u)
      << m_->pk->items[0].label;
  // Enter on the revocation removes it, so after confirming the export has no revocations left.
  Press({"enter"});
  Confirm();
  e = Export("alpha", "priv.data");
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->Revocations.empty());
}

TEST_F(ExportsLiveTest, PublicExportsNeedNoActivationToken) {
  temp_.Nsc({"add", "export", "-a", "alpha", "-s", "pub.data"});
  Drive(m_->busyReload());
  Drive(m_->showExports(&Acct("alpha")));
  Press({"t"});
  EXPECT_EQ(m_->scr, screenTable);
  // Pressing t on a public export opens nothing and leaves the message on the last drawn line.
  EXPECT_EQ(Lines(*m_).back().rfind(" Public exports need no activation token", 0), 0u);
}

TEST_F(ExportsLiveTest, ActivationTokenOfAPrivateExportGoesStraightToTheImporter) {
  temp_.Nsc({"add", "export", "-a", "alpha", "-s", "priv.data", "--private"});
  Drive(m_->busyReload());
  Drive(m_->showExports(&Acct("alpha")));
  Press({"t"});
  ASSERT_EQ(m_->scr, screenPicker);
  EXPECT_EQ(m_->pk->title, "Grant priv.data to which account?");
  // Choosing the importer skips straight to a form for where to put the token.
  Choose(KeyOf("beta"));  // typed, "beta" could match another account's random key too
  ASSERT_EQ(m_->scr, screenForm);
  Press({"enter"});  // blank: show the token
  ASSERT_EQ(m_->scr, screenText) << m_->errMsg;
  EXPECT_NE(Plain(*m_).find("Activation token for priv.data"), std::string::npos);
  Press({"esc"});
  EXPECT_EQ(m_->scr, screenTable);
}

// Made private, an export is lost to every account that imports it without
// an activation token: the preview names them and marks the step. delta
// imports with a token it got while the export was private before, and
// gamma imports another export: they keep theirs.
TEST_F(ExportsLiveTest, MakingAnExportPrivateNamesTheAccountsItCutsOff) {
  temp_.Nsc({"add", "account", "-n", "delta"});
  temp_.Nsc({"add", "account", "-n", "gamma"});
  temp_.Nsc({"add", "export", "-a", "alpha", "-s", "orders.>", "--private"});
  temp_.Nsc({"add", "export", "-a", "alpha", "-s", "svc.q", "--service"});
  Drive(m_->busyReload());
  const std::string alpha = KeyOf("alpha");
  const std::string token = (temp_.Dir() / "delta.tok").string();
  // delta is granted an activation token while orders.> is still private; the edit just after
  // makes it public, so delta keeps a token that beta and A do not need.
  temp_.Nsc({"generate", "activation", "-a", "alpha", "-s", "orders.>", "-t", KeyOf("delta"), "-o",
             token});
  temp_.Nsc({"add", "import", "-a", "delta", "--token", token, "-s", "orders.>"});
  temp_.Nsc({"edit", "export", "-a", "alpha", "-s", "orders.>", "--private=false"});
  temp_.Nsc(
      {"add", "import", "-a", "beta", "--src-account", alpha, "--remote-subject", "orders.eu"});
  // A imports the whole orders.> under a local subject, beta only orders.eu; both are covered by
  // the export and neither carries a token.
  temp_.Nsc({"add", "import", "-a", "A", "--src-account", alpha, "--remote-subject", "orders.>",
             "-s", "in.orders.>"});
  // gamma imports svc.q, a different export, so it must not be named when orders.> becomes
  // private.
  temp_.Nsc({"add", "import", "-a", "gamma", "--src-account", alpha, "--remote-subject", "svc.q",
             "--service"});
  Drive(m_->busyReload());
  // Before the edit orders.> is public and delta's import holds a token, the setup the note below
  // depends on.
  ASSERT_FALSE(Export("alpha", "orders.>")->TokenReq);
  ASSERT_EQ(Claims("delta").Imports.size(), 1u);
  ASSERT_FALSE(Claims("delta").Imports[0].Token.empty());

  Drive(m_->showExports(&Acct("alpha")));
  Select(2, "orders.>");
  Press({"e"});
  SetOn("private", true);
  Press({"ctrl+s"});
  ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
  EXPECT_EQ(Preview(), "edit export -a alpha -s orders.> --private\n");
  // The one command of the plan is flagged Danger, which draws the warning line checked below.
  EXPECT_TRUE(m_->plan.Cmds[0].Danger);
  // Only A and beta are named: delta has a token and gamma imports another export.
  EXPECT_EQ(m_->plan.Notes,
            std::vector<std::string>{
                "export orders.> becomes private, and these accounts import it without an "
                "activation token: A, beta. They lose it once the servers have the new JWT of "
                "account alpha, until each imports it with a token"});
  const std::string screen = Screen();
  EXPECT_NE(screen.find("⚠ This changes what servers or other accounts see"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("Note: export orders.> becomes private, and these accounts import it"),
            std::string::npos)
      << screen;
  Confirm();
  // After confirming, the export is private again in the reloaded claims.
  EXPECT_TRUE(Export("alpha", "orders.>")->TokenReq);

  // Public again, nobody is cut off: nothing is marked.
  Select(2, "orders.>");
  Press({"e"});
  SetOn("private", false);
  Press({"ctrl+s"});
  ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
  // Going back to public cuts nobody off, so no command is dangerous and no note is added.
  EXPECT_FALSE(m_->plan.Dangerous());
  EXPECT_TRUE(m_->plan.Notes.empty());
}

}  // namespace
}  // namespace corvane::ui
