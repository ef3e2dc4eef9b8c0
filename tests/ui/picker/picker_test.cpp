// The picker: filtering, the cursor's start, its keys, mouse and drawing.
#include "ui/picker/picker.h"

#include <gtest/gtest.h>

#include "term/width.h"
#include "ui/driver.h"

namespace corvane::ui {
namespace {

using testing::Click;
using testing::Key;

std::vector<PickItem> Items() {
  return {{"Alpha account", "A1"}, {"beta", "B1"}, {"ALPINE", "A2"}, {"gamma", "G1"}};
}

Picker Open(const std::string& current = "", int height = 20) {
  return newPicker("Pick", "choose one", Items(), current, 60, height);
}

void Type(Picker& pk, const std::string& text) {
  for (const term::Msg& k : testing::Typed(text)) EXPECT_EQ(pk.Update(k), pickStay);
}

// The cursor starts on the last entry whose value equals current, and on 0 when none does; in "two
// entries have it" the value x sits at indexes 0 and 2, so the cursor is 2.
TEST(PickerTest, StartsOnTheLastEntryWithTheCurrentValue) {
  struct Case {
    const char* name;
    std::vector<PickItem> items;
    std::string current;
    int cursor;
  } cases[] = {
      {"no entry has it", Items(), "zzz", 0},
      {"one entry has it", Items(), "G1", 3},
      {"two entries have it", {{"a", "x"}, {"b", "y"}, {"c", "x"}}, "x", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picker pk = newPicker("t", "d", c.items, c.current, 60, 20);
    EXPECT_EQ(pk.cursor, c.cursor);
  }
}

// vis holds the indexes of the entries whose label contains the filter, ignoring case: "alp" is
// found in "Alpha account" (0) and "ALPINE" (2), and a filter of blanks keeps all four. "a1" is
// only a value, so nothing matches it.
TEST(PickerTest, FilterMatchesLabelsIgnoringCase) {
  struct Case {
    const char* name;
    std::string typed;
    std::vector<int> vis;
  } cases[] = {
      {"lower matches upper", "alp", {0, 2}}, {"upper matches lower", "BET", {1}},
      {"inside a label", "count", {0}},       {"blanks only match everything", "   ", {0, 1, 2, 3}},
      {"values are not searched", "a1", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picker pk = Open();
    Type(pk, c.typed);
    EXPECT_EQ(pk.vis, c.vis);
  }
}

// In the picker j, k and q are plain text, not movement or quitting; "jkq" is in no label, so vis
// is empty.
TEST(PickerTest, LettersAreTypedIntoTheFilterNotCommands) {
  Picker pk = Open();
  Type(pk, "jkq");
  EXPECT_EQ(pk.filter.Value(), "jkq");
  EXPECT_TRUE(pk.vis.empty());
}

// The first esc only empties the filter, which brings back all four entries; only a second esc
// with an empty filter cancels.
TEST(PickerTest, EscClearsTheFilterFirstThenCancels) {
  Picker pk = Open();
  Type(pk, "be");
  EXPECT_EQ(pk.Update(Key("esc")), pickStay);
  EXPECT_EQ(pk.filter.Value(), "");
  EXPECT_EQ(pk.vis.size(), 4u);
  EXPECT_EQ(pk.Update(Key("esc")), pickCancelled);
}

// After "alp", vis is {0, 2}, so one step down puts the cursor on ALPINE and enter gives its value
// A2. With no match, enter keeps the picker open, gives an empty value and the view says there is
// no match.
TEST(PickerTest, EnterChoosesTheEntryUnderTheCursorOrNothing) {
  Picker pk = Open();
  Type(pk, "alp");
  pk.Update(Key("down"));
  EXPECT_EQ(pk.Update(Key("enter")), pickChosen);
  EXPECT_EQ(pk.Value(), "A2");

  Picker none = Open();
  Type(none, "zzz");
  EXPECT_EQ(none.Update(Key("enter")), pickStay);
  EXPECT_EQ(none.Value(), "");
  EXPECT_NE(term::StripEscapes(none.View()).find("   (no match)"), std::string::npos);
}

// The cursor stays between 0 and the last visible index, 3. Both page keys jump all the way
// because a page is taller than the four entries.
TEST(PickerTest, MovementStaysWithinTheVisibleEntries) {
  Picker pk = Open();
  pk.Update(Key("up"));
  EXPECT_EQ(pk.cursor, 0);
  pk.Update(Key("end"));
  EXPECT_EQ(pk.cursor, 3);
  pk.Update(Key("ctrl+n"));
  EXPECT_EQ(pk.cursor, 3);
  pk.Update(Key("pgup"));
  EXPECT_EQ(pk.cursor, 0);
  pk.Update(Key("pgdown"));
  EXPECT_EQ(pk.cursor, 3);
}

// A height of 7 leaves 3 rows once title, description, filter and help take four lines. end puts
// the cursor on 3, so the offset is 3 - 3 + 1 = 1 and "Alpha account" scrolls out of view.
TEST(PickerTest, ListHeightIsAtLeastThreeAndOffsetFollowsTheCursor) {
  Picker pk = Open("", 7);
  EXPECT_EQ(pk.listHeight(), 3);
  pk.Update(Key("end"));
  EXPECT_EQ(pk.offset, 1);
  // Title, description, filter, three rows and the help line.
  const std::string view = term::StripEscapes(pk.View());
  EXPECT_EQ(std::count(view.begin(), view.end(), '\n') + 1, 3 + 4);
  EXPECT_EQ(view.find("Alpha account"), std::string::npos);
  EXPECT_NE(view.find(" > gamma"), std::string::npos);
}

// Rows start at y = 3, so y = 5 is the third entry. A click on the entry already under the cursor
// chooses it. y = 12 is below the four rows (3 to 6) and leaves the cursor where it was.
TEST(PickerTest, ClicksSelectThenChoose) {
  Picker pk = Open();
  EXPECT_EQ(pk.Mouse(std::get<term::MouseMsg>(Click(5, 0))), pickStay);  // title
  EXPECT_EQ(pk.Mouse(std::get<term::MouseMsg>(Click(5, 2))), pickStay);  // filter line
  EXPECT_EQ(pk.cursor, 0);
  EXPECT_EQ(pk.Mouse(std::get<term::MouseMsg>(Click(5, 5))), pickStay);  // third row
  EXPECT_EQ(pk.cursor, 2);
  EXPECT_EQ(pk.Mouse(std::get<term::MouseMsg>(Click(5, 5))), pickChosen);
  EXPECT_EQ(pk.Mouse(std::get<term::MouseMsg>(Click(5, 12))), pickStay);  // below the rows
  EXPECT_EQ(pk.cursor, 2);
}

// Open("B1") starts the cursor on beta. After "al", only "Alpha account" and "ALPINE" match, so
// the filter line shows "2 of 4".
TEST(PickerTest, ViewShowsTitleFilterCountAndRows) {
  Picker pk = Open("B1");
  Type(pk, "a");
  const std::string view = term::StripEscapes(pk.View());
  EXPECT_NE(view.find(" Pick"), std::string::npos);
  EXPECT_NE(view.find(" choose one"), std::string::npos);
  // Every label has an "a": nothing is hidden, so no count.
  EXPECT_NE(view.find(" Filter: a"), std::string::npos) << view;
  EXPECT_EQ(view.find(" of 4"), std::string::npos);
  Type(pk, "l");
  EXPECT_NE(term::StripEscapes(pk.View()).find("al    2 of 4"), std::string::npos);
}

// fit2 pads plain text to the width, but returns text with escape sequences unchanged, even when
// it is wider than n.
TEST(PickerTest, FitTwoLeavesStyledTextAlone) {
  EXPECT_EQ(fit2("abc", 5), "abc  ");
  EXPECT_EQ(fit2("\x1b[1mabcdefgh\x1b[0m", 3), "\x1b[1mabcdefgh\x1b[0m");
}

}  // namespace
}  // namespace corvane::ui
