// The table screen shared by every kind: column arithmetic in cells, cut
// cells, the empty text and the position indicator, the keys and the mouse
// that move the cursor, and leaving or reloading.
#include <gtest/gtest.h>

#include "ui/driver.h"
#include "ui/memory_store.h"
#include "ui/tables/offline_model.h"
#include "ui/tables/table.h"

namespace corvane::ui {
namespace {

using namespace testing;

// Splits on '\n' and keeps the piece after the last newline, so a trailing newline yields a final
// empty string and empty text yields one empty line. For "a\nb\n" the loop takes "a", then "b",
// then "" at s == 4, and stops at s == 5.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t s = 0, nl = 0; s <= text.size(); s = nl + 1) {
    nl = text.find('\n', s);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(s, nl - s));
  }
  return lines;
}

// Sets only the cells; every other trow field keeps its default.
trow Row(std::vector<std::string> cells) {
  trow r;
  r.cells = std::move(cells);
  return r;
}

// Builds `rows` rows named n0, n1, … that all share the path "/p". The Name column is fixed at 10
// cells and Path, at 0, takes what is left.
Table Sample(int rows) {
  Table t;
  t.kind = tableExpirations;  // a kind without a handler or a rebuild
  t.title = "Things";
  t.desc = "What there is.";
  t.cols = {{"Name", 10}, {"Path", 0}};
  for (int i = 0; i < rows; ++i) t.rows.push_back(Row({"n" + std::to_string(i), "/p"}));
  t.empty = "no things";
  return t;
}

// Each test gets a fresh 80×24 offline model that has already taken a Loaded message, so openTable
// acts on a loaded model rather than on an empty one.
class TableScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_ = OfflineModel(80, 24);
    m_->Update(Loaded(SmallStore()));
  }
  std::unique_ptr<Model> m_;
};

