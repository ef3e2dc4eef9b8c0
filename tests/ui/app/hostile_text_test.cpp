// Text from the store or from nsc on the screens: escape sequences, line
// breaks and tabs in names, tags and messages are drawn as visible characters,
// never applied, and the screen's own styles stay around them.
#include <gtest/gtest.h>

#include "support/fake_runner.h"
#include "term/cells.h"
#include "ui/driver.h"
#include "ui/memory_store.h"

namespace corvane::ui {
namespace {

using namespace testing;
using corvane::testing::AddAccount;
using corvane::testing::AddUser;
using corvane::testing::Link;
using corvane::testing::NewStore;

// The escape characters in kRed appear as caret pairs in kRedShown, so finding kRedShown in the
// plain view shows the bytes were drawn as text, not applied.
const std::string kRed = "evil\x1b[31mRED\x1b[0m";
const std::string kRedShown = "evil^[[31mRED^[[0m";

class HostileTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto runner = std::make_shared<corvane::testing::FakeRunner>(
        [](const nsc::ArgList&) { return corvane::testing::Printed(""); });
    // The fake runner prints nothing for any nsc call, so the screens below show only what the
    // store holds.
    m_ = New(runner, nsc::Dirs{});
    // The 24 rows set here are the frame height that TreeRowsShowNamesAsVisibleText counts lines
    // against.
    m_->Update(Size(130, 24));
    auto store = NewStore("acme");
    nsc::Account& alpha = AddAccount(*store, "alpha");
    AddUser(*store, alpha, "a tab\there");
    nsc::User& red = AddUser(*store, alpha, kRed);
    // The tag carries an escape sequence of its own, separate from the name, so the summary and
    // details tests can check tags as well as names.
    red.Claims->Claims.Tags = {"x\x1b]0;title\x07"};
    AddUser(*store, alpha, "two\nlines");
    Link(*store);
    m_->Update(Loaded(std::shared_ptr<const nsc::Store>(std::move(store))));
    m_->Update(Key("*"));
  }

  // The cursor ends on the last row whose name matches; the assertion stops the test when no row
  // matches, since the cursor then stays where it was.
  void Select(const std::string& name) {
    for (size_t i = 0; i < m_->rows.size(); ++i) {
      if (m_->rows[i].name() == name) m_->cursor = static_cast<int>(i);
    }
    ASSERT_EQ(m_->selected().name(), name);
  }

  // The cells of the first drawn line that holds text, and where text starts.
  std::pair<std::vector<term::Cell>, size_t> CellsAt(const std::string& text) {
    // Each line's plain text is rebuilt with the byte offset of every cell, so a match found in
    // plain maps back to a cell index; a match beginning inside a cell is passed over and the
    // search moves on to the next line.
    for (const auto& line : term::ParseCells(m_->View())) {
      std::string plain;
      std::vector<size_t> starts;
      for (const term::Cell& c : line) {
        starts.push_back(plain.size());
        plain += c.text;
      }
      const size_t at = plain.find(text);
      if (at == std::string::npos) continue;
      for (size_t i = 0; i < starts.size(); ++i) {
        if (starts[i] == at) return {line, i};
      }
    }
    // The empty pair returned here makes ExpectOneStyle stop at its empty-cells assertion.
    ADD_FAILURE() << "not drawn: " << text;
    return {};
  }

  // The name is drawn in one style from its first to its last character.
  void ExpectOneStyle(const std::string& shown) {
    const auto [cells, first] = CellsAt(shown);
    ASSERT_FALSE(cells.empty());
    // The span is counted in columns, so text 5 columns wide starting at cell 10 ends at cell 14.
    const size_t last = first + term::StringWidth(shown) - 1;
    ASSERT_LT(last, cells.size());
    for (size_t i = first; i <= last; ++i) {
      // Every cell must keep the first cell's style, so any style applied partway through the
      // name, such as the red in kRed, fails here.
      EXPECT_EQ(cells[i].style, cells[first].style) << "cell " << i << " " << cells[i].text;
    }
  }

