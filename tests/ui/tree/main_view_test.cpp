// The main screen's layout on hand-made stores: packing of header parts,
// column widths, the expiry warning, markers, the range and message lines,
// and the keys of a store without an operator.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "support/fake_runner.h"
#include "support/scoped_env.h"
#include "ui/driver.h"
#include "ui/memory_store.h"
#include "ui/styles/fit.h"
#include "ui/tree/layout.h"

namespace corvane::ui {
namespace {

using namespace testing;
using corvane::testing::AddAccount;
using corvane::testing::AddUser;
using corvane::testing::Link;
using corvane::testing::NewStore;

TEST(PackLine, StopsAtTheFirstPartThatDoesNotFit) {
  EXPECT_EQ(packLine(10, {"abc", "defg", "hijkl", "m"}), "abcdefg");
  EXPECT_EQ(packLine(7, {"abc", "defg"}), "abcdefg");
  EXPECT_EQ(packLine(2, {"abc", "d"}), "");
  EXPECT_EQ(packLine(5, {"\x1b[1mab\x1b[0m", "cde"}), "\x1b[1mab\x1b[0mcde");  // styles count 0
}

// Each case gives a terminal width and the name, key and details widths that columnsFor must
// return. While details is positive, the six columns plus a blank before each one fill the
// terminal exactly. At 130 columns, 26+56+16 is 98, the six blanks make 104, and so type and
// expires share the remaining 26. Those 26 cells stay the same in every case, down to 40 columns,
// where details goes to −20.
TEST(ColumnsFor, WidthsByTerminalWidth) {
  struct Case {
    int width;
    int name, key, details;
  };
  const Case cases[] = {
      {130, 26, 56, 16}, {120, 20, 56, 12}, {119, 26, 14, 47}, {84, 26, 14, 12},
      {80, 22, 14, 12},  {60, 14, 14, 0},   {40, 14, 14, -20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const Columns cols = columnsFor(c.width);
    EXPECT_EQ(cols.name, c.name);
    EXPECT_EQ(cols.key, c.key);
    EXPECT_EQ(cols.details, c.details);
    // The width sum is only checked while details is positive, so at 60 and 40 columns only the
    // three widths themselves are compared.
    if (c.details > 0) {
      EXPECT_EQ(1 + cols.name + 1 + cols.type + 1 + cols.key + 1 + cols.expires + 1 + cols.details,
                c.width);
    }
  }
}

// The fixture is a model whose runner prints nothing for every command, sized 100×24, and an
// unloaded store "acme". The store has account "alpha" with users u0, u1 and u2, and account
// "empty" without users.
class MainViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto runner = std::make_shared<corvane::testing::FakeRunner>(
        [](const nsc::ArgList&) { return corvane::testing::Printed(""); });
    m_ = New(runner, nsc::Dirs{});
    // The model gets its size before any store arrives, so every later view is drawn at 100×24
    // unless a test resizes it.
    m_->Update(Size(100, 24));
    store_ = NewStore("acme");
    nsc::Account& alpha = AddAccount(*store_, "alpha");
    for (int i = 0; i < 3; ++i) AddUser(*store_, alpha, "u" + std::to_string(i));
    AddAccount(*store_, "empty");
    // Link runs after all accounts and users are added, and tests that add more entities call it
    // again before loading.
    Link(*store_);
  }

  // Loading moves store_ into the model as a shared const store, so every edit to the store has to
  // come before Load. Afterwards store_ is empty.
  void Load() { m_->Update(Loaded(std::shared_ptr<const nsc::Store>(std::move(store_)))); }
  // The expiry becomes now plus `in`, in whole seconds since the epoch, so a negative offset such
  // as −1 hour gives a user that has already expired. The user must have claims, since Claims is
  // dereferenced.
  void ExpireIn(nsc::User& u, std::chrono::hours in) {
    u.Claims->Claims.Expires = std::chrono::duration_cast<std::chrono::seconds>(
                                   (std::chrono::system_clock::now() + in).time_since_epoch())
                                   .count();
  }
  // Uses at, so asking for a line past the end of the rendered view throws instead of reading out
  // of bounds.
  std::string Line(int i) { return Lines(*m_).at(i); }

