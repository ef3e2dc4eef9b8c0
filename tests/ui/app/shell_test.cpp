// The shell driven through Model::Update and read back through Model::View:
// loading, quitting, the status and error lines, the help and key-map
// screens, the text screen and the dialogs' return screens.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/fake_runner.h"
#include "ui/driver.h"
#include "ui/styles/fit.h"

namespace corvane::ui {
namespace {

using namespace testing;

// Fixture: each test gets a fresh Model sized 100x30 whose runner answers every nsc call with
// empty printed output, so nothing is loaded until WithStore feeds a store in directly.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runner_ = std::make_shared<corvane::testing::FakeRunner>(
        [](const nsc::ArgList&) { return corvane::testing::Printed(""); });
    // Empty Dirs and no Loaded message yet, so the model starts on the loading screen.
    m_ = New(runner_, nsc::Dirs{});
    // Sized before any view is read: the widths and heights checked below (the 92-space header,
    // the 30 help lines) follow from these 100 columns and 30 lines.
    m_->Update(Size(100, 30));
  }

  // The model with the small store loaded.
  Model& WithStore() {
    // Feeds the load result straight to Update without going through the runner; returns the model
    // so a test can chain on it.
    m_->Update(Loaded(SmallStore()));
    return *m_;
  }

  // Substring search over the rendered view, so it matches text anywhere on any line.
  bool Shows(const std::string& text) { return Plain(*m_).find(text) != std::string::npos; }

  std::shared_ptr<corvane::testing::FakeRunner> runner_;
  std::unique_ptr<Model> m_;
};

TEST_F(ShellTest, ShowsTheLoadingScreenUntilTheFirstLoad) {
  // " corvane" is 8 cells and 92 spaces pad the header to the 100 columns set in SetUp.
  EXPECT_EQ(Plain(*m_), " corvane" + std::string(92, ' ') + "\n\n  Loading the nsc environment…\n");
  EXPECT_EQ(m_->Update(Key("enter")), nullptr);  // nothing to open while loading
  EXPECT_EQ(m_->scr, screenMain);
  WithStore();
  EXPECT_TRUE(Shows("alpha"));
  EXPECT_TRUE(Shows("beta"));
}

TEST_F(ShellTest, InitLoadsTheStoreThroughTheRunner) {
  // Init hands back the load as a command; calling it runs the load through the fake runner at
  // once, and that runner records "env" as its first call.
  const term::Cmd init = m_->Init();
  ASSERT_TRUE(init);
  const term::Msg msg = init();
  const LoadedMsg* loaded = term::AppAs<LoadedMsg>(msg);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(runner_->Calls().front(), nsc::ArgList{"env"});
}

TEST_F(ShellTest, FirstLoadWithoutAStoreEndsWithTheFatalLine) {
  // With no store loaded yet, a failed load leaves nothing to show: Update returns the quit
  // command and View is reduced to the fatal line after "corvane: ".
  const term::Cmd cmd = m_->Update(LoadFailed("nsc env: exit status 1"));
  EXPECT_TRUE(Quits(cmd));
  EXPECT_TRUE(m_->quitting);
  EXPECT_EQ(m_->fatal, "nsc env: exit status 1");
  EXPECT_EQ(Plain(*m_), "corvane: nsc env: exit status 1\n");
}

TEST_F(ShellTest, LaterLoadFailureKeepsTheStoreAndShowsTheError) {
  WithStore();
  // The help is open when the later failure arrives, and the model goes back to the main screen to
  // show the error there.
  m_->openHelp();
  const term::Cmd cmd = m_->Update(LoadFailed("list keys: boom"));
  EXPECT_FALSE(cmd);
  EXPECT_FALSE(m_->quitting);
  EXPECT_EQ(m_->scr, screenMain);
  EXPECT_TRUE(Shows("list keys: boom"));
  EXPECT_TRUE(Shows("alpha"));
}

TEST_F(ShellTest, ReloadLeavesAnOpenDialogOrTheHelpInPlace) {
  WithStore();
  m_->openHelp();
  // The help stays open across the reload, and its frame takes the new store's operator name.
  m_->Update(Loaded(SmallStore("zeta")));
  EXPECT_EQ(m_->scr, screenHelp);
  EXPECT_TRUE(Shows("operator zeta"));
  m_->Update(Key("esc"));
  // The editor has one text field, is sized 80x24 and has no callback; a reload must not close it.
  m_->openEditor(newEditor("E", {textField("a", "A", "", "", "")}, 80, 24), nullptr);
  m_->Update(Loaded(SmallStore()));
  EXPECT_EQ(m_->scr, screenEditor);

  // A store without an operator always brings back the main screen.
  auto none = std::make_shared<nsc::Store>();
  none->Env.StoreDir = "/tmp/store";
  none->Operators = {"acme", "other"};
  m_->Update(Loaded(none));
  EXPECT_EQ(m_->scr, screenMain);
  EXPECT_TRUE(Shows(" Operators: acme, other — none is selected."));
}

