// The imports table through the Model against the real nsc: imports of a
// public and of a private export, an unchanged save that touches nothing, a
// changed one that replaces the import, and the check that keeps the editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "ui/live_test.h"

namespace corvane::ui {
namespace {

using namespace testing;

class ImportsLiveTest : public LiveTablesTest {
 protected:
  // Returns the first import of the account whose subject matches exactly, or nullptr when there
  // is none; it is looked up again after every change.
  const jwt::Import* Import(const std::string& account, const std::string& subject) {
    for (const jwt::Import& i : Claims(account).Imports) {
      if (i.Subject == subject) return &i;
    }
    return nullptr;
  }
};

// nsc adds an import of a subject the source account does not export, and
// its validate finds nothing wrong: the preview says so before it runs.
TEST_F(ImportsLiveTest, AnImportOfASubjectTheSourceDoesNotExportIsNoted) {
  // alpha exports pub.*, which covers pub.covered but not nothing.here.
  temp_.Nsc({"add", "export", "-a", "alpha", "-s", "pub.*"});
  Drive(m_->busyReload());
  Drive(m_->showImports(&Acct("beta")));
  const std::string note =
      "account alpha exports no stream that covers nothing.here: the import is added, but it "
      "receives nothing until alpha exports one";
  struct Case {
    const char* subject;
    bool noted;
  } cases[] = {{"pub.covered", false}, {"nothing.here", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject);
    Press({"a"});
    Choose("src", "alpha");
    SetText("subject", c.subject);
    Press({"ctrl+s"});
    ASSERT_EQ(m_->scr, screenPreview);
    // The note is looked for among all notes of the plan, since others may sit beside it.
    const bool noted =
        std::find(m_->plan.Notes.begin(), m_->plan.Notes.end(), note) != m_->plan.Notes.end();
    EXPECT_EQ(noted, c.noted);
    if (c.noted) {
      EXPECT_NE(Screen().find("receives nothing until alpha"), std::string::npos);
    }
    Confirm();
    // The import is added whether or not it was noted.
    EXPECT_NE(Import("beta", c.subject), nullptr) << "nsc takes it either way";
  }
  // nsc's validate reports no issues even with the uncovered import in beta, so only the preview's
  // note points it out.
  const nsc::Result validate = temp_.Nsc({"validate", "-a", "beta"});
  EXPECT_NE((validate.Stdout + validate.Stderr).find("No issues found"), std::string::npos)
      << validate.Stdout << validate.Stderr;
}

TEST_F(ImportsLiveTest, ImportsAPublicExportThenSavesItUnchangedAndChanged) {
  temp_.Nsc({"add", "export", "-a", "alpha", "-s", "pub.data"});
  Drive(m_->busyReload());
  Drive(m_->showImports(&Acct("beta")));
  EXPECT_EQ(Lines(*m_)[3], "   no imports (a adds one)");

  Press({"a"});
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->title, "Add import to beta");
  // The first choice lets a key be typed; then the other accounts by name, without beta, the
  // account being edited.
  EXPECT_EQ(m_->editor->get("src").choices,
            (std::vector<std::string>{"(type a key below)", "A", "SYS", "alpha"}));
  Choose("src", "alpha");
  SetText("subject", "pub.data");
  Press({"ctrl+s"});
  Confirm();
  ASSERT_EQ(m_->scr, screenTable);
  const jwt::Import* imp = Import("beta", "pub.data");
  ASSERT_NE(imp, nullptr);
  EXPECT_EQ(imp->Account, KeyOf("alpha"));
  // The source cell shows the account by name although the import stores its key.
  EXPECT_EQ(m_->tbl->rows.at(0).cells[3], "alpha");

  Press({"e"});
  EXPECT_EQ(m_->editor->choice("src"), "alpha");
  // The key row stays empty when the source is picked from the list.
  EXPECT_EQ(Row("src_key").text, "");
  Press({"ctrl+s"});
  EXPECT_EQ(m_->scr, screenTable);
  EXPECT_EQ(m_->status, "Nothing to change");
  // The status is also drawn at the start of the last line.
  EXPECT_EQ(Lines(*m_).back().rfind(" Nothing to change", 0), 0u);