// Fixed widths stay as given and the columns whose width is 0 split the remainder evenly. At 80
// the six one-cell separators and the two margin cells leave 80 − 8 − 44 = 28, so each flexible
// column gets 14. At 120 each gets 34. At 40 the remainder is negative and the floor of 8 applies.
TEST(TableColumnsTest, FixedColumnsKeepTheirWidthAndFlexibleOnesShareTheRest) {
  const std::vector<tcol> cols = {{"A", 18}, {"B", 8}, {"C", 0}, {"D", 8}, {"E", 10}, {"F", 0}};
  struct Case {
    std::string name;
    int width;
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      {"80 columns", 80, {18, 8, 14, 8, 10, 14}},
      {"narrow: never below 8", 40, {18, 8, 8, 8, 10, 8}},
      {"wide", 120, {18, 8, 34, 8, 10, 34}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(columnWidths(cols, c.width), c.expected);
  }
}

// Runs the 80-wide layout from the column test through View. Every header cell is its width plus
// one separator, and a blank cell sits on each side: 1 + 78 + 1 = 80.
TEST(TableViewTest, LinesFillTheWidthInCellsAndNarrowOnesAreCut) {
  Table t;
  t.title = "T";
  t.cols = {{"A", 18}, {"B", 8}, {"C", 0}, {"D", 8}, {"E", 10}, {"F", 0}};
  t.rows = {Row({"名前の長いエクスポート", "stream", "a.b", "public", "", "x"})};
  t.setSize(80, 24);
  std::vector<std::string> lines = split(term::StripEscapes(t.View()));
  // Unlike split, this count includes the line after the last newline.
  ASSERT_EQ(lines.size(), 23u);  // list height 18 + 5
  const auto pad = [](const std::string& s, int n) { return s + std::string(n - s.size(), ' '); };
  EXPECT_EQ(lines[2], " " + pad("A", 19) + pad("B", 9) + pad("C", 15) + pad("D", 9) + pad("E", 11) +
                          pad("F", 15) + " ");
  // The wide name is cut by cells, so the next column starts under its header.
  EXPECT_EQ(lines[3].substr(0, lines[3].find("stream")), " 名前の長いエクス…  ");
  // Width is counted in terminal cells, not bytes, so the double-width row still fills exactly 80.
  EXPECT_EQ(term::StringWidth(lines[3]), 80);

  // At 40 wide the fixed columns alone overflow. Every line must still fit, and the header is cut
  // inside column D with an ellipsis.
  t.setSize(40, 24);
  for (const std::string& line : split(term::StripEscapes(t.View()))) {
    EXPECT_LE(term::StringWidth(line), 40) << line;
  }
  // 1 + 19 + 9 + 9 + 2 = 40: C has fallen to its floor of 8, and D is reduced to one letter and
  // the ellipsis.
  EXPECT_EQ(split(term::StripEscapes(t.View()))[2],
            " " + pad("A", 19) + pad("B", 9) + pad("C", 9) + "D…");
}

// Both columns are 12 cells wide. The path keeps its last 11 characters behind a leading ellipsis,
// while the text keeps its first 11 characters and ends in one.
TEST(TableViewTest, PathCellsKeepTheirEndOtherCellsTheirBeginning) {
  Table t;
  t.cols = {{"Path", 12}, {"Text", 12}};
  t.rows = {Row({"/home/someone/keys/x.nk", "a long text that goes on"}),
            Row({"~/short", "short"})};
  t.cursor = 1;
  t.setSize(80, 12);
  const std::string text = term::StripEscapes(t.View());
  EXPECT_NE(text.find(" …e/keys/x.nk a long text… "), std::string::npos) << text;
  // Short cells are padded to the column width plus the separator, not cut.
  EXPECT_NE(text.find(" ~/short      short        "), std::string::npos) << text;
}

// Control characters in titles and cells are shown in caret or backslash form instead of reaching
// the terminal. ESC becomes ^[, BEL becomes ^G and a newline becomes \n.
TEST(TableViewTest, StoreTextIsDrawnAsPrintableCharacters) {
  Table t;
  t.title = "Exports of account evil\x1b[2J";
  t.cols = {{"Name", 20}, {"Path", 20}};
  t.rows = {Row({"bad\x1b]0;x\x07name", "/p\nq"})};
  t.setSize(80, 12);
  const std::string view = t.View();
  // The raw view, before any stripping, must not contain the injected sequences.
  EXPECT_EQ(view.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(view.find("\x1b]0"), std::string::npos);
  const std::string text = term::StripEscapes(view);
  EXPECT_NE(text.find("Exports of account evil^[[2J"), std::string::npos) << text;
  EXPECT_NE(text.find(" bad^[]0;x^Gname      /p\\nq "), std::string::npos) << text;
}

// An empty table draws its empty text where the first row would be and pads the screen to the same
// height as a full one. With no row selected, enter returns no command and leaves the screen where
// it is.
TEST_F(TableScreenTest, EmptyTableShowsItsTextAndKeepsTheScreenHeight) {
  m_->openTable(Sample(0));
  const std::vector<std::string> empty = Lines(*m_);
  EXPECT_EQ(empty[3], "   no things");
  m_->openTable(Sample(30));
  EXPECT_EQ(Lines(*m_).size(), empty.size());
  EXPECT_EQ(empty.size(), 24u);  // list height 18 + 5, and the message line
  EXPECT_EQ(m_->tbl->selected()->cells[0], "n0");
  m_->openTable(Sample(0));
  EXPECT_EQ(m_->tbl->selected(), nullptr);
  EXPECT_EQ(m_->Update(Key("enter")), nullptr);
  EXPECT_EQ(m_->scr, screenTable);
}

// With 24 lines the list holds 18 rows. The indicator line stays blank at exactly 18 rows and
// appears at 19.
TEST_F(TableScreenTest, PositionIndicatorOnlyWhenRowsDoNotFit) {
  m_->openTable(Sample(18));
  EXPECT_EQ(Lines(*m_)[21], "");
  m_->openTable(Sample(19));
  EXPECT_EQ(Lines(*m_)[21], " (1–18 of 19)");
  m_->Update(Key("G"));
  // After G the last row is the cursor and the window has scrolled by one.
  EXPECT_EQ(Lines(*m_)[21], " (2–19 of 19)");
  EXPECT_EQ(Lines(*m_)[22].rfind(" ", 0), std::string::npos);  // the help line follows
}

// Each step gives the cursor and offset expected after that key, with a list height of 18. Page
// down from 1 lands on 19 and scrolls to offset 2 so that 19 is the bottom row. End puts the
// offset at 40 − 18 = 22, and page up from 39 lands on 21 at the top of the window.
TEST_F(TableScreenTest, KeysMoveTheCursorWithinTheRowsAndTheWindow) {
  m_->openTable(Sample(40));
  struct Step {
    std::string key;
    int cursor;
    int offset;
  };
  const std::vector<Step> steps = {
      {"k", 0, 0},     {"j", 1, 0},   {"pgdown", 19, 2}, {"down", 20, 3},
      {"end", 39, 22}, {"j", 39, 22}, {"pgup", 21, 21},  {"up", 20, 20},
      {"home", 0, 0},  {"G", 39, 22}, {"g", 0, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    m_->Update(Key(s.key));
    EXPECT_EQ(m_->tbl->cursor, s.cursor);
    EXPECT_EQ(m_->tbl->offset, s.offset);
  }
  m_->Update(Size(80, 10));  // list height 4: the offset follows the cursor
  m_->Update(Key("G"));
  // Growing the screen again must leave the cursor inside the window: offset ≤ 39 < offset +
  // listHeight.
  m_->Update(Size(80, 30));
  EXPECT_EQ(m_->tbl->cursor, 39);
  EXPECT_LE(m_->tbl->offset, 39);
  EXPECT_GT(m_->tbl->offset + m_->tbl->listHeight(), 39);
}

TEST_F(TableScreenTest, MouseSelectsRowsScrollsAndIgnoresTheHead) {
  m_->mouse = true;
  m_->openTable(Sample(40));
  m_->Update(Click(5, 5));
  EXPECT_EQ(m_->tbl->cursor, 2);
  for (int y : {0, 1, 2, 23}) {
    SCOPED_TRACE(y);
    m_->Update(Click(5, y));
    EXPECT_EQ(m_->tbl->cursor, 2);
  }
  m_->Update(Click(5, 5));  // the second click acts as enter: no handler here
  EXPECT_EQ(m_->scr, screenTable);
  // One wheel notch moves the cursor by three rows: 2 → 5. Two notches up go 5 → 2 → 0, clamped at
  // the first row.
  m_->Update(Click(5, 5, term::MouseButton::kWheelDown));
  EXPECT_EQ(m_->tbl->cursor, 5);
  m_->Update(Click(5, 5, term::MouseButton::kWheelUp));
  m_->Update(Click(5, 5, term::MouseButton::kWheelUp));
  EXPECT_EQ(m_->tbl->cursor, 0);
}

// Help and esc come back to the table. q goes to the main screen but keeps tbl and its cursor, so
// the table can be shown again as it was. r returns a command and shows the busy screen until the
// next Loaded message.
TEST_F(TableScreenTest, LeavingKeepsTheTableAndReloadEndsOnTheMainScreen) {
  m_->openTable(Sample(3));
  m_->Update(Key("j"));
  m_->Update(Key("?"));
  EXPECT_EQ(m_->scr, screenHelp);
  m_->Update(Key("esc"));
  EXPECT_EQ(m_->scr, screenTable);
  m_->Update(Key("q"));
  EXPECT_EQ(m_->scr, screenMain);
  ASSERT_TRUE(m_->tbl);
  EXPECT_EQ(m_->tbl->cursor, 1);

  m_->openTable(Sample(3));
  const term::Cmd reload = m_->Update(Key("r"));
  EXPECT_TRUE(reload);
  EXPECT_EQ(m_->scr, screenBusy);
  m_->Update(Loaded(SmallStore()));
  EXPECT_EQ(m_->scr, screenMain);
}

// The cursor at 29 is clamped to 24 when the same kind comes back with 25 rows. Once the table has
// been left, reopening starts at the top.
TEST_F(TableScreenTest, ReopeningTheShownKindKeepsThePlace) {
  m_->openTable(Sample(30));
  m_->Update(Key("G"));
  m_->openTable(Sample(25));  // rebuilt by one of its own actions: clamped
  EXPECT_EQ(m_->tbl->cursor, 24);
  m_->Update(Key("q"));
  m_->openTable(Sample(25));  // opened afresh from another screen
  EXPECT_EQ(m_->tbl->cursor, 0);
}

// Status and error text both take the last screen line, and the later one replaces the earlier.
TEST_F(TableScreenTest, MessagesShowUnderTheTable) {
  m_->openTable(Sample(1));
  m_->setStatus("Nothing to change");
  EXPECT_EQ(Lines(*m_).back(), " Nothing to change");
  m_->setError("broken");
  EXPECT_EQ(Lines(*m_).back(), " broken");
}

// The details pane keeps the store it was opened on; a table opened from it
// after a reload must still point into the store the table itself keeps.
TEST(TableStoreTest, AnAccountFromAnOlderStoreIsTakenFromTheCurrentOne) {
  // Both stores are built the same way, so each has an account named alpha. The older one is kept
  // alive by this test after the model has moved to the newer one.
  std::unique_ptr<Model> m = OfflineModel(120, 30);
  auto storeOf = [] {
    std::unique_ptr<nsc::Store> s = corvane::testing::NewStore();
    corvane::testing::AddAccount(*s, "alpha");
    corvane::testing::Link(*s);
    return std::shared_ptr<const nsc::Store>(std::move(s));
  };
  const std::shared_ptr<const nsc::Store> older = storeOf();
  m->Update(Loaded(older));
  m->Update(Loaded(storeOf()));
  const nsc::Account* stale = older->FindAccount("alpha");
  const nsc::Account* current = m->store->FindAccount("alpha");
  ASSERT_NE(stale, current);
  // Every table builder, given the stale account, must resolve it to the account of the same name
  // in m->store and keep that store.
  for (const Table& t :
       {m->exportsTable(*stale), m->importsTable(*stale), m->mappingsTable(*stale),
        m->revocationsTable(*stale), m->signingKeysTable(stale), m->tiersTable(*stale)}) {
    EXPECT_EQ(t.acct, current) << t.title;
    EXPECT_EQ(t.store, m->store) << t.title;
  }
}

}  // namespace
}  // namespace corvane::ui
