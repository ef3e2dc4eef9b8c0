// The exports table on a store built in memory: its cells, the keys on an
// empty table, the editor's defaults and the plans it previews, and how the
// table keeps its place, or gives way, when the store reloads.
#include <gtest/gtest.h>

#include "ui/driver.h"
#include "ui/memory_store.h"
#include "ui/tables/offline_model.h"

namespace corvane::ui {
namespace {

using namespace testing;
using corvane::testing::AddAccount;
using corvane::testing::FakeKey;
using corvane::testing::Link;
using corvane::testing::NewStore;

// Builds an export with only a subject and the stream type; tests set any other field themselves.
jwt::Export Stream(const std::string& subject) {
  jwt::Export e;
  e.Subject = subject;
  e.Type = "stream";
  return e;
}

// Account "alpha" with the exports given and account "beta"; "gone" leaves alpha out.
std::shared_ptr<const nsc::Store> Exports(std::vector<jwt::Export> exports,
                                          const std::string& name = "alpha") {
  // The store also holds "beta" and an account "broken" whose claims are reset; passing another
  // name leaves "alpha" out, which the reload test uses.
  std::unique_ptr<nsc::Store> s = NewStore();
  AddAccount(*s, name).Claims->Exports = std::move(exports);
  AddAccount(*s, "beta");
  AddAccount(*s, "broken").Claims.reset();
  Link(*s);
  return std::shared_ptr<const nsc::Store>(std::move(s));
}

class ExportsTableTest : public ::testing::Test {
 protected:
  void SetUp() override { m_ = OfflineModel(120, 30); }

  // Loads the store into the Model and opens the exports of the named account, failing the test
  // unless the table screen shows.
  void Open(std::shared_ptr<const nsc::Store> store, const std::string& account = "alpha") {
    m_->Update(Loaded(store));
    m_->showExports(m_->store->FindAccount(account));
    ASSERT_EQ(m_->scr, screenTable);
  }

  // at() makes a missing command fail the test with an exception rather than read past the plan.
  std::vector<std::string> PlanArgs(size_t i) const { return m_->plan.Cmds.at(i).Args; }

