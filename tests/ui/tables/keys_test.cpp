// The keys table of a store made by the real nsc: every kind of key in its
// place, missing private keys marked, and the key dialogs it opens.
#include <gtest/gtest.h>

#include "support/scratch_dir.h"
#include "ui/live_model.h"
#include "ui/styles/palette.h"

namespace corvane::ui {
namespace {

using namespace testing;

class KeysTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A curve key, which nsc lists as an account key.
    live.temp.Nsc({"edit", "authcallout", "-a", "beta", "--auth-user", live.sample.Bob.Key,
                   "--curve", "generate"});
    live.Press("r");
    live.Press("K");
    ASSERT_EQ(live.m->scr, screenTable);
  }

  // The row of the key, or null.
  const trow* rowOf(const std::string& pub) const {
    for (const trow& r : live.m->tbl->rows) {
      if (r.cells.size() > 2 && r.cells[2] == pub) return &r;
    }
    return nullptr;
  }

  LiveModel live;
};

TEST_F(KeysTableTest, ListsEveryKeyByKindWithCurveKeysApart) {
  const Table& t = *live.m->tbl;
  EXPECT_EQ(t.title, "Keys of operator acme");
  std::vector<std::string> kinds;
  for (const trow& r : t.rows) {
    if (kinds.empty() || kinds.back() != r.cells[1]) kinds.push_back(r.cells[1]);
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"operator", "account", "user", "curve"}));

  struct Case {
    std::string name;
    std::string pub;
    std::vector<std::string> cells;  // entity, kind, signing, stored
  };
  const Case cases[] = {
      {"operator", live.sample.Operator.Key, {"acme", "operator", "", "yes"}},
      {"operator signing key", live.sample.SigningKey.Key, {"acme", "operator", "yes", "yes"}},
      {"account", live.sample.Alpha.Key, {"alpha", "account", "", "yes"}},
      {"user", live.sample.Alice.Key, {"alice", "user", "", "yes"}},
      {"user without its key file", live.sample.Keyless.Key, {"keyless", "user", "", "no"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const trow* r = rowOf(c.pub);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ((std::vector<std::string>{r->cells[0], r->cells[1], r->cells[3], r->cells[4]}),
              c.cells);
    EXPECT_EQ(r->style, c.cells[3] == "no" ? &palette().warnStyle : nullptr);
    ASSERT_NE(r->as<nsc::KeyInfo>(), nullptr);
    EXPECT_EQ(r->as<nsc::KeyInfo>()->Pub, c.pub);
  }
  const trow& curve = t.rows.back();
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
    live.Press(c.key);
    ASSERT_EQ(live.m->scr, screenEditor);
    EXPECT_EQ(live.m->editor->title, c.title);
    live.Press("esc");
    EXPECT_EQ(live.m->scr, screenTable);
  }
  // A key exported from here with --remove shows as missing once the table
  // is rebuilt after the run.
  corvane::testing::ScratchDir out;
  live.Press("E");
  EditorRow(*live.m, "dir").text = out.Path().string();
  for (const char* kind : {"op", "accts", "curves"}) EditorRow(*live.m, kind).on = false;
  EditorRow(*live.m, "filter").text = live.sample.Alice.Key;
  EditorRow(*live.m, "remove").on = true;
  live.Press("ctrl+s");
  live.Confirm();
  ASSERT_EQ(live.m->scr, screenTable);
  ASSERT_NE(rowOf(live.sample.Alice.Key), nullptr);
  EXPECT_EQ(rowOf(live.sample.Alice.Key)->cells[4], "no");
  EXPECT_EQ(rowOf(live.sample.Bob.Key)->cells[4], "yes");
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
  ASSERT_EQ(m->tbl->rows.size(), 1u);
  EXPECT_EQ(m->tbl->rows[0].cells[0], "ev^[[31mil");
  EXPECT_EQ(m->tbl->rows[0].cells[5], "/keys/U/\\nUKEY.nk");
  EXPECT_EQ(m->tbl->rows[0].as<nsc::KeyInfo>()->Name, key.Name);  // the object stays as listed
  EXPECT_EQ(Plain(*m).find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace corvane::ui