TEST_F(ShellTest, WarningsGoToTheErrorLineTheLastOneStays) {
  // SmallStore gives a pointer to a const store; the cast lets the test add warnings before the
  // store is loaded.
  auto s = std::const_pointer_cast<nsc::Store>(SmallStore());
  s->Warnings = {"first warning", "second warning"};
  // A status set before the load shows that the warnings replace it: status ends empty and only
  // the last warning is kept.
  m_->setStatus("old status");
  m_->Update(Loaded(s));
  EXPECT_EQ(m_->errMsg, "second warning");
  EXPECT_EQ(m_->status, "");
  EXPECT_TRUE(Shows("second warning"));
}

TEST_F(ShellTest, StatusAndErrorLinesReplaceEachOther) {
  WithStore();
  // Each setter clears the other line: setStatus empties errMsg, so only one of the two is shown
  // at a time.
  m_->setError("bad thing");
  EXPECT_TRUE(Shows(" bad thing"));
  m_->setStatus("good thing");
  EXPECT_EQ(m_->errMsg, "");
  EXPECT_TRUE(Shows(" good thing"));
  EXPECT_FALSE(Shows("bad thing"));
}

// Previews hold steps corvane runs itself: the help names them rather than
// claiming every change goes through nsc.
TEST_F(ShellTest, HelpNamesTheStepsCorvaneRunsItself) {
  // Read as the help view reflows it: a line break in the text is a space.
  std::string help = helpText();
  // Newlines become spaces so a phrase that the help text breaks across lines is still found.
  std::replace(help.begin(), help.end(), '\n', ' ');
  EXPECT_EQ(help.find("writes nothing itself"), std::string::npos);
  for (const char* step : {"(mkdir, mv, rmdir)", "(mkdir, chmod 600)", "(mkdir, write, rm)",
                           "(test -r)", "shared ones too (rm)", "operator (rm)",
                           "writes a private copy of it", "as a shell line that does the same"}) {
    EXPECT_NE(help.find(step), std::string::npos) << step;
  }
}

TEST_F(ShellTest, HelpOpensAndReturnsToTheMainScreen) {
  WithStore();
  // Every open key is paired with every close key, ten pairs in all, and each pair must reach the
  // help from the main screen and come back to it.
  for (const char* open : {"?", "f1"}) {
    for (const char* close : {"?", "h", "q", "esc", "enter"}) {
      SCOPED_TRACE(std::string(open) + " then " + close);
      m_->Update(Key(open));
      ASSERT_EQ(m_->scr, screenHelp);
      const std::vector<std::string> lines = Lines(*m_);
      // rfind with position 0 succeeds only at the start, so this checks a prefix of the header
      // line.
      EXPECT_EQ(lines.front().rfind(" corvane — Help — operator acme  ", 0), 0u);
      EXPECT_EQ(lines[1],
                "corvane — a terminal front-end to nsc (NATS operators, accounts, users)");
      EXPECT_NE(lines.back().find("esc/q back · ↑↓ ←→ scroll"), std::string::npos);
      // The help fills exactly the 30 lines of the terminal set in SetUp.
      EXPECT_EQ(lines.size(), 30u);
      m_->Update(Key(close));
      EXPECT_EQ(m_->scr, screenMain);
    }
  }
}

TEST_F(ShellTest, HelpScrollsWithTheViewportKeys) {
  WithStore();
  m_->Update(Key("?"));
  m_->Update(Key("down"));
  // down scrolls the viewport by one line.
  EXPECT_EQ(m_->vp.YOffset(), 1);
  m_->Update(Key("right"));
  // The help is wrapped to the width: there is nothing beside it to scroll to.
  EXPECT_EQ(m_->vp.XOffset(), 0);
}