  Press({"e"});
  SetText("local", "local.data");
  Press({"ctrl+s"});
  // A changed import is deleted by subject and source key, then added again with the new values.
  EXPECT_NE(Previewed().find("delete import -a beta -s pub.data --src-account " + KeyOf("alpha")),
            std::string::npos)
      << Previewed();
  Confirm();
  imp = Import("beta", "pub.data");
  ASSERT_NE(imp, nullptr);
  EXPECT_EQ(imp->LocalSubject, "local.data");
  // Still one import: it was replaced, not added beside the old one.
  EXPECT_EQ(Claims("beta").Imports.size(), 1u);
}

TEST_F(ImportsLiveTest, ImportsAPrivateExportWithATokenAndKeepsItWhenEdited) {
  temp_.Nsc({"add", "export", "-a", "alpha", "-s", "priv.data", "--private"});
  const std::string token = (temp_.Dir() / "priv.jwt").string();
  temp_.Nsc({"generate", "activation", "-a", "alpha", "-s", "priv.data", "-t", KeyOf("beta"), "-o",
             token});
  Drive(m_->busyReload());
  Drive(m_->showImports(&Acct("beta")));

  Press({"a"});
  // Only the token is given; source and subject come from it, as the checks below show.
  SetText("token", token);
  Press({"ctrl+s"});
  Confirm();
  const jwt::Import* imp = Import("beta", "priv.data");
  ASSERT_NE(imp, nullptr);
  EXPECT_FALSE(imp->Token.empty());
  // The details cell marks an import that holds an activation token.
  EXPECT_EQ(m_->tbl->rows.at(0).cells[5], "activation");

  Press({"e"});
  EXPECT_EQ(Row("token").text, imp->Token);  // the stored token itself
  SetText("name", "private data");
  Press({"ctrl+s"});
  Confirm();
  imp = Import("beta", "priv.data");
  ASSERT_NE(imp, nullptr);
  EXPECT_EQ(imp->Name, "private data");
  EXPECT_FALSE(imp->Token.empty());
  // After the edit the import keeps its token and its source, alpha.
  EXPECT_EQ(imp->Account, KeyOf("alpha"));
}

TEST_F(ImportsLiveTest, AnImportWithoutSourceOrTokenKeepsTheEditorOpen) {
  Drive(m_->showImports(&Acct("beta")));
  Press({"a"});
  SetText("subject", "some.thing");
  SetText("local", "typed.here");
  Press({"ctrl+s"});
  ASSERT_EQ(m_->scr, screenEditor);
  // With neither a source with a subject nor a token, save is refused and the editor stays open.
  EXPECT_EQ(m_->editor->errMsg,
            "Source account: an import needs a source account and a remote subject, or an "
            "activation token");
  // What was typed in other rows is kept after the refusal.
  EXPECT_EQ(Row("local").text, "typed.here");

  Choose("src", "alpha");
  SetText("subject", "");
  Press({"ctrl+s"});
  // With a source chosen but the subject cleared, the refusal puts the cursor on the subject row.
  EXPECT_EQ(m_->editor->row().key, "subject");
}

// nsc checks a local subject against the remote one; so does the editor.
TEST_F(ImportsLiveTest, ALocalSubjectMustTakeUpTheRemoteWildcards) {
  temp_.Nsc({"add", "export", "-a", "alpha", "-s", "pub.*.x"});
  Drive(m_->busyReload());
  Drive(m_->showImports(&Acct("beta")));
  Press({"a"});
  Choose("src", "alpha");
  Set("subject", "pub.*.x");
  TypeInto("local", "loc..x");
  // A ".." in the local subject is refused while typing, before any save.
  EXPECT_EQ(m_->editor->errMsg, "subject \"loc..x\" cannot contain \"..\"");
  Press("esc");
  Set("local", "loc.$2");
  Press({"ctrl+s"});
  ASSERT_EQ(m_->scr, screenEditor);
  // pub.*.x has a single "*", so only $1 can be referred to; $2 is refused on save.
  EXPECT_EQ(m_->editor->errMsg,
            "Local subject: local subject \"loc.$2\" refers to $2, but \"pub.*.x\" has 1 \"*\"");
  Set("local", "loc.$1");
  Press({"ctrl+s"});
  Confirm();
  const jwt::Import* imp = Import("beta", "pub.*.x");
  ASSERT_NE(imp, nullptr);
  // $1 matches the one wildcard, and the local subject is stored as typed.
  EXPECT_EQ(imp->LocalSubject, "loc.$1");
}

// nsc refuses both after the delete of the import as loaded: the editor
// says so first, and keeps what was typed.
TEST_F(ImportsLiveTest, TheEditorRefusesWhatNscWouldRefuseOfTheImport) {
  temp_.Nsc({"add", "export", "-a", "alpha", "-s", "orders.>"});
  temp_.Nsc({"add", "export", "-a", "alpha", "-s", "svc.q", "--service"});
  Drive(m_->busyReload());
  Drive(m_->showImports(&Acct("beta")));
  const struct {
    const char* name;
    const char* subject;
    const char* local;
    const char* type;
    const char* error;  // empty: the preview opens
  } cases[] = {
      {"> remote, plain local", "orders.>", "in.orders", "stream",
       "Local subject: the local subject must end in > exactly when the remote subject does"},
      {"plain remote, > local", "svc.q", "in.>", "service",
       "Local subject: the local subject must end in > exactly when the remote subject does"},
      {"stream import of a service", "svc.q", "", "stream",
       "Type: the account exports svc.q as a service, not a stream"},
      {"service import of a stream", "orders.eu", "", "service",
       "Type: the account exports orders.eu as a stream, not a service"},
      {"matching", "orders.eu", "in.eu", "stream", ""},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Press({"a"});
    Choose("src", "alpha");
    SetText("subject", tc.subject);
    SetText("local", tc.local);
    Choose("type", tc.type);
    Press({"ctrl+s"});
    // An empty error string marks the case that should reach the preview, which is closed with esc
    // before the next case.
    if (*tc.error == 0) {
      EXPECT_EQ(m_->scr, screenPreview);
      Press({"esc"});
      continue;
    }
    ASSERT_EQ(m_->scr, screenEditor);
    EXPECT_EQ(m_->editor->errMsg, tc.error);
    // The refused editor keeps the typed subject, so nothing has to be typed again.
    EXPECT_EQ(Row("subject").text, tc.subject);
    Press({"esc"});
  }
}

}  // namespace
}  // namespace corvane::ui
