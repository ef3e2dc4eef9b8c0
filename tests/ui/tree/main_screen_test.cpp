// The main screen on a store made by the real nsc, driven through
// Model::Update and read back through Model::View: rows and their order,
// expansion, the filter line, the selection across reloads, the header, the
// columns, the mouse and the keys that open the details.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "nsc/claims.h"
#include "support/fake_runner.h"
#include "support/sample_store.h"
#include "support/temp_store.h"
#include "ui/driver.h"
#include "ui/styles/fit.h"
#include "ui/styles/palette.h"
#include "ui/tree/summary.h"

namespace corvane::ui {
namespace {

using corvane::testing::SampleStore;
using corvane::testing::TempStore;
using namespace testing;

// The text after << is evaluated only when the expectation fails, that is when err is set. The
// result is returned even then.
std::shared_ptr<const nsc::Store> LoadStore(const TempStore& temp) {
  nsc::Loaded loaded = nsc::Load(temp.Runner());
  EXPECT_FALSE(loaded.err) << loaded.err->Message();
  return std::shared_ptr<const nsc::Store>(std::move(loaded.store));
}

// The model runs the real nsc through an Exec on the temp store's directories. The Size message
// gives it a screen before any store is loaded.
std::unique_ptr<Model> NewModel(const TempStore& temp, int width, int height) {
  auto m = New(std::make_shared<nsc::Exec>(temp.Dirs()), temp.Dirs());
  m->Update(Size(width, height));
  return m;
}

// One sample store for the suite: building it runs nsc a dozen times.
class MainScreenTest : public ::testing::Test {
 protected:
  // Built once for the whole suite and deleted in reverse order. Each test still gets a fresh
  // model, so only the store is shared.
  static void SetUpTestSuite() {
    temp_ = new TempStore;
    sample_ = new SampleStore(corvane::testing::MakeSampleStore(*temp_));
    store_ = new std::shared_ptr<const nsc::Store>(LoadStore(*temp_));
  }
  static void TearDownTestSuite() {
    delete store_;
    delete sample_;
    delete temp_;
  }

  void SetUp() override { Start(120, 30); }

  void Start(int width, int height) {
    m_ = NewModel(*temp_, width, height);
    m_->Update(Loaded(*store_));
  }

  // Sends each key in turn and returns the command from the last one; with no keys it returns an
  // empty Cmd.
  term::Cmd Press(const std::vector<std::string>& keys) {
    term::Cmd last;
    for (const std::string& k : keys) last = m_->Update(Key(k));
    return last;
  }

  std::vector<std::string> RowNames() const {
    std::vector<std::string> names;
    for (const Node& n : m_->rows) names.push_back(n.name());
    return names;
  }

  std::string Selected() const { return m_->selected().name(); }
  bool Shows(const std::string& text) { return Plain(*m_).find(text) != std::string::npos; }
  // Uses at(), so a line index past the screen throws.
  std::string Line(int i) { return Lines(*m_).at(i); }

