// The imports, mappings and revoked users tables on a store built in memory:
// their cells, the editors they open from a row, and the revoke picker.
#include <gtest/gtest.h>

#include "ui/driver.h"
#include "ui/memory_store.h"
#include "ui/styles/palette.h"
#include "ui/tables/offline_model.h"

namespace corvane::ui {
namespace {

using namespace testing;
using corvane::testing::AddAccount;
using corvane::testing::AddUser;
using corvane::testing::FakeKey;
using corvane::testing::Link;
using corvane::testing::NewStore;
using Cells = std::vector<std::string>;

// Builds an operator with the accounts alpha and beta, and gives alpha the users alice and amy. A
// test changes the claims through alpha_ and beta_ before Load, because Load moves store_ into the
// Model.
class AccountTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_ = OfflineModel(160, 30);
    store_ = NewStore();
    AddAccount(*store_, "alpha");
    AddAccount(*store_, "beta");
    alpha_ = &store_->Op->Accounts[0];  // taken once the accounts no longer move
    beta_ = &store_->Op->Accounts[1];
    AddUser(*store_, *alpha_, "alice");
    AddUser(*store_, *alpha_, "amy");
  }

  // Link must run after the last account or user is added and before the store becomes a shared
  // const store. After this, store_ is empty, and alpha_ and beta_ point into the store the Model
  // owns.
  void Load() {
    Link(*store_);
    m_->Update(Loaded(std::shared_ptr<const nsc::Store>(std::move(store_))));
  }

  // Looks the account up in the Model's store, since store_ is null once Load has run.
  const nsc::Account* Find(const std::string& name) { return m_->store->FindAccount(name); }

  std::unique_ptr<nsc::Store> store_;
  nsc::Account* alpha_ = nullptr;
  nsc::Account* beta_ = nullptr;
  std::unique_ptr<Model> m_;
};

// mine imports from alpha's own key, so its source cell shows the name "alpha". old's key belongs
// to no stored account, so it shows as a short key. In the editor, old's source becomes "(type a
// key below)" with the full key in src_key.
TEST_F(AccountTablesTest, ImportsShowTheirSourceLocalSubjectAndDetails) {
  jwt::Import mine{"feed", "pub.>", alpha_->Claims->Claims.Subject, "", "", "local.>", "stream",
                   false,  true};
  jwt::Import old{"",   "svc.q", FakeKey('A', "elsewhere"), "a.b.c", "legacy.q", "", "service",
                  true, false};
  beta_->Claims->Imports = {mine, old};
  Load();
  m_->showImports(Find("beta"));
  ASSERT_EQ(m_->scr, screenTable);
  EXPECT_EQ(m_->tbl->rows[0].cells,
            (Cells{"feed", "stream", "pub.>", "alpha", "local.>", "trace"}));
  EXPECT_EQ(m_->tbl->rows[1].cells, (Cells{"", "service", "svc.q", nsc::ShortKey(old.Account),
                                           "legacy.q", "activation, share"}));

  m_->Update(Key("enter"));
  EXPECT_EQ(m_->editor->choice("src"), "alpha");
  EXPECT_EQ(m_->editor->get("src_key").text, "");
  m_->Update(Key("esc"));
  // After esc the table is back; j moves to the second import and e opens the same editor as
  // enter.
  m_->Update(Key("j"));
  m_->Update(Key("e"));
  EXPECT_EQ(m_->editor->title, "Edit import svc.q");
  EXPECT_EQ(m_->editor->choice("src"), "(type a key below)");
  EXPECT_EQ(m_->editor->get("src_key").text, old.Account);
  EXPECT_EQ(m_->editor->get("local").text, "legacy.q");
}