  std::unique_ptr<Model> m_;
};

TEST_F(ExportsTableTest, CellsDescribeEachExport) {
  jwt::Export svc = Stream("svc.a");
  svc.Name = "time";
  svc.Type = "service";
  svc.TokenReq = true;
  svc.ResponseType = "Stream";
  svc.Latency = jwt::ServiceLatency{50, "lat.a"};
  // Three revocations show as "3 revoked" in the details cell and as three entries in the
  // revocation picker below.
  svc.Revocations = {{FakeKey('A', "x"), 1}, {FakeKey('A', "y"), 2}, {FakeKey('A', "z"), 3}};
  svc.AllowTrace = true;
  svc.Description = "the time";
  jwt::Export pos = Stream("acct.*.data");
  pos.AccountTokenPosition = 2;
  pos.ResponseType = "Chunked";  // not shown for a stream
  jwt::Export odd = Stream("odd");
  odd.Type = "weird";
  Open(Exports({svc, pos, odd}));
  using Cells = std::vector<std::string>;
  // Cells run name, type, subject, private or public, response type, then details joined by
  // commas.
  EXPECT_EQ(m_->tbl->rows[0].cells, (Cells{"time", "service", "svc.a", "private", "Stream",
                                           "latency lat.a, 3 revoked, trace, the time"}));
  EXPECT_EQ(m_->tbl->rows[1].cells,
            (Cells{"", "stream", "acct.*.data", "public", "", "token pos 2"}));
  // A type other than stream or service shows as "unknown".
  EXPECT_EQ(m_->tbl->rows[2].cells[1], "unknown");
  EXPECT_EQ(Lines(*m_)[0].find(" Exports of account alpha"), 0u);

  m_->Update(Key("R"));
  ASSERT_EQ(m_->scr, screenPicker);
  // Three revocations plus the entry that adds one, which comes last.
  ASSERT_EQ(m_->pk->items.size(), 4u);
  EXPECT_EQ(m_->pk->items[3].label, "» revoke an account's activation…");
  m_->Update(Key("esc"));
  EXPECT_EQ(m_->scr, screenTable);
}

// "broken" has no claims, so the table has no rows and every key that acts on a row returns no
// command and stays on the table.
TEST_F(ExportsTableTest, AnAccountWithoutClaimsHasNoRowsAndOnlyAddActs) {
  Open(Exports({}), "broken");
  for (const char* key : {"d", "e", "t", "R", "enter", "x"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(m_->Update(Key(key)), nullptr);
    EXPECT_EQ(m_->scr, screenTable);
  }
  m_->Update(Key("a"));
  EXPECT_EQ(m_->scr, screenEditor);
}

TEST_F(ExportsTableTest, ANewExportOpensWithDefaultsAndSavesItsSubjectOnly) {
  Open(Exports({}));
  m_->Update(Key("a"));
  const Editor& ed = *m_->editor;
  // A new export opens as a stream with a Singleton response, token position 0 and empty text
  // rows.
  EXPECT_EQ(ed.choice("type"), "stream");
  EXPECT_EQ(ed.choice("resp"), "Singleton");
  EXPECT_EQ(ed.get("pos").text, "0");
  EXPECT_EQ(ed.str("name") + ed.str("subject") + ed.str("latency"), "");

  m_->Update(Key("ctrl+s"));
  // Saving with no subject is refused, and the cursor ends on the subject row, so the next line
  // writes the subject there.
  EXPECT_EQ(m_->editor->errMsg, "Subject: a subject is required");
  m_->editor->fields[m_->editor->cursor].text = "a.b";
  m_->Update(Key("ctrl+s"));
  ASSERT_EQ(m_->scr, screenPreview);
  ASSERT_EQ(m_->plan.Cmds.size(), 1u);
  // Defaults are not sent as flags: the plan holds only the account and subject.
  EXPECT_EQ(PlanArgs(0), (std::vector<std::string>{"add", "export", "-a", "alpha", "-s", "a.b"}));
  m_->Update(Key("esc"));
  EXPECT_EQ(m_->scr, screenTable);
}

TEST_F(ExportsTableTest, ANegativeTokenPositionIsRefusedInItsRow) {
  Open(Exports({Stream("a.b")}));
  m_->Update(Key("e"));
  for (Field& f : m_->editor->fields) {
    if (f.key == "pos") f.text = "-1";
    // The description is changed too, so the plan is not empty; without the check, the bad
    // position could be dropped while the rest saved.
    if (f.key == "description") f.text = "changed";
  }
  m_->Update(Key("ctrl+s"));
  ASSERT_EQ(m_->scr, screenEditor) << "not dropped from the plan without a word";
  EXPECT_EQ(m_->editor->row().key, "pos");
  EXPECT_EQ(m_->editor->errMsg,
            "Account token position: account token position \"-1\": use the number of a subject "
            "token, from 1 (0: none)");
}

TEST_F(ExportsTableTest, ChangingTheTypeReplacesTheExportWithANote) {
  jwt::Export e = Stream("a.b");
  e.Revocations = {{FakeKey('A', "x"), 1}};
  Open(Exports({e}));
  m_->Update(Key("enter"));
  for (Field& f : m_->editor->fields) {
    // Picking another type than the loaded stream means nsc cannot edit it in place.
    if (f.key == "type") f.choice = 1;
  }
  m_->Update(Key("ctrl+s"));
  ASSERT_EQ(m_->scr, screenPreview);
  // A type change becomes a delete followed by an add, and the preview warns that the one
  // revocation is lost.
  EXPECT_EQ(PlanArgs(0),
            (std::vector<std::string>{"delete", "export", "-a", "alpha", "-s", "a.b"}));
  EXPECT_EQ(PlanArgs(1)[0], "add");
  EXPECT_NE(Plain(*m_).find("its revocations are lost"), std::string::npos);
}

TEST_F(ExportsTableTest, ASecondClickOnTheHighlightedRowEdits) {
  m_->mouse = true;
  Open(Exports({Stream("a.b"), Stream("c.d")}));
  // With mouse on, a click at row 4 of the screen lands on the second export, c.d: the first click
  // only moves the cursor there.
  m_->Update(Click(10, 4));
  EXPECT_EQ(m_->tbl->cursor, 1);
  EXPECT_EQ(m_->scr, screenTable);
  // A second click on the row already highlighted opens its editor.
  m_->Update(Click(10, 4));
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->title, "Edit export c.d");
  m_->Update(Key("esc"));
  EXPECT_EQ(m_->scr, screenTable);
  EXPECT_EQ(m_->status, "Cancelled");
}

TEST_F(ExportsTableTest, AReloadKeepsThePlaceOrGoesToTheMainScreenWithoutTheAccount) {
  Open(Exports({Stream("a"), Stream("b"), Stream("c")}));
  // G moves to the last of three rows, cursor 2.
  m_->Update(Key("G"));
  m_->Update(Loaded(Exports({Stream("a"), Stream("b"), Stream("c"), Stream("d")})));
  ASSERT_EQ(m_->scr, screenTable);
  EXPECT_EQ(m_->tbl->rows.size(), 4u);
  // A reload with a fourth export keeps the cursor on row 2.
  EXPECT_EQ(m_->tbl->cursor, 2);
  m_->Update(Loaded(Exports({Stream("a")})));
  // A reload with only one export pulls the cursor back into range, to 0.
  EXPECT_EQ(m_->tbl->cursor, 0);

  m_->Update(Loaded(Exports({Stream("a")}, "renamed")));
  // When the reloaded store has no account "alpha", the table cannot stay and the main screen
  // shows.
  EXPECT_EQ(m_->scr, screenMain);
}

TEST_F(ExportsTableTest, ATableLeftBeforeAReloadGoesWithItsStore) {
  std::shared_ptr<const nsc::Store> first = Exports({Stream("a")});
  // A weak_ptr watches the first store without keeping it alive.
  const std::weak_ptr<const nsc::Store> watch = first;
  Open(std::move(first));
  m_->Update(Key("q"));
  m_->Update(Loaded(Exports({}, "other")));
  // Once the table is left with q, a reload drops it, and with no table pointing into it the first
  // store is freed.
  EXPECT_FALSE(m_->tbl) << "nothing points into the replaced store";
  EXPECT_TRUE(watch.expired());
  // Opening exports again builds a new table on the new store.
  m_->showExports(m_->store->FindAccount("other"));
  ASSERT_TRUE(m_->tbl);
  EXPECT_EQ(m_->tbl->acct->Name, "other");
}

}  // namespace
}  // namespace corvane::ui
