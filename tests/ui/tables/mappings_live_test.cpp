// The subject mappings table through the Model against the real nsc: adding a
// mapping, changing its weight and its cluster, deleting the third of three
// targets, and the checks that keep the editor open.
#include <gtest/gtest.h>

#include "ui/actions/editor_sections.h"
#include "ui/live_test.h"

namespace corvane::ui {
namespace {

using namespace testing;

using Targets = std::vector<std::tuple<std::string, int, std::string>>;

// Fixture for the subject mappings table, working on the "alpha" account that LiveTablesTest sets
// up.
class MappingsLiveTest : public LiveTablesTest {
 protected:
  // Reads the targets of one source subject from alpha's claims in the current store, in stored
  // order, as (subject, weight, cluster) tuples. A subject with no mapping gives an empty list, so
  // tests can compare before and after without a special case.
  Targets TargetsOf(const std::string& from) {
    Targets out;
    const auto& mappings = Claims("alpha").Mappings;
    auto it = mappings.find(from);
    if (it == mappings.end()) return out;
    for (const jwt::WeightedMapping& w : it->second)
      out.emplace_back(w.Subject, w.Weight, w.Cluster);
    return out;
  }
};

// Typing 100 is expected to be stored as weight 0, while the table cell still reads "100%".
TEST_F(MappingsLiveTest, AddsAMappingThenChangesItsWeightAndItsCluster) {
  Drive(m_->showMappings(&Acct("alpha")));
  Press({"a"});
  SetText("from", "orders.*");
  SetText("to", "orders.new.$1");
  SetText("weight", "100");
  Press({"ctrl+s"});
  Confirm();
  EXPECT_EQ(TargetsOf("orders.*"), (Targets{{"orders.new.$1", 0, ""}}));
  ASSERT_EQ(m_->tbl->rows.size(), 1u);
  EXPECT_EQ(m_->tbl->rows[0].cells[2], "100%");

  // Enter on the row and "e" (further down) both open the same mapping editor.
  Press({"enter"});
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->title, "Edit mapping orders.*");
  SetText("weight", "40");
  Press({"ctrl+s"});
  Confirm();
  EXPECT_EQ(TargetsOf("orders.*"), (Targets{{"orders.new.$1", 40, ""}}));

  Press({"e"});
  SetText("cluster", "east");
  Press({"ctrl+s"});
  Confirm();
  EXPECT_EQ(TargetsOf("orders.*"), (Targets{{"orders.new.$1", 40, "east"}}));
  EXPECT_EQ(m_->tbl->rows.at(0).cells[3], "east");
}

TEST_F(MappingsLiveTest, DeletesTheThirdOfThreeTargetsAndKeepsTheOthers) {
  for (const char* to : {"t.one", "t.two", "t.three"}) {
    temp_.Nsc({"add", "mapping", "-a", "alpha", "--from", "q", "--to", to, "--weight", "30"});
  }
  // The mappings were added with nsc outside the Model, so the store is reloaded before the table
  // is opened.
  Drive(m_->busyReload());
  Drive(m_->showMappings(&Acct("alpha")));
  ASSERT_EQ(m_->tbl->rows.size(), 3u);
  // Column 1 holds the target subject. Picking by text rather than by position makes sure the
  // deleted target is the one stored last.
  Select(1, "t.three");  // stored third
  Press({"d"});
  Confirm();
  EXPECT_EQ(TargetsOf("q"), (Targets{{"t.one", 30, ""}, {"t.two", 30, ""}}));
  EXPECT_EQ(m_->tbl->rows.size(), 2u);
}

// Each refused save keeps the editor open and keeps what was typed in the other rows.
TEST_F(MappingsLiveTest, ChecksKeepTheEditorOpen) {
  Drive(m_->showMappings(&Acct("alpha")));
  Press({"a"});
  SetText("from", "a.b");
  SetText("to", "c.d");
  SetText("weight", "0");
  Press({"ctrl+s"});
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->errMsg, "Weight %: a percentage from 1 to 100");
  SetText("weight", "101");
  Press({"ctrl+s"});
  EXPECT_EQ(m_->editor->errMsg, "Weight %: a percentage from 1 to 100");
  SetText("weight", "50");
  // A leading space is enough to be refused.
  SetText("to", " c.d");
  Press({"ctrl+s"});
  EXPECT_EQ(m_->editor->errMsg, "To subject: no spaces in a subject");
  EXPECT_EQ(Row("from").text, "a.b");
}

// A new mapping used to start at weight 0, which its own check refuses.
TEST_F(MappingsLiveTest, ANewTargetStartsWithWhatIsLeftOfItsSubject) {
  // Gives subject q targets t.one 30 and t.two 30 with no cluster, and t.east 90 in cluster
  // "east".
  for (const char* to : {"t.one", "t.two"}) {
    temp_.Nsc({"add", "mapping", "-a", "alpha", "--from", "q", "--to", to, "--weight", "30"});
  }
  temp_.Nsc({"add", "mapping", "-a", "alpha", "--from", "q", "--to", "t.east", "--weight", "90",
             "--cluster", "east"});
  Drive(m_->busyReload());
  Drive(m_->showMappings(&Acct("alpha")));
  Press({"a"});
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(Row("weight").text, "100");
  // Each step edits one row, then checks the weight the editor proposes: 100 minus the other
  // targets of the same subject in the same cluster. For q with no cluster that is 100 - 60 = 40.
  // When the target is t.one, its own 30 is not counted, so 100 - 30 = 70. In cluster east it is
  // 100 - 90 = 10.
  struct Step {
    const char* row;
    const char* typed;
    const char* weight;
  } steps[] = {
      {"from", "fresh", "100"},  // the first target of a subject
      {"from", "q", "40"},       // two targets of 30 % each
      {"to", "t.one", "70"},     // nsc replaces t.one: its own 30 % is free
      {"to", "t.new", "40"},    {"cluster", "east", "10"},  // weights add up per cluster
      {"cluster", "", "40"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.row) + "=" + s.typed);
    Set(s.row, s.typed);
    EXPECT_EQ(Row("weight").text, s.weight);
  }
  Press({"ctrl+s"});
  Confirm();
  EXPECT_EQ(
      TargetsOf("q"),
      (Targets{{"t.one", 30, ""}, {"t.two", 30, ""}, {"t.east", 90, "east"}, {"t.new", 40, ""}}));

  // A weight typed by hand stays as typed.
  Press({"a"});
  // The weight is set before the subject changes, so the subject change must not overwrite it.
  Set("weight", "25");
  Set("from", "fresh");
  EXPECT_EQ(Row("weight").text, "25");
}

// validSubject returns nullopt for a valid subject, and otherwise the message shown to the user.
TEST(ValidSubjectTest, RefusesBlankAndSpacedSubjects) {
  struct Case {
    std::string input;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"", "a subject is required"},
      {" \t ", "a subject is required"},
      {" a.b", "no spaces in a subject"},
      {"a\tb", "no spaces in a subject"},
      {"a.*.>", std::nullopt},
      {"orders..x", "subject \"orders..x\" cannot contain \"..\""},
      {">.a", "subject \">.a\" can have \">\" only as its last token"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.input + "]");
    EXPECT_EQ(validSubject(c.input), c.expected);
  }
}

}  // namespace
}  // namespace corvane::ui