  static TempStore* temp_;
  static SampleStore* sample_;
  static std::shared_ptr<const nsc::Store>* store_;
  std::unique_ptr<Model> m_;
};

TempStore* MainScreenTest::temp_ = nullptr;
SampleStore* MainScreenTest::sample_ = nullptr;
std::shared_ptr<const nsc::Store>* MainScreenTest::store_ = nullptr;

using Names = std::vector<std::string>;

TEST_F(MainScreenTest, ListsTheOperatorAndItsAccountsCollapsed) {
  EXPECT_EQ(RowNames(), (Names{"acme", "SYS", "alpha", "beta"}));
  EXPECT_EQ(m_->rows[0].kind, nsc::KindOperator);
  EXPECT_EQ(m_->rows[1].kind, nsc::KindAccount);
  EXPECT_EQ(Selected(), "acme");
  EXPECT_EQ(m_->tableTop, 0);
  Plain(*m_);
  EXPECT_EQ(m_->tableTop, 6);
  EXPECT_EQ(Line(6).rfind(" ▾ acme", 0), 0u) << Line(6);
  EXPECT_EQ(Line(7).rfind("   ▸ SYS", 0), 0u) << Line(7);
}

TEST_F(MainScreenTest, ExpandsAndCollapsesByAccount) {
  // The two presses of j select alpha, and right opens its four users.
  Press({"j", "j", "right"});
  EXPECT_EQ(RowNames(),
            (Names{"acme", "SYS", "alpha", "alice", "expiring", "keyless", "revoked", "beta"}));
  EXPECT_EQ(Selected(), "alpha");
  EXPECT_TRUE(Shows("   ▾ alpha"));
  Press({"down", "down", "left"});  // from the user "expiring" to its account
  EXPECT_EQ(RowNames(), (Names{"acme", "SYS", "alpha", "beta"}));
  EXPECT_EQ(Selected(), "alpha");
  // Space on an account flips its expansion.
  Press({" "});
  EXPECT_EQ(RowNames().size(), 8u);
  Press({"j", " "});  // space on a user flips its account
  EXPECT_EQ(RowNames().size(), 4u);
  EXPECT_EQ(Selected(), "acme");  // the user went away with the rows

  // Right on the operator expands all three accounts: 4 rows + 1 + 4 + 1 = 10.
  Press({"right"});  // on the operator: every account
  EXPECT_EQ(RowNames(), (Names{"acme", "SYS", "sys", "alpha", "alice", "expiring", "keyless",
                               "revoked", "beta", "bob"}));
  Press({"left"});
  EXPECT_EQ(RowNames().size(), 4u);
  // * expands every account when none is open and collapses them all otherwise.
  Press({"*"});
  EXPECT_EQ(RowNames().size(), 10u);
  Press({"j", "j", "left", "*"});  // some account is still expanded: all collapse
  EXPECT_EQ(RowNames().size(), 4u);
  EXPECT_FALSE(m_->anyExpanded());
}

// Filters meant to match names hold a character no public key can (keys are
// upper-case base32: no 0, 1, 8, 9 nor punctuation), so that a random key
// never matches them too: a store of its own, with such names.
class FilterTest : public MainScreenTest {
 protected:
  // This suite's store is separate from the sample store. The names carry digits and hyphens,
  // which no key contains.
  static void SetUpTestSuite() {
    named_ = new TempStore;
    named_->Nsc({"add", "operator", "-n", "acme", "--sys"});
    named_->Nsc({"add", "account", "-n", "alpha-1"});
    named_->Nsc({"add", "user", "-a", "alpha-1", "-n", "alice-1", "--tag", "team:red"});
    named_->Nsc({"add", "account", "-n", "beta-9"});
    named_->Nsc({"add", "user", "-a", "beta-9", "-n", "bob-9"});
    namedStore_ = new std::shared_ptr<const nsc::Store>(LoadStore(*named_));
  }
  static void TearDownTestSuite() {
    delete namedStore_;
    delete named_;
  }

  // SetUp is declared again because Start is not virtual; the parent's SetUp would call the
  // parent's Start and open the sample store instead.
  void SetUp() override { Start(120, 30); }
  void Start(int width, int height) {
    m_ = NewModel(*named_, width, height);
    m_->Update(Loaded(*namedStore_));
  }
  // The user's subject, its public key, as recorded in this suite's store.
  std::string KeyOf(const std::string& account, const std::string& user) const {
    return (*namedStore_)->FindAccount(account)->FindUser(user)->Claims->Claims.Subject;
  }