// Rows are sorted by source, then by target: b.one comes before b.two although it is stored after
// it. A stored weight of 0 is shown as 100%.
TEST_F(AccountTablesTest, MappingsShowAStoredWeightOfZeroAsTheFullShare) {
  alpha_->Claims->Mappings = {{"b.src", {{"b.two", 30, "east"}, {"b.one", 0, ""}}},
                              {"a.src", {{"a.dst", 100, ""}}}};
  Load();
  m_->showMappings(Find("alpha"));
  ASSERT_EQ(m_->tbl->rows.size(), 3u);
  EXPECT_EQ(m_->tbl->rows[0].cells, (Cells{"a.src", "a.dst", "100%", ""}));
  EXPECT_EQ(m_->tbl->rows[1].cells, (Cells{"b.src", "b.one", "100%", ""}));
  EXPECT_EQ(m_->tbl->rows[2].cells, (Cells{"b.src", "b.two", "30%", "east"}));

  m_->Update(Key("j"));
  m_->Update(Key("enter"));  // only weight and cluster can change
  ASSERT_EQ(m_->scr, screenEditor);
  // The editor offers no row keyed "from"; the source stays b.src.
  EXPECT_EQ(m_->editor->get("from").key, "");
  EXPECT_EQ(m_->editor->get("weight").text, "100");
  // Saving the unchanged weight of 100 plans add mapping with from and to only, without a weight
  // argument.
  m_->Update(Key("ctrl+s"));
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_EQ(m_->plan.Cmds.at(0).Args,
            (std::vector<std::string>{"add", "mapping", "-a", "alpha", "--from", "b.src", "--to",
                                      "b.one"}));
}

// Rows are sorted by key, and the stranger's key is the first. It belongs to no user, so its name
// cell is the short key, and its time of 0 leaves the date and state empty.
TEST_F(AccountTablesTest, RevokedUsersAndThePickerOfTheOthers) {
  const std::string alice = alpha_->Users[0].Claims->Claims.Subject;
  const std::string amy = alpha_->Users[1].Claims->Claims.Subject;
  // Both users' JWTs were issued at 1700000000: alice's revocation holds it
  // (the same second counts), amy's is older and servers accept her JWT.
  alpha_->Claims->Revocations = {
      {alice, 1700000000}, {amy, 1600000000}, {FakeKey('U', "stranger"), 0}};
  Load();
  m_->showRevocations(Find("alpha"));
  ASSERT_EQ(m_->tbl->rows.size(), 3u);
  // Sorted by key: the stranger's comes first.
  const std::string stranger = FakeKey('U', "stranger");
  EXPECT_EQ(m_->tbl->rows[0].cells, (Cells{nsc::ShortKey(stranger), stranger, "", ""}));
  EXPECT_EQ(
      m_->tbl->rows[1].cells,
      (Cells{"alice", alice, nsc::Date(nsc::Time(std::chrono::seconds(1700000000))), "refused"}));
  EXPECT_EQ(m_->tbl->rows[1].style, nullptr);
  EXPECT_EQ(m_->tbl->rows[2].cells,
            (Cells{"amy", amy, nsc::Date(nsc::Time(std::chrono::seconds(1600000000))),
                   "accepted: issued later"}));
  EXPECT_EQ(m_->tbl->rows[2].style, &palette().warnStyle);

  // alice's revocation already holds, so the picker offers only amy, her name padded to 21
  // characters before her key, plus an entry for typing a key. Revoking amy makes the plan
  // dangerous.
  m_->Update(Key("a"));
  ASSERT_EQ(m_->scr, screenPicker);
  ASSERT_EQ(m_->pk->items.size(), 2u);
  EXPECT_EQ(m_->pk->items[0].label, "amy" + std::string(18, ' ') + amy);
  EXPECT_EQ(m_->pk->items[1].label, "» type a user public key…");
  m_->Update(Key("enter"));
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_TRUE(m_->plan.Dangerous());
  m_->Update(Key("esc"));
  ASSERT_EQ(m_->scr, screenTable);
  // Enter on a row of the revocations table gives a preview whose plan is not dangerous.
  m_->Update(Key("enter"));
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_FALSE(m_->plan.Dangerous());
}

