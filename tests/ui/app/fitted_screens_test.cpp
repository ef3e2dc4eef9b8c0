// Screens read whole at 60, 80, 120 and 250 columns: footers keep whole key
// pairs, explanations wrap instead of being cut, and the help, the key map and
// an editor's text window are laid out again when the window changes size.
#include <gtest/gtest.h>

#include "support/flowed.h"
#include "term/width.h"
#include "ui/driver.h"
#include "ui/styles/fit.h"
#include "ui/tables/offline_model.h"
#include "ui/tables/table.h"

namespace corvane::ui {
namespace {

using corvane::testing::Flowed;

using namespace testing;

constexpr int kWidths[] = {60, 80, 120, 250};

// The footer's pairs: whole ones of the list, in its order, never a cut one.
bool wholePairsInOrder(const std::string& footer, const std::vector<std::string>& pairs) {
  const std::string sep = " · ";
  size_t next = 0;
  for (size_t at = 0; at <= footer.size();) {
    size_t end = footer.find(sep, at);
    if (end == std::string::npos) end = footer.size();
    const std::string shown = footer.substr(at, end - at);
    while (next + 1 < pairs.size() && pairs[next] + " " + pairs[next + 1] != shown) next += 2;
    if (next + 1 >= pairs.size()) return false;
    next += 2;
    at = end + sep.size();
  }
  return true;
}

class FittedScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_ = OfflineModel(80, 24);
    m_->Update(Loaded(SmallStore()));
  }
  // The help line: the last line, or above the message line on a table.
  std::string Footer() {
    const std::vector<std::string> lines = Lines(*m_);
    return lines[lines.size() - (m_->scr == screenTable ? 2 : 1)];
  }
  std::string FlowedScreen() { return Flowed(Plain(*m_)); }
  void EveryLineFits(int width) {
    for (const std::string& line : Lines(*m_)) EXPECT_LE(term::StringWidth(line), width) << line;
  }
  std::unique_ptr<Model> m_;
};

// A footer too long for the width drops pairs whole, and the way back (and the
// help, where it is offered) is the last to go: at 60 columns "esc back" was
// dropped first.
TEST_F(FittedScreensTest, FootersKeepWholePairsAndTheWayBack) {
  struct Case {
    const char* name;
    std::function<void(Model&)> open;
    std::vector<std::string> pairs;
    std::string wayBack;  // a pair that every width shows
    std::string at60;     // the whole footer at 60 columns
  } cases[] = {
      {"exports table",
       [](Model& m) {
         m.Update(Key("j"));  // account alpha
         m.Update(Key("x"));
       },
       {"a", "add", "enter/e", "edit", "d", "delete", "t", "activation token", "R", "revocations",
        "esc", "back"},
       "esc back",
       "a add · enter/e edit · d delete · esc back"},
      {"editor",
       [](Model& m) {
         m.openEditor(newEditor("Edit", {textField("name", "Name", "", "", "")}, m.width, m.height),
                      nullptr);
       },
       {"↑↓/tab", "move", "enter", "edit / toggle", "←→", "choice", "ctrl+s", "OK", "esc",
        "cancel"},
       "esc cancel",
       "↑↓/tab move · enter edit / toggle · ctrl+s OK · esc cancel"},
      {"details of an account",
       [](Model& m) {
         m.Update(Key("j"));  // account alpha
         m.Update(Key("enter"));
       },
       {"e", "edit", "x/i/M/R", "exports/imports/mappings/revocations", "J", "json", "esc", "back"},
       "esc back",
       "e edit · esc back"},
      {"picker",
       [](Model& m) {
         m.openPicker("Pick", "", "", {{"one", "1"}},
                      [](Model&, const std::string&) { return term::Cmd{}; });
       },
       {"type", "filter", "↑/↓", "move", "enter", "choose", "esc", "cancel"},
       "esc cancel",
       "type filter · ↑/↓ move · enter choose · esc cancel"},
      {"key list",
       [](Model& m) {
         m.openPickerHelp("Keys", "",
                          {"type", "filter", "↑/↓", "move", "enter",
                           "add / remove (✓ = in the list)", "esc", "back to the editor"},
                          "", {{"one", "1"}},
                          [](Model&, const std::string&) { return term::Cmd{}; });
       },
       {"type", "filter", "↑/↓", "move", "enter", "add / remove (✓ = in the list)", "esc",
        "back to the editor"},
       "esc back to the editor",
       "type filter · ↑/↓ move · esc back to the editor"},
      {"key map",
       [](Model& m) { m.Update(Key("h")); },
       {"esc/h", "back", "?", "full help"},
       "? full help",
       "esc/h back · ? full help"},
      {"help",
       [](Model& m) { m.Update(Key("?")); },
       {"esc/q", "back", "↑↓ ←→", "scroll"},
       "esc/q back",
       "esc/q back · ↑↓ ←→ scroll"},
  };
  for (const Case& c : cases) {
    for (int width : kWidths) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width));
      m_->scr = screenMain;
      m_->Update(Size(width, 24));
      c.open(*m_);
      const std::string footer = Footer();
      EXPECT_LE(term::StringWidth(footer), width);
      EXPECT_TRUE(wholePairsInOrder(footer, c.pairs)) << footer;
      EXPECT_NE(footer.find(c.wayBack), std::string::npos) << footer;
      if (width == 60) {
        EXPECT_EQ(footer, c.at60);
      }
      if (width == 250) {
        EXPECT_EQ(footer, term::StripEscapes(helpLine(c.pairs)));
      }
    }
  }
}