  static TempStore* named_;
  static std::shared_ptr<const nsc::Store>* namedStore_;
};

TempStore* FilterTest::named_ = nullptr;
std::shared_ptr<const nsc::Store>* FilterTest::namedStore_ = nullptr;

TEST_F(FilterTest, FilterLineTakesTheKeysAndGivesThemBack) {
  Press({"/"});
  EXPECT_TRUE(m_->filterOn);
  // Matching ignores case: "BOB-" finds bob-9 and brings along its account and the operator.
  for (const term::Msg& k : Typed("BOB-")) m_->Update(k);
  EXPECT_EQ(RowNames(), (Names{"acme", "beta-9", "bob-9"}));
  EXPECT_TRUE(Shows("   Filter: BOB-"));
  Press({"q"});  // typed into the filter, not quitting
  EXPECT_EQ(m_->filter.Value(), "BOB-q");
  EXPECT_EQ(RowNames(), (Names{"acme"}));
  // Backspace removes the q, and enter closes the filter line but keeps the filter.
  Press({"backspace", "enter"});
  EXPECT_FALSE(m_->filterOn);
  EXPECT_TRUE(Shows("   Filter: BOB-  (3 shown, esc clears)"));
  EXPECT_TRUE(Shows("   ▾ beta-9"));  // the filter opens the account

  // The first q clears the remaining filter instead of quitting; only the second one quits.
  const term::Cmd cmd = Press({"q"});
  EXPECT_FALSE(Quits(cmd));
  EXPECT_TRUE(m_->filter.Empty());
  EXPECT_EQ(RowNames().size(), 4u);
  EXPECT_TRUE(Quits(Press({"q"})));
}

TEST_F(FilterTest, FilterMatchesNamesKeysAndTags) {
  struct Case {
    std::string name;
    std::string filter;
    Names rows;
  };
  // Matching ignores case and also covers tags. Ten characters from the middle of a key find that
  // user. An account matched by name shows without its users. A filter of blanks shows the
  // unfiltered rows.
  const Case cases[] = {
      {"tag", "TEAM:red", {"acme", "alpha-1", "alice-1"}},
      {"user key", KeyOf("beta-9", "bob-9").substr(20, 10), {"acme", "beta-9", "bob-9"}},
      {"account without matching users", "eta-", {"acme", "beta-9"}},
      {"blanks", "   ", {"acme", "SYS", "alpha-1", "beta-9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh model for each case, so no filter or expansion carries over.
    Start(120, 30);
    Press({"/"});
    for (const term::Msg& k : Typed(c.filter)) m_->Update(k);
    EXPECT_EQ(RowNames(), c.rows);
  }
}

TEST_F(FilterTest, LeftOnAFilteredUserGoesToItsAccount) {
  Press({"/"});
  for (const term::Msg& k : Typed("alice-")) m_->Update(k);
  Press({"enter", "down", "down"});
  ASSERT_EQ(Selected(), "alice-1");
  Press({"left"});
  EXPECT_EQ(RowNames(), (Names{"acme", "alpha-1", "alice-1"}));  // the filter keeps it shown
  EXPECT_EQ(Selected(), "alpha-1");
  // Left collapses the account, yet the user stays in the rows because the filter still matches
  // it.
  EXPECT_FALSE(m_->expanded.at("alpha-1"));
}

// Down leaves the filter line and moves the cursor while the filter keeps the same rows. Esc on
// the line clears the filter and restores the four collapsed rows.
TEST_F(MainScreenTest, MovementKeysLeaveTheFilterLineAndMove) {
  Press({"/"});
  for (const term::Msg& k : Typed("a")) m_->Update(k);
  const size_t shown = m_->rows.size();
  Press({"down"});
  EXPECT_FALSE(m_->filterOn);
  EXPECT_EQ(m_->cursor, 1);
  EXPECT_EQ(m_->rows.size(), shown);
  Press({"/", "esc"});
  EXPECT_FALSE(m_->filterOn);
  EXPECT_TRUE(m_->filter.Empty());
  EXPECT_EQ(RowNames().size(), 4u);
}

TEST_F(MainScreenTest, CursorStaysInTheWindow) {
  Start(120, 16);  // listHeight 3
  EXPECT_EQ(m_->listHeight(), 3);
  // After * there are 10 rows. End puts bob at 9 and the offset at 10 − 3 = 7, and page up from 9
  // gives cursor 6 at the top of the window.
  Press({"*", "end"});
  EXPECT_EQ(Selected(), "bob");
  EXPECT_EQ(m_->offset, 7);
  EXPECT_TRUE(Shows(" (8–10 of 10)"));
  Press({"pgup"});
  EXPECT_EQ(m_->cursor, 6);
  EXPECT_EQ(m_->offset, 6);
  // Up at the first row stays at 0.
  Press({"home", "up"});
  EXPECT_EQ(m_->cursor, 0);
  EXPECT_EQ(m_->offset, 0);
  EXPECT_EQ(Lines(*m_).size(), 16u);
}

TEST_F(MainScreenTest, HeaderRowsAndExpiryWarning) {
  const std::string op = sample_->Operator.Key;
  const std::string issued = nsc::Date(time0((*store_)->Op->Claims->Claims.IssuedAt));
  EXPECT_EQ(Line(1),
            " Operator: acme   ID: " + op + "   Issued: " + issued);  // no room for Expires
  EXPECT_EQ(Line(2), " Account server: (none)   System account: SYS   Service URLs: (none)");
  EXPECT_EQ(Line(3).rfind(" ⚠ 1 expiring within 30 days (X)   Store: ", 0), 0u) << Line(3);
  EXPECT_NE(Line(3).find("   Current account: beta"), std::string::npos) << Line(3);
  EXPECT_EQ(Line(4), " Entities: 3 accounts, 6 users");

  // At 109 columns the operator key is shortened with ShortKey. The help hint line is the last
  // line.
  Start(109, 30);
  EXPECT_EQ(Line(1).rfind(" Operator: acme   ID: " + nsc::ShortKey(op) + "   Issued: ", 0), 0u);
  EXPECT_EQ(Line(29).rfind(" h all keys", 0), 0u) << Line(29);

  // A store without expiring entities has no warning.
  m_->Update(Loaded(SmallStore()));
  EXPECT_EQ(Line(3).rfind(" Store: /tmp/store   Current account: (none)", 0), 0u) << Line(3);
}

TEST_F(MainScreenTest, ColumnsAreCutToTheWidth) {
  const std::string op = nsc::ShortKey(sample_->Operator.Key);
  Start(80, 24);
  // 1 + 22 + 1 + 9 + 1 + 14 + 1 + 18 + 1 + 12 = 80. The Details cell is cut to "3 accounts,…".
  EXPECT_EQ(Line(5), " " + fit("Name", 22) + " " + fit("Type", 9) + " " + fit("Public key", 14) +
                         " " + fit("Expires", 18) + " " + fit("Details", 12));
  EXPECT_EQ(Line(6), " " + fit("▾ acme", 22) + " operator  " + fit(op, 14) + " " +
                         fit("never", 18) + " 3 accounts,…");

  Start(60, 24);  // no room for the Details column
  // At 60 wide Name shrinks to 14 and Details is dropped: 1 + 14 + 1 + 9 + 1 + 14 + 1 + 18 + 1 =
  // 60.
  EXPECT_EQ(Line(6),
            " " + fit("▾ acme", 14) + " operator  " + fit(op, 14) + " " + fit("never", 18) + " ");
  Press({"*", "end"});
  EXPECT_EQ(Line(5 + 10).rfind("       bob", 0), 0u);
  for (const std::string& line : Lines(*m_)) {
    EXPECT_LE(term::StringWidth(line), 60) << line;
  }
}

TEST_F(MainScreenTest, RowStylesTellEntitiesApart) {
  Press({"*"});
  const std::string view = m_->View();
  std::vector<std::string> raw;
  size_t start = 0;
  // Unlike Lines, this keeps the escape sequences, and it drops any text after the last newline.
  for (size_t nl; (nl = view.find('\n', start)) != std::string::npos; start = nl + 1) {
    raw.push_back(view.substr(start, nl - start));
  }
  const Palette& p = palette();
  // A row counts as styled only if the whole line equals its plain text rendered in that one
  // style.
  auto styledAs = [&](int row, const term::Style& style) {
    const std::string& line = raw.at(6 + row);
    return line == style.Render(term::StripEscapes(line));
  };
  EXPECT_TRUE(styledAs(0, p.selectedStyle));                    // acme, under the cursor
  EXPECT_TRUE(styledAs(2, p.dimStyle));                         // sys
  EXPECT_TRUE(styledAs(4, p.dimStyle));                         // alice
  EXPECT_TRUE(styledAs(5, p.warnStyle));                        // expiring within 30 days
  EXPECT_TRUE(styledAs(7, p.badStyle));                         // revoked
  EXPECT_EQ(raw.at(6 + 1), term::StripEscapes(raw.at(6 + 1)));  // SYS: no style
}

TEST_F(MainScreenTest, SelectionAndMessageLines) {
  Press({"*", "j", "j"});  // SYS, sys
  EXPECT_EQ(Selected(), "sys");
  const auto lines = Lines(*m_);
  const size_t n = lines.size();
  // Counted from the bottom: the selected entity is line n−6, its details line n−5 and the message
  // line n−4.
  EXPECT_EQ(lines[n - 6], " Selected: user sys  " + sample_->SystemUser.Key);
  EXPECT_NE(lines[n - 5].find(" · issued by SYS (signing key) · creds "), std::string::npos)
      << Plain(*m_);
  // e on a user row opens the user editor; esc reports "Cancelled".
  Press({"e", "esc"});  // the user editor, cancelled
  EXPECT_EQ(Lines(*m_)[n - 4], " Cancelled");
}

TEST_F(MainScreenTest, ActionKeysOpenTheirScreensAndEscReturns) {
  struct Case {
    std::string key;
    Screen screen;
  };
  const Case cases[] = {
      {"K", screenTable},   // the keys table
      {"I", screenPicker},  // the import/export menu
      {"O", screenPicker},  // the operator switcher
      {"e", screenEditor},  // the operator editor
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Press({c.key});
    // On failure the status and error text explain why the screen did not open.
    EXPECT_EQ(m_->scr, c.screen) << m_->status << m_->errMsg;
    Press({"esc"});
    EXPECT_EQ(m_->scr, screenMain);
  }
}

TEST_F(MainScreenTest, EditOpensTheEditorOfTheOperatorOrAccountRow) {
  Press({"e"});
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->title, "Edit operator acme");
  Press({"esc", "j", "j", "e"});  // alpha
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->title, "Edit account alpha");
}

TEST_F(MainScreenTest, HelpAndKeyMapReturnToTheMainScreen) {
  Press({"h"});
  EXPECT_EQ(m_->scr, screenKeys);
  // Esc leaves the key map for the main screen before ? opens help. q also leaves help.
  Press({"esc", "?"});
  EXPECT_EQ(m_->scr, screenHelp);
  Press({"q"});
  EXPECT_EQ(m_->scr, screenMain);
}

TEST_F(MainScreenTest, ClickSelectsAndOpensWheelScrolls) {
  Plain(*m_);  // the first draw sets tableTop
  m_->Update(Click(5, 6 + 2));
  EXPECT_EQ(Selected(), "alpha");
  m_->Update(Click(5, 3));      // above the table
  m_->Update(Click(5, 6 + 4));  // below the last row
  EXPECT_EQ(Selected(), "alpha");
  // A second click on the selected row opens its details.
  m_->Update(Click(5, 6 + 2));
  EXPECT_EQ(m_->scr, screenDetails);
  EXPECT_EQ(m_->detail.name(), "alpha");

  Start(120, 30);
  Press({"*"});
  Plain(*m_);
  // A wheel notch moves by three wherever the pointer is: 0 → 3 → 6 → 9 → 9, clamped at the last
  // of 10 rows. One notch up gives 6.
  m_->Update(Click(0, 0, term::MouseButton::kWheelDown));
  EXPECT_EQ(m_->cursor, 3);
  m_->Update(Click(0, 0, term::MouseButton::kWheelDown));
  m_->Update(Click(0, 0, term::MouseButton::kWheelDown));
  m_->Update(Click(0, 0, term::MouseButton::kWheelDown));
  EXPECT_EQ(m_->cursor, 9);
  m_->Update(Click(0, 0, term::MouseButton::kWheelUp));
  EXPECT_EQ(m_->cursor, 6);
}

// While the filter line is open, a click on the selected row only closes the line and does not
// open details.
TEST_F(MainScreenTest, ClickOnTheSelectedRowOnlyLeavesTheFilterLine) {
  Plain(*m_);
  Press({"/"});
  m_->Update(Click(5, 6));
  EXPECT_FALSE(m_->filterOn);
  EXPECT_EQ(m_->scr, screenMain);
}

// m returns a command that yields a MouseModeMsg. Turning mouse mode off also clears a pending
// error.
TEST_F(MainScreenTest, MouseKeyTogglesReporting) {
  term::Cmd on = Press({"m"});
  ASSERT_TRUE(on);
  EXPECT_EQ(std::get<term::MouseModeMsg>(on()), term::MouseModeMsg{true});
  EXPECT_TRUE(m_->mouse);
  EXPECT_EQ(m_->status,
            "Mouse on: click a row to select it, click it again to open it, wheel scrolls (hold "
            "shift to select text)");
  m_->setError("old error");
  term::Cmd off = Press({"m"});
  ASSERT_TRUE(off);
  EXPECT_EQ(std::get<term::MouseModeMsg>(off()), term::MouseModeMsg{false});
  EXPECT_EQ(m_->status, "Mouse off");
  EXPECT_EQ(m_->errMsg, "");
}

// Reloads of a store that changes under the interface.
class ReloadTest : public ::testing::Test {
 protected:
  // Each test makes its own store, because these tests change it with nsc between reloads.
  void SetUp() override {
    sample_ = corvane::testing::MakeSampleStore(temp_);
    m_ = NewModel(temp_, 120, 30);
    m_->Update(Loaded(LoadStore(temp_)));
  }
  void Reload() { m_->Update(Loaded(LoadStore(temp_))); }