TEST_F(ShellTest, KeyMapShowsItsSectionsAndReturns) {
  WithStore();
  m_->Update(Key("h"));
  ASSERT_EQ(m_->scr, screenKeys);
  EXPECT_TRUE(Shows(" corvane — Keys — operator acme"));
  EXPECT_TRUE(Shows("Main screen"));
  EXPECT_TRUE(Shows("  q / esc / ctrl+c  quit"));
  EXPECT_TRUE(Shows("esc/h back · ? full help"));
  m_->Update(Key("esc"));
  EXPECT_EQ(m_->scr, screenMain);
}

// Opened from the key map, the full help still returns to the main screen on esc, not to the key
// map.
TEST_F(ShellTest, QuestionMarkOnTheKeyMapOpensTheFullHelpKeepingItsReturn) {
  WithStore();
  m_->Update(Key("h"));
  m_->Update(Key("?"));
  EXPECT_EQ(m_->scr, screenHelp);
  m_->Update(Key("esc"));
  EXPECT_EQ(m_->scr, screenMain);
}

TEST_F(ShellTest, QuitKeys) {
  WithStore();
  EXPECT_TRUE(Quits(m_->Update(Key("q"))));
  // Once the model is quitting it renders an empty view.
  EXPECT_EQ(Plain(*m_), "");

  // A second model with an editor open shows that ctrl+c quits from the editor as well.
  auto m = New(runner_, nsc::Dirs{});
  m->Update(Loaded(SmallStore()));
  m->openEditor(newEditor("E", {textField("a", "A", "", "", "")}, 80, 24), nullptr);
  EXPECT_TRUE(Quits(m->Update(Key("ctrl+c"))));
  EXPECT_TRUE(m->quitting);
}

TEST_F(ShellTest, CtrlZSuspendsFromAnyScreenEvenBusy) {
  WithStore();
  // busy switches to the busy screen; ctrl+z still returns a command, which yields SuspendMsg
  // while the screen stays busy.
  m_->busy("Running 1 nsc command(s)…");
  const term::Cmd cmd = m_->Update(Key("ctrl+z"));
  ASSERT_TRUE(cmd);
  EXPECT_TRUE(std::holds_alternative<term::SuspendMsg>(cmd()));
  EXPECT_EQ(m_->scr, screenBusy);
}

TEST_F(ShellTest, BusyScreenIgnoresInputButResizesWidgets) {
  WithStore();
  // The picker is opened before the busy screen so that there is a widget for the resize below to
  // reach.
  m_->openPicker("Pick", "", "", {{"a", "a"}}, nullptr);
  m_->busy("Reloading…");
  // None of these keys returns a command while busy, and neither key nor click changes the screen.
  for (const char* key : {"q", "esc", "enter", "r"}) EXPECT_FALSE(m_->Update(Key(key)));
  m_->Update(Click(3, 3));
  EXPECT_EQ(m_->scr, screenBusy);
  EXPECT_FALSE(m_->quitting);
  const std::vector<std::string> lines = Lines(*m_);
  EXPECT_EQ(lines[0].rfind(" corvane — Working — operator acme  ", 0), 0u);
  EXPECT_EQ(lines[2], "  Reloading…");
  // A resize still reaches the widgets under the busy screen: the picker takes the full 70x20 and
  // the viewport 20 - 2 = 18 lines.
  m_->Update(Size(70, 20));
  EXPECT_EQ(m_->pk->width, 70);
  EXPECT_EQ(m_->pk->height, 20);
  EXPECT_EQ(m_->vp.height, 18);
}

TEST_F(ShellTest, FrameDropsTheOperatorLabelWhenRoomIsShort) {
  WithStore();
  // room = width - width("corvane — " + title) - 3.
  const std::string title(100 - 10 - 3 - 12, 't');
  std::string frame = term::StripEscapes(m_->frame(title, "", {}));
  EXPECT_NE(frame.find("t — …erator"), std::string::npos) << frame;  // the label's end
  frame = term::StripEscapes(m_->frame(title + "t", "", {}));
  EXPECT_EQ(frame.find("t — "), std::string::npos) << frame;
}