  std::unique_ptr<nsc::Store> store_;
  std::unique_ptr<Model> m_;
};

TEST_F(MainViewTest, ExpiryWarningCountsTheWholeStore) {
  struct Case {
    std::string name;
    int expired, soon;
    std::string start;
  };
  const Case cases[] = {
      {"none", 0, 0, " Store: /store   Current account: (none)"},
      {"expired only", 2, 0, " ⚠ 2 expired (X)   Store: /store"},
      {"soon only", 0, 3, " ⚠ 3 expiring within 30 days (X)   Store: "},
      {"both", 1, 1, " ⚠ 1 expired, 1 expiring within 30 days (X)   Store: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp is rerun for each case because the previous Load consumed store_ and a fresh model is
    // needed.
    SetUp();
    std::vector<nsc::User>& users = store_->Op->Accounts[0].Users;
    for (int i = 0; i < c.expired; ++i) ExpireIn(users[i], std::chrono::hours(-1));
    for (int i = 0; i < c.soon; ++i) ExpireIn(users[c.expired + i], std::chrono::hours(24 * 29));
    Load();
    // rfind(prefix, 0) == 0 is a starts-with test, and the line is printed when it fails.
    EXPECT_EQ(Line(3).rfind(c.start, 0), 0u) << Line(3);
    EXPECT_EQ(m_->expiryCounts(), (ExpiryCounts{c.expired, c.soon}));
  }
}

TEST_F(MainViewTest, MarkersOfAccounts) {
  Load();
  EXPECT_EQ(Line(7).rfind("   ▸ alpha ", 0), 0u);
  EXPECT_EQ(Line(8).rfind("   · empty ", 0), 0u);
  m_->Update(Key("*"));
  EXPECT_EQ(Line(7).rfind("   ▾ alpha ", 0), 0u);
  EXPECT_EQ(Line(8).rfind("       u0 ", 0), 0u);
  EXPECT_EQ(Line(11).rfind("   · empty ", 0), 0u);
  // The second "*" collapses everything again before the filter is opened with "/", typed, and
  // applied with enter.
  m_->Update(Key("*"));
  m_->Update(Key("/"));
  for (const term::Msg& k : Typed("mpty")) m_->Update(k);
  m_->Update(Key("enter"));
  EXPECT_EQ(Line(7).rfind("   · empty ", 0), 0u);  // filtered, still without users
}

TEST_F(MainViewTest, WideCharactersKeepTheColumnsAligned) {
  nsc::Account& alpha = store_->Op->Accounts[0];
  AddUser(*store_, alpha, "用户");                      // fits, 4 cells
  AddUser(*store_, alpha, "数据中心用户数据中心用户");  // 24 cells, cut
  AddUser(*store_, alpha, "u-tagged").Claims->Claims.Tags = {"团队:核心数据中心用户团队"};
  Link(*store_);
  Load();
  m_->Update(Key("*"));
  m_->Update(Key("end"));
  const std::vector<std::string> lines = Lines(*m_);
  const size_t typeAt = term::StringWidth(" " + fit("", 26) + " ");
  for (int i = 8; i <= 13; ++i) {
    SCOPED_TRACE(lines[i]);
    EXPECT_EQ(term::StringWidth(lines[i]), 100);
    const size_t at = lines[i].find(" user ");
    ASSERT_NE(at, std::string::npos);
    // The substring runs through the blank before "user", so its width is measured in cells, not
    // bytes. This is what exposes a wide name that was cut by bytes.
    EXPECT_EQ(term::StringWidth(lines[i].substr(0, at + 1)), typeAt);
  }
  EXPECT_NE(lines[12].find("      数据中心用户数据中…  user"), std::string::npos);
  EXPECT_EQ(term::StringWidth(lines[19]), 99);  // the selection line: a blank and 98 cells
  m_->setStatus(
      "状态状态状态状态状态状态状态状态状态状态状态状态状态状态状态状态状态状态状态状态状态状态状态"
      "状态状态状态状态状态状态状态");
  // Read whole: wrapped at 98 cells, the tree giving up a row for its second line.
  const std::vector<std::string> wrapped = Lines(*m_);
  // The view keeps its line count, so the second status line costs the tree one row.
  EXPECT_EQ(wrapped.size(), lines.size());
  EXPECT_EQ(term::StringWidth(wrapped.at(19)), 99);
  EXPECT_EQ(term::StringWidth(wrapped.at(20)), 23);
}

// Adding u3–u19 gives 23 rows: the operator, alpha, 20 users and "empty". Height 23 leaves 10 tree
// rows. Fourteen "j" presses move the cursor to row 14, which scrolls the offset to 14 − 9 = 5.
// Nine "k" presses bring the cursor back to row 5, still inside the window, so the offset stays 5.
// The range line shows rows 6–15, counted from one.
TEST_F(MainViewTest, RangeLineAndMessageLines) {
  nsc::Account& alpha = store_->Op->Accounts[0];
  for (int i = 3; i < 20; ++i) AddUser(*store_, alpha, "u" + std::to_string(i));
  Link(*store_);
  Load();
  m_->Update(Size(100, 23));  // 10 rows
  m_->Update(Key("*"));
  for (int i = 0; i < 14; ++i) m_->Update(Key("j"));
  for (int i = 0; i < 9; ++i) m_->Update(Key("k"));
  EXPECT_EQ(m_->offset, 5);
  EXPECT_EQ(Line(16), " (6–15 of 23)");
  m_->setStatus("done");
  EXPECT_EQ(Line(19), " done");
  m_->errMsg = "broken";
  EXPECT_EQ(Line(19), " broken");
}

// Between about 110 and 140 columns the footer was cut mid-word ("J jso",
// "g gener") and "S select" was lost without a trace.
TEST_F(MainViewTest, FooterShowsOnlyWholeKeyLabelPairs) {
  // At each width from 80 to 200, the last help.size() lines of the 30-line view must be exactly
  // the expected text. That text is a leading blank, then key/label pairs from mainHelp(width)
  // joined by " · ", ending before the first pair that would overflow.
  Load();
  for (int width = 80; width <= 200; ++width) {
    SCOPED_TRACE(width);
    m_->Update(Size(width, 30));
    const std::vector<std::string> lines = Lines(*m_);
    const std::vector<std::vector<std::string>> help = mainHelp(width);
    ASSERT_GE(lines.size(), help.size());
    for (size_t i = 0; i < help.size(); ++i) {
      const std::string& line = lines[lines.size() - help.size() + i];
      EXPECT_LE(term::StringWidth(line), width);
      std::string want = " ";
      size_t pair = 0;
      // pair + 1 < size stops the loop at a trailing label that has no partner.
      for (; pair + 1 < help[i].size(); pair += 2) {
        const std::string more = (pair > 0 ? " · " : "") + help[i][pair] + " " + help[i][pair + 1];
        if (term::StringWidth(want + more) > width) break;
        want += more;
      }
      EXPECT_EQ(line, want);  // every pair that fits, whole, and nothing cut
    }
  }
  EXPECT_NE(Lines(*m_).at(28).find("g generate · S select"), std::string::npos);
}

// The account with a 40-letter name is the last row, so "end" selects it.
TEST_F(MainViewTest, ACutSelectionLineEndsInAnEllipsis) {
  AddAccount(*store_, std::string(40, 'n'));
  Link(*store_);
  Load();
  m_->Update(Key("end"));
  // Returns the first line starting with " Selected: ", or an empty string when no such line is
  // drawn.
  const auto selected = [&] {
    for (const std::string& line : Lines(*m_)) {
      if (line.rfind(" Selected: ", 0) == 0) return line;
    }
    return std::string();
  };
  const std::string pub = m_->selected().pub();
  // The key must be longer than the room left at 100 columns, or it would not be cut there.
  ASSERT_GT(pub.size(), 20u);
  m_->Update(Size(140, 24));
  EXPECT_EQ(selected(), " Selected: account " + std::string(40, 'n') + "  " + pub);
  m_->Update(Size(100, 24));  // the key is cut
  // The 100 columns hold the 11 cells of " Selected: ", the 48 cells of "account " and the name,
  // the 2-blank gap, and 1 cell for the ellipsis. That leaves 38 characters of the key.
  EXPECT_EQ(selected(), " Selected: account " + std::string(40, 'n') + "  " +
                            pub.substr(0, 100 - 11 - 48 - 2 - 1) + "…");
  m_->Update(Size(40, 24));  // so is the name
  // At 40 columns, " Selected: account " takes 19 cells, so the name keeps 20 letters plus the
  // ellipsis and the key is dropped entirely.
  EXPECT_EQ(selected(), " Selected: account " + std::string(20, 'n') + "…");
}

TEST_F(MainViewTest, SelectedRowIsDrawnInTheSelectionStyle) {
  Load();
  // Splits the raw View output, escapes included, at each '\n'. Text after the last newline is not
  // kept.
  const std::vector<std::string> raw = [&] {
    std::vector<std::string> lines;
    std::string v = m_->View();
    size_t start = 0;
    for (size_t nl; (nl = v.find('\n', start)) != std::string::npos; start = nl + 1) {
      lines.push_back(v.substr(start, nl - start));
    }
    return lines;
  }();
  EXPECT_NE(raw[6], term::StripEscapes(raw[6]));  // the cursor's row is styled
  EXPECT_EQ(raw[7], term::StripEscapes(raw[7]));  // a plain account row is not
}

// Claim times at the ends of the 64-bit range are drawn with their own dates
// in the rows, the selection line and the details, and nothing overflows.
TEST_F(MainViewTest, ClaimTimesAtTheEndsOfTheRange) {
  // The time zone is fixed to UTC so the expected date strings do not depend on the local zone.
  corvane::testing::ScopedTZ zone("UTC");
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  std::vector<nsc::User>& users = store_->Op->Accounts[0].Users;
  jwt::Common& oldest = users[0].Claims->Claims;
  // u0 gets the smallest expiry and not-before and the largest issue time, and u1 gets the
  // reverse, so each extreme is checked in every field.
  oldest.Expires = oldest.NotBefore = kMin;
  oldest.IssuedAt = kMax;
  jwt::Common& latest = users[1].Claims->Claims;
  latest.Expires = latest.NotBefore = kMax;
  latest.IssuedAt = kMin;
  Load();
  m_->Update(Size(160, 40));
  m_->Update(Key("*"));
  struct Case {
    const char* user;
    const char* selection;
    const char* expires;
  } cases[] = {
      {"u0",
       "issued 292277026596-12-04 15:30 · expires -292277022657-01-27 08:29 · valid from "
       "-292277022657-01-27 08:29",
       "-292277022657-01-27 08:29 (expired 292471208677 years ago)"},
      {"u1",
       "issued -292277022657-01-27 08:29 · expires 292277026596-12-04 15:30 · valid from "
       "292277026596-12-04 15:30",
       "292277026596-12-04 15:30 (in 2924712086"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    // Puts the cursor on the row with the case's user name. If several rows matched, the last one
    // would be selected.
    for (size_t i = 0; i < m_->rows.size(); ++i) {
      if (m_->rows[i].name() == c.user) m_->cursor = static_cast<int>(i);
    }
    const std::string main = Plain(*m_);
    EXPECT_NE(main.find(c.selection), std::string::npos) << main;
    // Enter opens the details of the selected user, and esc returns to the main screen for the
    // next case.
    m_->Update(Key("enter"));
    const std::string details = Plain(*m_);
    EXPECT_NE(details.find(c.expires), std::string::npos) << details;
    m_->Update(Key("esc"));
  }
}

// Without an operator, the header names the store's operators and says none is selected. Each of
// these keys opens the operator picker and esc closes it again. A click leaves the main screen
// unchanged. "r" returns a non-empty command and shows the busy screen.
TEST_F(MainViewTest, KeysWithoutAnOperator) {
  store_->Op.reset();
  Load();
  EXPECT_NE(Plain(*m_).find(" Operators: acme — none is selected."), std::string::npos);
  for (const char* key : {"enter", "O", "I", "N"}) {
    m_->Update(Key(key));  // the operator switcher
    EXPECT_EQ(m_->scr, screenPicker) << key;
    m_->Update(Key("esc"));
  }
  m_->Update(Click(3, 8));  // the mouse does nothing
  EXPECT_EQ(m_->scr, screenMain);
  const term::Cmd reload = m_->Update(Key("r"));
  EXPECT_TRUE(reload);
  EXPECT_EQ(m_->scr, screenBusy);
}

}  // namespace
}  // namespace corvane::ui