  TempStore temp_;
  SampleStore sample_;
  std::unique_ptr<Model> m_;
};

// Alpha is expanded and down moves three rows from it, past alice and expiring, to keyless.
TEST_F(ReloadTest, KeepsTheSelectionWhenAUserIsAddedAndDropsItWhenItGoes) {
  m_->Update(Key("j"));
  m_->Update(Key("j"));
  m_->Update(Key("right"));
  for (int i = 0; i < 3; ++i) m_->Update(Key("down"));
  ASSERT_EQ(m_->selected().name(), "keyless");
  temp_.Nsc({"add", "user", "--account", "alpha", "--name", "aaron"});
  Reload();
  // The selection follows the entity by name; aaron takes row 3, ahead of alice.
  EXPECT_EQ(m_->selected().name(), "keyless");
  EXPECT_EQ(m_->rows[3].name(), "aaron");

  temp_.Nsc({"delete", "user", "--account", "alpha", "--name", "keyless"});
  Reload();
  // With the selected user gone the cursor returns to 0, while alpha stays expanded: 4 + aaron,
  // alice, expiring, revoked.
  EXPECT_EQ(m_->cursor, 0);
  EXPECT_EQ(m_->rows.size(), 8u);  // the expansion survived the reload
}

TEST_F(ReloadTest, BrokenJWTStaysInTheTreeWithItsError) {
  // Accounts[2] is beta in the order SYS, alpha, beta, and its first user is bob, whose JWT file
  // is overwritten with text that cannot be decoded.
  const std::string bob = (*m_->store->Op).Accounts[2].Users[0].Path;
  std::ofstream(bob, std::ios::trunc) << "not a token";
  Reload();
  m_->Update(Key("*"));
  m_->Update(Key("end"));
  ASSERT_EQ(m_->selected().name(), "bob");
  const Error* err = m_->selected().err();
  ASSERT_NE(err, nullptr);
  // The row keeps the user and shows the decoding error in place of the summary.
  EXPECT_EQ(summary(*m_->store, m_->selected()), "⚠ " + err->Message());

  m_->Update(Key("enter"));
  const std::string details = Plain(*m_);
  // Only the first 20 characters of the message are compared, since the row may cut the rest. A
  // broken token shows no public key and no credentials file.
  EXPECT_NE(details.find(" Signature              ⚠ NOT verified: " + err->Message().substr(0, 20)),
            std::string::npos)
      << details;
  EXPECT_EQ(details.find("Public key"), std::string::npos);
  EXPECT_NE(details.find(" Credentials file       (none)"), std::string::npos);
  // J shows the token view, which reports the same error.
  m_->Update(Key("J"));
  EXPECT_NE(Plain(*m_).find("The JWT could not be decoded: " + err->Message().substr(0, 20)),
            std::string::npos);
}

TEST_F(ReloadTest, DetailsFollowTheEntityOrReturnToTheMainScreen) {
  m_->Update(Key("*"));
  m_->Update(Key("end"));
  m_->Update(Key("enter"));
  ASSERT_EQ(m_->scr, screenDetails);
  // The details screen is open on bob. A tag added by nsc shows there after the reload.
  temp_.Nsc({"edit", "user", "--account", "beta", "--name", "bob", "--tag", "blue"});
  Reload();
  EXPECT_EQ(m_->scr, screenDetails);
  EXPECT_NE(Plain(*m_).find(" Tags                   blue"), std::string::npos) << Plain(*m_);

  // Once bob is deleted, the reload leaves the details for the main screen.
  temp_.Nsc({"delete", "user", "--account", "beta", "--name", "bob"});
  Reload();
  EXPECT_EQ(m_->scr, screenMain);
}

}  // namespace
}  // namespace corvane::ui