TEST_F(FittedScreensTest, TableDescriptionsWrapAndClicksStillFindTheirRow) {
  Table t;
  t.kind = tableExpirations;  // a kind without a handler or a rebuild
  t.title = "Things";
  t.desc =
      "Subjects this account offers to other accounts: streams (they subscribe) and services "
      "(they request), with the response type of each service.";
  t.cols = {{"Name", 10}, {"Path", 0}};
  for (const char* name : {"n0", "n1", "n2"}) t.rows.push_back(trow({name, "/p"}));
  for (int width : kWidths) {
    SCOPED_TRACE(width);
    m_->Update(Size(width, 24));
    m_->openTable(t);
    EveryLineFits(width);
    EXPECT_NE(FlowedScreen().find(t.desc), std::string::npos) << Plain(*m_);
    const int first = m_->tbl->firstRowLine();
    const std::vector<std::string> lines = Lines(*m_);
    EXPECT_EQ(lines[first].rfind(" n0 ", 0), 0u) << lines[first];
    EXPECT_EQ(lines.size(), 24u);  // the screen keeps its height
    m_->Update(Click(2, first + 2));
    EXPECT_EQ(m_->tbl->cursor, 2);
    m_->Update(Click(2, first - 1));  // the header takes no click
    EXPECT_EQ(m_->tbl->cursor, 2);
    m_->scr = screenMain;
  }
  EXPECT_EQ(m_->tbl->firstRowLine(), 3);  // one line at 250 columns

  // The text of an empty table says why: read whole too.
  t.rows.clear();
  t.empty = "no JetStream limits (a adds a tier; e on the account sets the global one)";
  m_->Update(Size(60, 24));
  m_->openTable(t);
  EveryLineFits(60);
  EXPECT_NE(FlowedScreen().find(t.empty), std::string::npos) << Plain(*m_);
  EXPECT_EQ(Lines(*m_).size(), 24u);
}

TEST_F(FittedScreensTest, PickerDescriptionsWrapAndClicksStillFindTheirEntry) {
  const std::string desc =
      "A creds file holds the user JWT and its private seed: treat it as a secret. Whether the "
      "user's key is in the keystore is unknown (nsc's key listing failed).";
  std::string chosen;
  for (int width : kWidths) {
    SCOPED_TRACE(width);
    m_->scr = screenMain;
    m_->Update(Size(width, 24));
    m_->openPicker("Credentials of u", desc, "", {{"first", "1"}, {"second", "2"}},
                   [&chosen](Model&, const std::string& value) {
                     chosen = value;
                     return term::Cmd{};
                   });
    EveryLineFits(width);
    EXPECT_NE(FlowedScreen().find(desc), std::string::npos) << Plain(*m_);
    EXPECT_EQ(Lines(*m_).size(), 23u);  // height - 1, as before
    const int top = 2 + static_cast<int>(m_->pk->descLines().size());
    EXPECT_EQ(Lines(*m_)[top + 1], fit("   second", width));
    m_->Update(Click(4, top + 1));
    m_->Update(Click(4, top + 1));  // a second click chooses
    EXPECT_EQ(chosen, "2");
    chosen.clear();
  }
}

// At 80 x 24 every line of the help was cut ("…the opera").
TEST_F(FittedScreensTest, HelpIsWrappedToTheWidthAndReadsWhole) {
  const std::string text = Flowed(helpText());
  for (int width : kWidths) {
    SCOPED_TRACE(width);
    m_->scr = screenMain;
    m_->Update(Size(width, 24));
    m_->Update(Key("?"));
    ASSERT_EQ(m_->scr, screenHelp);
    std::string all;
    for (const std::string& line : m_->vp.Lines()) {
      EXPECT_LE(term::StringWidth(line), std::min(width - 1, 117)) << line;
      all += line + "\n";
    }
    EXPECT_EQ(Flowed(all), text);
    EveryLineFits(width);
  }
  // A key's description goes on under itself, not under the key.
  m_->Update(Size(80, 24));
  const std::vector<std::string>& lines = m_->vp.Lines();
  const auto at = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("  d, del", 0) == 0;
  });
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(*at, "  d, del                   delete the account or user (nsc delete");
  EXPECT_EQ(*(at + 1), std::string(27, ' ') + "account|user); on the operator row the operator");
}

