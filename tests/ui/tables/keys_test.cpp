// The keys table of a store made by the real nsc: every kind of key in its
// place, missing private keys marked, and the key dialogs it opens.
#include <gtest/gtest.h>

#include "support/scratch_dir.h"
#include "ui/live_test.h"
#include "ui/styles/palette.h"

namespace corvane::ui {
namespace {

using namespace testing;

// Every row of the table, made as it would be drawn.
std::vector<trow> rowsOf(const Table& t) {
  if (!t.source) return t.rows;
  std::vector<trow> rows;
  for (size_t i = 0; i < t.source->size(); ++i) rows.push_back(t.source->at(i));
  return rows;
}

class KeysTableTest : public SampleModelTest {
 protected:
  void SetUp() override {
    SampleModelTest::SetUp();
    // A curve key, which nsc lists as an account key.
    temp_.Nsc({"edit", "authcallout", "-a", "beta", "--auth-user", sample_.Bob.Key, "--curve",
               "generate"});
    Press("r");
    Press("K");
    ASSERT_EQ(m_->scr, screenTable);
  }

  // The row of the key, if any.
  std::optional<trow> rowOf(const std::string& pub) const {
    for (const trow& r : rowsOf(*m_->tbl)) {
      if (r.cells.size() > 2 && r.cells[2] == pub) return r;
    }
    return std::nullopt;
  }
};

TEST_F(KeysTableTest, ListsEveryKeyByKindWithCurveKeysApart) {
  const Table& t = *m_->tbl;
  EXPECT_EQ(t.title, "Keys of operator acme");
  const std::vector<trow> rows = rowsOf(t);
  std::vector<std::string> kinds;
  for (const trow& r : rows) {
    if (kinds.empty() || kinds.back() != r.cells[1]) kinds.push_back(r.cells[1]);
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"operator", "account", "user", "curve"}));

