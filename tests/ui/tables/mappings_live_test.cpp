// The subject mappings table through the Model against the real nsc: adding a
// mapping, changing its weight and its cluster, deleting the third of three
// targets, and the checks that keep the editor open.
#include <gtest/gtest.h>

#include "ui/live_test.h"
#include "ui/tables/mappings.h"

namespace corvane::ui {
namespace {

using namespace testing;

using Targets = std::vector<std::tuple<std::string, int, std::string>>;

class MappingsLiveTest : public LiveTablesTest {
 protected:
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
  Drive(m_->busyReload());
  Drive(m_->showMappings(&Acct("alpha")));
  ASSERT_EQ(m_->tbl->rows.size(), 3u);
  Select(1, "t.three");  // stored third
  Press({"d"});
  Confirm();
  EXPECT_EQ(TargetsOf("q"), (Targets{{"t.one", 30, ""}, {"t.two", 30, ""}}));
  EXPECT_EQ(m_->tbl->rows.size(), 2u);
}

TEST_F(MappingsLiveTest, ChecksKeepTheEditorOpen) {
  Drive(m_->showMappings(&Acct("alpha")));
  Press({"a"});
  SetText("from", "a.b");
  SetText("to", "c.d");
  Press({"ctrl+s"});  // the weight was left at 0
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->errMsg, "Weight %: a percentage from 1 to 100");
  SetText("weight", "101");
  Press({"ctrl+s"});
  EXPECT_EQ(m_->editor->errMsg, "Weight %: a percentage from 1 to 100");
  SetText("weight", "50");
  SetText("to", " c.d");
  Press({"ctrl+s"});
  EXPECT_EQ(m_->editor->errMsg, "To subject: no spaces in a subject");
  EXPECT_EQ(Row("from").text, "a.b");
}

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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.input + "]");
    EXPECT_EQ(validSubject(c.input), c.expected);
  }
}

}  // namespace
}  // namespace corvane::ui