TEST_F(ShellTest, TextScreenKeepsTheFirstReturnScreen) {
  WithStore();
  // The screen is set by hand so that showText records the details pane as the screen to return
  // to.
  m_->scr = screenDetails;
  m_->showText("One", "a\tb", {});
  EXPECT_EQ(m_->textBack, screenDetails);
  // The tab is expanded to the next 8-column stop: "a" then seven spaces, then "b".
  EXPECT_EQ(m_->vp.Lines().front(), "a       b");
  auto text = std::make_shared<TextMsg>();
  text->title = "Two";
  text->text = "second";
  // A second text message arrives while the text screen is already shown; it replaces the title
  // and text but keeps the first return screen.
  m_->Update(App(text));
  EXPECT_EQ(m_->scr, screenText);
  EXPECT_TRUE(Shows(" corvane — Two — operator acme"));
  EXPECT_EQ(m_->textBack, screenDetails);
  m_->Update(Key("q"));
  EXPECT_EQ(m_->scr, screenDetails);
}

TEST_F(ShellTest, FailedTextRunShowsTheErrorOnTheMainScreen) {
  WithStore();
  m_->Update(Key("?"));
  auto text = std::make_shared<TextMsg>();
  // A text run carrying an error leaves the help and shows the error on the main screen.
  text->err = Error("nsc validate: exit status 1");
  m_->Update(App(text));
  EXPECT_EQ(m_->scr, screenMain);
  EXPECT_TRUE(Shows("nsc validate: exit status 1"));
}

TEST_F(ShellTest, HelpTextFollowsItsOutline) {
  const std::string& text = helpText();
  EXPECT_EQ(
      text.rfind("corvane — a terminal front-end to nsc (NATS operators, accounts, users)\n\n", 0),
      0u);
  // Each search starts after the previous heading, so the headings must appear in this order.
  size_t at = 0;
  for (const char* heading :
       {"\nMain screen\n", "\nEditors\n", "\nScoped signing keys\n", "\nAuthorization callout\n",
        "\nJetStream\n", "\nExports and imports\n", "\nMoving entities between stores (I)\n",
        "\nRenaming\n", "\nDeleting an operator\n", "\nPush and pull\n", "\nDirectories\n"}) {
    SCOPED_TRACE(heading);
    const size_t found = text.find(heading, at);
    ASSERT_NE(found, std::string::npos);
    // A heading begins with "\n", so the character before it is also "\n" only when a blank line
    // precedes the heading.
    EXPECT_EQ(text.substr(found - 1, 1), "\n");  // a blank line before every section
    at = found + 1;
  }
  // Keys that act differently by row say so, as they do.
  for (const char* said :
       {"  v                        revoke a user or take its revocation back; on an "
        "account, its revoked users",
        "  g                        server config (operator), activation token "
        "(account), credentials (user)"}) {
    EXPECT_NE(text.find(said), std::string::npos) << said;
  }
  size_t start = 0;
  while (start < text.size()) {
    const size_t nl = text.find('\n', start);
    const std::string line = text.substr(start, nl - start);
    // Each line of the help is at most 117 runes and has no tab.
    EXPECT_LE(term::RuneCount(line), 117) << line;
    EXPECT_EQ(line.find('\t'), std::string::npos) << line;
    start = nl + 1;
  }
}

TEST_F(ShellTest, ExpandTabsCountsCharacters) {
  EXPECT_EQ(expandTabs("no tabs"), "no tabs");
  // "ab" is followed by six spaces up to column 8; on the next line the tab alone gives eight.
  EXPECT_EQ(expandTabs("ab\tc\n\td"), "ab      c\n        d");
  // é counts as one character, so it is followed by seven spaces even though it takes two bytes.
  EXPECT_EQ(expandTabs("é\tx"), "é       x");
}

TEST_F(ShellTest, KeyMapHasTwoColumnsFrom98Cells) {
  auto rows = [](const std::string& view) { return std::count(view.begin(), view.end(), '\n'); };
  const std::string one = term::StripEscapes(keymapView(97));
  const std::string two = term::StripEscapes(keymapView(98));
  // At 97 cells every entry gets its own row; from 98 cells the sections are split into two
  // columns.
  EXPECT_EQ(rows(one), 30 + 8 + 5 + 3 + 2);
  // 30 rows in two columns of 15, 8 in two of 4, 5 in 3 and 2.
  EXPECT_EQ(rows(two), 15 + 4 + 3 + 3 + 2);
  // The first two-column row: a 17-cell key column and a 28-cell description, a 3-space gap, then
  // the second column's key and description.
  const std::string first =
      "  " + fit("↑/↓ j/k", 17) + " " + fit("move", 28) + "   " + fit("K", 17) + " keys\n";
  EXPECT_NE(two.find(first), std::string::npos);
  EXPECT_NE(two.find("  enter             details / confirm\n"), std::string::npos);
}

}  // namespace
}  // namespace corvane::ui