  std::unique_ptr<Model> m_;
};

TEST_F(HostileTextTest, TreeRowsShowNamesAsVisibleText) {
  const std::string raw = m_->View();
  // The raw view keeps the screen's own styles, but it must not contain the name's escape sequence
  // exactly as it was written.
  EXPECT_EQ(raw.find("\x1b[31mRED"), std::string::npos);
  EXPECT_EQ(raw.find("\x1b]0;"), std::string::npos);
  const std::string plain = Plain(*m_);
  for (const std::string& shown :
       {kRedShown, std::string("two\\nlines"), std::string("a tab\\there")}) {
    EXPECT_NE(plain.find(shown), std::string::npos) << shown << "\n" << plain;
  }
  // Every frame line stays one line: the help is still the last of 24.
  const std::vector<std::string> lines = Lines(*m_);
  EXPECT_EQ(lines.size(), 24u);
  EXPECT_NE(lines.back().find("quit"), std::string::npos) << lines.back();
  ExpectOneStyle(kRedShown);
}

TEST_F(HostileTextTest, SelectionAndSummaryShowNamesAndTagsAsVisibleText) {
  Select(kRed);
  const std::string plain = Plain(*m_);
  EXPECT_NE(plain.find("Selected: user " + kRedShown), std::string::npos) << plain;
  EXPECT_NE(plain.find("x^[]0;title^G"), std::string::npos) << plain;
  EXPECT_EQ(m_->View().find("\x1b]0;"), std::string::npos);
  ExpectOneStyle("user " + kRedShown);
}

TEST_F(HostileTextTest, DetailsShowNamesAndTagsAsVisibleText) {
  Select(kRed);
  m_->Update(Key("enter"));
  // Enter on the selected user opens its details screen; the assertion stops the text checks if
  // any other screen appears.
  ASSERT_EQ(m_->scr, screenDetails);
  const std::string raw = m_->View();
  EXPECT_EQ(raw.find("\x1b[31mRED"), std::string::npos);
  EXPECT_EQ(raw.find("\x1b]0;"), std::string::npos);
  const std::string plain = Plain(*m_);
  EXPECT_NE(plain.find("user " + kRedShown), std::string::npos) << plain;  // the title
  // The padded label and trailing newline tie the name to the Name row as its whole value.
  EXPECT_NE(plain.find(" Name                   " + kRedShown + "\n"), std::string::npos) << plain;
  EXPECT_NE(plain.find(" Tags                   x^[]0;title^G\n"), std::string::npos) << plain;
}

TEST_F(HostileTextTest, MessagesAndNscOutputShowAsVisibleText) {
  // The load error carries an escape, a bell and a line break; the break is shown as backslash-n,
  // so the message stays on one line.
  m_->Update(LoadFailed("nsc env: Error: \x1b]52;c;ZXZpbA==\x07gone\nnext"));
  EXPECT_NE(Plain(*m_).find("nsc env: Error: ^[]52;c;ZXZpbA==^Ggone\\nnext"), std::string::npos)
      << Plain(*m_);
  EXPECT_EQ(m_->View().find("\x1b]52"), std::string::npos);

  auto text = std::make_shared<TextMsg>();
  text->title = "Describe " + kRed;
  text->text =
      "line one \x1b[2J\nline\ttwo \xc2\x9b"
      "31m";
  m_->Update(App(text));
  ASSERT_EQ(m_->scr, screenText);
  const std::string plain = Plain(*m_);
  EXPECT_NE(plain.find("Describe " + kRedShown), std::string::npos) << plain;
  // On the text screen the line break stays a real break and the tab becomes spaces, while the
  // escapes stay visible.
  EXPECT_NE(plain.find("line one ^[[2J\nline    two \\u009b31m"), std::string::npos) << plain;
  EXPECT_EQ(m_->View().find("\x1b[2J"), std::string::npos);
}

}  // namespace
}  // namespace corvane::ui