TEST_F(FittedScreensTest, TheKeyMapIsLaidOutAgainOnResize) {
  m_->Update(Key("h"));
  ASSERT_EQ(m_->scr, screenKeys);
  const std::string twoColumns =
      "  " + fit("↑/↓ j/k", 17) + " " + fit("move", 28) + "   " + fit("K", 17) + " keys";
  EXPECT_EQ(Plain(*m_).find(twoColumns), std::string::npos);
  m_->Update(Size(120, 40));
  EXPECT_NE(Plain(*m_).find(twoColumns), std::string::npos) << Plain(*m_);
  m_->Update(Size(80, 24));
  EXPECT_EQ(Plain(*m_).find(twoColumns), std::string::npos);
  m_->Update(Key("?"));  // the full help from there is laid out for the width too
  for (const std::string& line : m_->vp.Lines()) EXPECT_LE(term::StringWidth(line), 79) << line;
}

TEST_F(FittedScreensTest, TheTextBeingEditedIsLaidOutAgainOnResize) {
  const std::string value(150, 'v');
  m_->openEditor(newEditor("Edit", {textField("name", "Name", value, "", "")}, 80, 24), nullptr);
  m_->Update(Key("enter"));
  ASSERT_TRUE(m_->editor->editing);
  const int narrow = m_->editor->input.width;
  const auto inputLine = [&] {
    for (const std::string& line : Lines(*m_)) {
      if (line.find("Name:") != std::string::npos) return line;
    }
    return std::string();
  };
  EXPECT_LE(term::StringWidth(inputLine()), 80);
  m_->Update(Size(200, 24));
  EXPECT_EQ(m_->editor->input.width, narrow + 120);
  EXPECT_GT(term::StringWidth(inputLine()), 150);  // the whole value is in sight
  m_->Update(Size(60, 24));
  EXPECT_EQ(m_->editor->input.width, narrow - 20);
  EXPECT_LE(term::StringWidth(inputLine()), 60);
}

// A row's message was cut at the width: at 60 columns it is wrapped whole,
// and the rows above make room so that the row it blames stays in view.
TEST_F(FittedScreensTest, EditorErrorsWrapAndTheRowsMakeRoom) {
  const std::string why =
      "a subject is written as tokens separated by dots, such as orders.new, and a wildcard "
      "stands alone in its token";
  std::vector<Field> rows;
  for (int i = 0; i < 12; ++i) {
    rows.push_back(textField("r" + std::to_string(i), "Row " + std::to_string(i), "", "", "",
                             [why](const std::string& text) -> std::optional<std::string> {
                               if (text.empty()) return std::nullopt;
                               return why;
                             }));
  }
  for (int width : kWidths) {
    SCOPED_TRACE(width);
    m_->Update(Size(width, 16));
    m_->openEditor(newEditor("Edit", rows, width, 16), nullptr);
    const size_t plain = Lines(*m_).size();
    for (int i = 0; i < 11; ++i) m_->Update(Key("down"));
    for (const char* key : {"enter", "x", "enter"}) m_->Update(Key(key));
    ASSERT_EQ(m_->editor->errMsg, why);
    EXPECT_NE(FlowedScreen().find(" " + why), std::string::npos) << Plain(*m_);
    EXPECT_EQ(Lines(*m_).size(), plain);
    EveryLineFits(width);
    EXPECT_NE(Plain(*m_).find("Row 11:"), std::string::npos) << Plain(*m_);  // the row blamed
    EXPECT_NE(Footer().find("esc revert"), std::string::npos) << Footer();
  }
}

// Without an operator the one thing to do keeps its line at any width, with
// the help and quit keys.
TEST_F(FittedScreensTest, TheNoOperatorScreenKeepsItsActionAndTheWayOut) {
  auto none = std::make_shared<nsc::Store>();
  none->Env.StoreDir = "/tmp/store";
  m_->Update(Loaded(none));
  for (int width : kWidths) {
    SCOPED_TRACE(width);
    m_->Update(Size(width, 24));
    EXPECT_NE(Plain(*m_).find("enter/O initialize an environment or add an operator"),
              std::string::npos)
        << Plain(*m_);
    EXPECT_NE(Plain(*m_).find("? help · q quit"), std::string::npos) << Plain(*m_);
    EveryLineFits(width);
  }
}

}  // namespace
}  // namespace corvane::ui