  struct Case {
    std::string name;
    std::string pub;
    std::vector<std::string> cells;  // entity, kind, signing, stored
  };
  const Case cases[] = {
      {"operator", sample_.Operator.Key, {"acme", "operator", "", "yes"}},
      {"operator signing key", sample_.SigningKey.Key, {"acme", "operator", "yes", "yes"}},
      {"account", sample_.Alpha.Key, {"alpha", "account", "", "yes"}},
      {"user", sample_.Alice.Key, {"alice", "user", "", "yes"}},
      {"user without its key file", sample_.Keyless.Key, {"keyless", "user", "", "no"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<trow> r = rowOf(c.pub);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ((std::vector<std::string>{r->cells[0], r->cells[1], r->cells[3], r->cells[4]}),
              c.cells);
    EXPECT_EQ(r->style, c.cells[3] == "no" ? &palette().warnStyle : nullptr);
    ASSERT_NE(r->as<nsc::KeyInfo>(), nullptr);
    EXPECT_EQ(r->as<nsc::KeyInfo>()->Pub, c.pub);
  }
  const trow& curve = rows.back();
  EXPECT_EQ(curve.cells[0], "beta");
  EXPECT_EQ(curve.cells[2][0], 'X');
  EXPECT_EQ(curve.cells[4], "yes");
}

TEST_F(KeysTableTest, OpensTheKeyDialogsAndReturnsToTheTable) {
  struct Case {
    const char* key;
    const char* title;
  };
  const Case cases[] = {{"a", "Generate an nkey"}, {"E", "Export keys"}, {"I", "Import keys"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Press(c.key);
    ASSERT_EQ(m_->scr, screenEditor);
    EXPECT_EQ(m_->editor->title, c.title);
    Press("esc");
    EXPECT_EQ(m_->scr, screenTable);
  }
  // A key exported from here with --remove shows as missing once the table
  // is rebuilt after the run.
  corvane::testing::ScratchDir out;
  Press("E");
  Row("dir").text = out.Path().string();
  for (const char* kind : {"op", "accts", "curves"}) Row(kind).on = false;
  Row("filter").text = sample_.Alice.Key;
  Row("remove").on = true;
  Press("ctrl+s");
  Confirm();
  ASSERT_EQ(m_->scr, screenTable);
  ASSERT_TRUE(rowOf(sample_.Alice.Key).has_value());
  EXPECT_EQ(rowOf(sample_.Alice.Key)->cells[4], "no");
  EXPECT_EQ(rowOf(sample_.Bob.Key)->cells[4], "yes");
}

TEST(KeysTableOrderTest, UnknownKindsSortWithTheOperatorsAndCurvesLast) {
  auto store = std::make_shared<nsc::Store>();
  store->Op = std::make_unique<nsc::Operator>();
  store->Op->Name = "acme";
  struct Key {
    const char* name;
    const char* pub;
    const char* kind;
    bool curve;
  };
  const Key keys[] = {{"b", "U2", "user", false},        {"a", "X1", "account", true},
                      {"zed", "S1", "server", false},    {"acme", "O2", "operator", false},
                      {"acme", "O1", "operator", false}, {"a", "A1", "account", false}};
  for (const Key& k : keys) {
    nsc::KeyInfo info;
    info.Name = k.name;
    info.Pub = k.pub;
    info.ExpectedKind = k.kind;
    info.Curve = k.curve;
    store->Keys[info.Pub] = info;
  }
  auto m = New(nullptr, {});
  m->Update(Loaded(store));
  m->showKeys();
  std::vector<std::string> order;
  for (const trow& r : rowsOf(*m->tbl)) order.push_back(r.cells[2]);
  EXPECT_EQ(order, (std::vector<std::string>{"O1", "O2", "S1", "A1", "U2", "X1"}));
}

// A store of one operator and the users named, each with a key.
std::shared_ptr<const nsc::Store> usersStore(const std::vector<std::string>& names) {
  auto store = std::make_shared<nsc::Store>();
  store->Op = std::make_unique<nsc::Operator>();
  store->Op->Name = "acme";
  for (const std::string& name : names) {
    nsc::KeyInfo info;
    info.Name = name;
    info.Pub = "U" + name;
    info.ExpectedKind = "user";
    store->Keys[info.Pub] = info;
  }
  return store;
}

// On a large store the table takes long to build: it is built once for each
// loaded store, opened again at the top, and built anew on the next store.
TEST(KeysTableSharingTest, BuiltOnceForEachStoreAndOpenedAgainAtTheTop) {
  auto m = New(nullptr, {});
  m->Update(Size(120, 30));
  m->Update(Loaded(usersStore({"a", "b", "c"})));
  m->Update(Key("K"));
  ASSERT_EQ(m->scr, screenTable);
  const Table* built = m->tbl.get();
  m->Update(Key("down"));
  m->Update(Key("down"));
  m->Update(Key("q"));
  m->Update(Key("K"));
  ASSERT_EQ(m->scr, screenTable);
  EXPECT_EQ(m->tbl.get(), built) << "not built again on the same store";
  EXPECT_EQ(m->tbl->cursor, 0);

  // Shown over a reload, the table is of the new store and keeps its place.
  m->Update(Key("down"));
  const auto next = usersStore({"a", "b", "c", "d"});
  m->Update(Loaded(next));
  ASSERT_EQ(m->scr, screenTable);
  EXPECT_EQ(m->tbl->store, next);
  EXPECT_EQ(m->tbl->rowCount(), 4);
  EXPECT_EQ(m->tbl->cursor, 1);
  EXPECT_EQ(m->tbl->selectedAs<nsc::KeyInfo>()->Name, "b");

  // Left, then opened on a store loaded since: that store's keys.
  m->Update(Key("q"));
  m->Update(Loaded(usersStore({"e"})));
  m->Update(Key("K"));
  ASSERT_EQ(m->tbl->rowCount(), 1);
  EXPECT_EQ(rowsOf(*m->tbl)[0].cells[0], "e");
}

// Each load hands back a command that builds the keys table on a worker,
// once the store it replaces is freed: K then shows that table, built
// nowhere else. One built for a store replaced meanwhile is not taken.
// Runs a command and those of its batch, as the loop does; the last message.
term::Msg runAll(const term::Cmd& cmd) {
  term::Msg msg = cmd();
  for (const term::Cmd& c : term::BatchCmds(msg)) msg = c();
  return msg;
}

TEST(KeysTableSharingTest, BuiltOnAWorkerAfterEachLoad) {
  const auto run = runAll;
  auto m = New(nullptr, {});
  m->Update(Size(120, 30));
  const auto first = usersStore({"a", "b"});
  term::Cmd cmd = m->Update(Loaded(first));
  ASSERT_TRUE(cmd);
  term::Msg built = run(cmd);
  const auto* keys = term::AppAs<KeysBuiltMsg>(built);
  ASSERT_NE(keys, nullptr);
  EXPECT_EQ(keys->table->store, first);
  EXPECT_FALSE(m->Update(built));
  m->Update(Key("K"));
  ASSERT_EQ(m->scr, screenTable);
  EXPECT_EQ(m->tbl, keys->table);
  EXPECT_EQ(m->tbl->rowCount(), 2);
  m->Update(Key("q"));

  const auto second = usersStore({"c"});
  cmd = m->Update(Loaded(second));
  built = run(cmd);
  keys = term::AppAs<KeysBuiltMsg>(built);
  ASSERT_NE(keys, nullptr);
  EXPECT_EQ(keys->table->store, second) << "the old store's table is not built again";
  m->Update(Loaded(usersStore({"d"})));
  const term::Cmd drop = m->Update(built);
  ASSERT_TRUE(drop) << "a table of a replaced store is let go on a worker";
  m->Update(Key("K"));
  ASSERT_EQ(m->tbl->rowCount(), 1);
  EXPECT_EQ(rowsOf(*m->tbl)[0].cells[0], "d");
}

// K pressed before the worker built the table (it frees the replaced store
// first) builds it there; the worker then brings that same table.
TEST(KeysTableSharingTest, KeyBeforeTheWorkerBuildsTheOnlyTable) {
  auto m = New(nullptr, {});
  m->Update(Size(120, 30));
  m->Update(Loaded(usersStore({"a"})));
  const term::Cmd cmd = m->Update(Loaded(usersStore({"b", "c"})));
  ASSERT_TRUE(cmd);
  m->Update(Key("K"));
  ASSERT_EQ(m->scr, screenTable);
  const std::shared_ptr<Table> shown = m->tbl;
  EXPECT_EQ(shown->rowCount(), 2);
  const term::Msg built = runAll(cmd);
  const auto* keys = term::AppAs<KeysBuiltMsg>(built);
  ASSERT_NE(keys, nullptr);
  EXPECT_EQ(keys->table, shown) << "a second table was built";
  EXPECT_FALSE(m->Update(built));
  EXPECT_EQ(m->tbl, shown);
}

// The rows are made as they are drawn and point into the store: the table
// holds no copy of the keys.
TEST(KeysTableSharingTest, RowsPointIntoTheStore) {
  const auto store = usersStore({"b", "a"});
  const Table t = KeysTableOf(store);
  EXPECT_TRUE(t.rows.empty());
  ASSERT_EQ(t.rowCount(), 2);
  const std::vector<trow> rows = rowsOf(t);
  EXPECT_EQ(rows[0].cells[0], "a");
  for (const trow& r : rows) EXPECT_EQ(r.as<nsc::KeyInfo>(), &store->Keys.at(r.cells[2]));
}

TEST(KeysTableTextTest, NamesAndPathsShowAsVisibleCharacters) {
  auto store = std::make_shared<nsc::Store>();
  store->Op = std::make_unique<nsc::Operator>();
  store->Op->Name = "acme";
  nsc::KeyInfo key;
  key.Name = "ev\x1b[31mil";
  key.Pub = "UKEY";
  key.KeyPath = "/keys/U/\nUKEY.nk";
  key.ExpectedKind = "user";
  store->Keys[key.Pub] = key;
  auto m = New(nullptr, {});
  m->Update(Size(120, 30));
  m->Update(Loaded(store));
  m->showKeys();
  ASSERT_EQ(m->tbl->rowCount(), 1);
  EXPECT_EQ(rowsOf(*m->tbl)[0].cells[0], "ev^[[31mil");
  EXPECT_EQ(rowsOf(*m->tbl)[0].cells[5], "/keys/U/\\nUKEY.nk");
  EXPECT_EQ(rowsOf(*m->tbl)[0].as<nsc::KeyInfo>()->Name, key.Name);  // the object stays as listed
  EXPECT_EQ(Plain(*m).find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace corvane::ui