// Without claims the table is empty, so d has no row to act on and the table stays. The picker
// then offers alice, amy and the typed key entry.
TEST_F(AccountTablesTest, AnAccountWithoutClaimsHasNoRevocationsButItsUsersCanBeRevoked) {
  alpha_->Claims.reset();
  Load();
  m_->showRevocations(Find("alpha"));
  EXPECT_EQ(Lines(*m_)[3], "   no revocations (a revokes a user)");
  m_->Update(Key("d"));
  EXPECT_EQ(m_->scr, screenTable);
  m_->Update(Key("a"));
  ASSERT_EQ(m_->scr, screenPicker);
  EXPECT_EQ(m_->pk->items.size(), 3u);
}

// Moves the main screen's cursor to beta, so every key opens a table of beta. R and v both open
// the revoked users. The title starts the first line after one blank.
TEST_F(AccountTablesTest, KeysOfTheMainScreenOpenTheTablesOfTheRowsAccount) {
  Load();
  for (size_t i = 0; i < m_->rows.size(); ++i) {
    if (m_->rows[i].name() == "beta") m_->cursor = static_cast<int>(i);
  }
  struct Case {
    std::string key;
    std::string title;
  };
  const std::vector<Case> cases = {{"x", "Exports of account beta"},
                                   {"i", "Imports of account beta"},
                                   {"M", "Subject mappings of account beta"},
                                   {"R", "Revoked users of account beta"},
                                   {"v", "Revoked users of account beta"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    m_->Update(Key(c.key));
    ASSERT_EQ(m_->scr, screenTable);
    EXPECT_EQ(m_->tbl->title, c.title);
    EXPECT_EQ(Lines(*m_)[0].find(" " + c.title), 0u);
    m_->Update(Key("esc"));
    EXPECT_EQ(m_->scr, screenMain);
  }
}

// Passing nullptr opens an account picker first. Typing "beta" leaves only beta visible, so enter
// opens beta's table.
TEST_F(AccountTablesTest, WithoutAnAccountTheAccountPickerComesFirst) {
  Load();
  struct Case {
    std::string name;
    std::function<term::Cmd(Model&)> show;
    std::string picker;
    std::string title;
  };
  const std::vector<Case> cases = {
      {"exports", [](Model& m) { return m.showExports(nullptr); }, "Exports of which account?",
       "Exports of account beta"},
      {"imports", [](Model& m) { return m.showImports(nullptr); }, "Imports of which account?",
       "Imports of account beta"},
      {"mappings", [](Model& m) { return m.showMappings(nullptr); }, "Mappings of which account?",
       "Subject mappings of account beta"},
      {"revocations", [](Model& m) { return m.showRevocations(nullptr); },
       "Revocations of which account?", "Revoked users of account beta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.show(*m_);
    ASSERT_EQ(m_->scr, screenPicker);
    EXPECT_EQ(m_->pk->title, c.picker);
    for (const term::Msg& k : Typed("beta")) m_->Update(k);
    m_->Update(Key("enter"));
    ASSERT_EQ(m_->scr, screenTable);
    EXPECT_EQ(m_->tbl->title, c.title);
    m_->Update(Key("q"));
  }
}

// An import with only a token gives add import --token, with the leading "~" replaced by $HOME.
TEST_F(AccountTablesTest, AnImportByTokenAloneExpandsTheTokenPath) {
  Load();
  m_->showImports(Find("beta"));
  m_->Update(Key("a"));
  for (Field& f : m_->editor->fields) {
    if (f.key == "token") f.text = "~/tokens/feed.jwt";
  }
  m_->Update(Key("ctrl+s"));
  ASSERT_EQ(m_->scr, screenPreview);
  const char* home = getenv("HOME");
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(m_->plan.Cmds.at(0).Args,
            (std::vector<std::string>{"add", "import", "-a", "beta", "--token",
                                      std::string(home) + "/tokens/feed.jwt"}));
}

}  // namespace
}  // namespace corvane::ui
