// The field editor: moving, editing, checks, outcomes, drawing and the mouse.
#include "ui/editor/editor.h"

#include <gtest/gtest.h>

#include "nsc/claims.h"
#include "term/width.h"
#include "ui/driver.h"
#include "ui/styles/fit.h"

namespace corvane::ui {
namespace {

using testing::Key;

// Validator that returns a message for an empty string and nothing otherwise; Sample puts it on
// the name row, so a confirm with the name still empty stops on that row.
Validator NameRequired() {
  return [](const std::string& s) -> std::optional<std::string> {
    if (s.empty()) return "a name is required";
    return std::nullopt;
  };
}

// Gets the parser's own message for a text, so the tests compare the editor's error line with the
// parser's wording rather than a copied string.
std::string LimitError(const std::string& text) {
  return nsc::ParseLimit(text).error().Message();
}

// A heading, a name, a limit, a toggle, a choice and an information row.
Editor Sample() {
  // Row indexes are relied on throughout: 0 heading, 1 name, 2 connections, 3 toggle, 4 choice, 5
  // information. newEditor appends a buttons row at index 6, which the "G" step in the movement
  // test reaches.
  std::vector<Field> rows = {
      section("General"),
      textField("name", "Name", "", "the account's name", "required", NameRequired()),
      intField("conn", "Max connections", -1, "connections at once"),
      boolField("bearer", "Bearer token", false, "no signature needed"),
      choiceField("kind", "Kind", {"stream", "service"}, "service", ""),
      infoField("Key", "ABC"),
  };
  // The height of 24 is what the screen test uses to expect (24 - 5) + 3 lines.
  return newEditor("Edit account", std::move(rows), 80, 24);
}

// Returns the editor's outcome for the key (editStay, editOK, editCancel or editPick), so tests
// can check both the outcome and the editor state afterwards.
int Press(Editor& e, const std::string& key) {
  return e.Update(Key(key));
}

// Every typed character must leave the editor open; a character that ended or confirmed it would
// fail here.
void Type(Editor& e, const std::string& text) {
  for (const term::Msg& k : testing::Typed(text)) EXPECT_EQ(e.Update(k), editStay);
}

// Escapes are stripped so that text searches and width checks see only the drawn characters.
std::string Plain(Editor& e) {
  return term::StripEscapes(e.View());
}

TEST(EditorTest, OpensOnTheFirstRowThatTakesTheCursor) {
  Editor e = Sample();
  // Row 0 is a heading, so the first row that takes the cursor is 1.
  EXPECT_EQ(e.cursor, 1);
  EXPECT_EQ(e.fields.back().kind, fieldButtons);

  // With only a heading and an information row, the cursor lands on index 2, the appended buttons
  // row. Enter there gives editOK because no row carries a check.
  Editor onlyInfo = newEditor("Info", {section("S"), infoField("A", "b")}, 80, 24);
  EXPECT_EQ(onlyInfo.cursor, 2);
  EXPECT_EQ(Press(onlyInfo, "enter"), editOK);
}

// Each step starts from the cursor the previous one left. For example, "k" and "up" at row 1 stay
// there, "down" from 4 goes to 6 over information row 5, and "tab" at 6 stays because it is the
// last row.
TEST(EditorTest, MovesOverHeadingsAndInformationRows) {
  Editor e = Sample();
  struct Step {
    const char* key;
    int cursor;
  } steps[] = {{"k", 1},    {"up", 1},  {"j", 2},    {"tab", 3},   {"down", 4},
               {"down", 6}, {"tab", 6}, {"g", 1},    {"G", 6},     {"shift+tab", 4},
               {"home", 1}, {"end", 6}, {"pgup", 1}, {"pgdown", 6}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    EXPECT_EQ(Press(e, s.key), editStay);
    EXPECT_EQ(e.cursor, s.cursor);
  }
}

// On the buttons row, col 0 is OK and col 1 is Cancel. The OK case sets the name first, because
// otherwise the name check would stop the confirm.
TEST(EditorTest, ButtonsRowFocusesOkOrCancel) {
  Editor cancel = Sample();
  Press(cancel, "G");
  Press(cancel, "right");
  EXPECT_EQ(cancel.col, 1);
  EXPECT_EQ(Press(cancel, "enter"), editCancel);

  Editor ok = Sample();
  ok.fields[1].text = "alpha";
  Press(ok, "G");
  Press(ok, "right");
  Press(ok, "left");
  EXPECT_EQ(ok.col, 0);
  EXPECT_EQ(Press(ok, "enter"), editOK);
}

// The cursor starts on the buttons row, yet the confirm moves it back to the first failing row and
// prefixes the message with that row's label.
TEST(EditorTest, ConfirmStopsAtTheFirstFailingRow) {
  Editor e = Sample();
  e.fields[2].text = "abc";
  Press(e, "G");
  EXPECT_EQ(Press(e, "ctrl+s"), editStay);
  EXPECT_EQ(e.cursor, 1);  // the never-edited empty name fails first
  EXPECT_EQ(e.errMsg, "Name: a name is required");
  EXPECT_NE(Plain(e).find(" Name: a name is required"), std::string::npos);

  e.fields[1].text = "alpha";
  // f10 confirms like ctrl+s. With the name now set, the integer row is the first to fail.
  EXPECT_EQ(Press(e, "f10"), editStay);
  EXPECT_EQ(e.cursor, 2);
  EXPECT_EQ(e.errMsg, "Max connections: " + LimitError("abc"));
  // Any key clears the error line.
  Press(e, "x");
  EXPECT_EQ(e.errMsg, "");
}

// On the integer row, enter commits only a text the limit parser accepts. On a refusal the row
// stays in editing mode, keeps its earlier "-1", and the error line shows the parser's message
// bare, without the label prefix that confirm adds.
TEST(EditorTest, IntegerRowAcceptsLimitsAndShowsTheBareErrorWhileEditing) {
  struct Case {
    std::string typed;
    bool ok;
  } cases[] = {{"", true}, {"unlimited", true}, {"-1", true}, {"25", true}, {"abc", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Editor e = Sample();
    Press(e, "down");
    Press(e, "enter");
    ASSERT_TRUE(e.editing);
    Press(e, "ctrl+u");
    Type(e, c.typed);
    EXPECT_EQ(Press(e, "enter"), editStay);
    EXPECT_EQ(e.editing, !c.ok);
    if (c.ok) {
      EXPECT_EQ(e.fields[2].text, c.typed);
      EXPECT_EQ(e.errMsg, "");
    } else {
      EXPECT_EQ(e.fields[2].text, "-1");
      EXPECT_EQ(e.errMsg, LimitError(c.typed));
    }
  }
}

// While editing, "q" and space are plain text. After esc reverts the row, the same "q" cancels the
// whole editor.
TEST(EditorTest, EscWhileEditingRevertsAndLettersAreText) {
  Editor e = Sample();
  e.fields[1].text = "alpha";
  Press(e, "enter");
  Type(e, "q e");
  EXPECT_EQ(e.input.Value(), "alphaq e");
  EXPECT_EQ(Press(e, "esc"), editStay);
  EXPECT_FALSE(e.editing);
  EXPECT_EQ(e.fields[1].text, "alpha");
  EXPECT_EQ(Press(e, "q"), editCancel);
}

// "right" on a text row starts editing. Tab commits the trimmed text ("  beta " becomes "beta")
// and moves down one row. ctrl+s while editing commits the row and confirms in one key. int64
// reads the committed text back as a number.
TEST(EditorTest, CommitKeysStoreTheTrimmedTextAndMove) {
  Editor e = Sample();
  Press(e, "right");
  Type(e, "  beta ");
  Press(e, "tab");
  EXPECT_EQ(e.fields[1].text, "beta");
  EXPECT_EQ(e.cursor, 2);
  Press(e, "enter");
  Press(e, "ctrl+u");
  Type(e, "10");
  EXPECT_EQ(Press(e, "ctrl+s"), editOK);
  EXPECT_EQ(e.fields[2].text, "10");
  EXPECT_EQ(*e.int64("conn"), 10);
}

// A row opened and left as it was keeps its text byte for byte, even where
// the one-line input cleans it; a text row takes 4,096 typed characters and
// a list row the size of a JWT, and what would pass that is refused, said.
TEST(EditorTest, KeptRowsStayExactAndTypingPastTheLimitIsRefused) {
  Editor e = newEditor("Edit",
                       {textField("desc", "Description", "a\tb ", "", ""),
                        listField("subs", "Subjects", {"a", "b"}, "")},
                       80, 24);
  // The stored tab shows as a blank in the one-line input. Committing unchanged keeps the stored
  // "a\tb " with the tab.
  Press(e, "enter");
  EXPECT_EQ(e.input.Value(), "a b ");
  Press(e, "enter");
  EXPECT_EQ(e.fields[0].text, "a\tb ");
  // Typing "x" and erasing it returns the input to its starting value, so the stored text is still
  // kept byte for byte.
  Press(e, "enter");
  Type(e, "x");
  Press(e, "backspace");
  Press(e, "enter");
  EXPECT_EQ(e.fields[0].text, "a\tb ") << "an edit that ends where it began";
  // A real change stores the input's cleaned text, so the tab becomes a blank and the trailing
  // blank is dropped: "a b c".
  Press(e, "enter");
  Type(e, "c");
  Press(e, "enter");
  EXPECT_EQ(e.fields[0].text, "a b c");

  const std::string tooLong = "not added: the field holds at most 4096 characters";
  // With 4096 characters already in the input, one more key is refused. The input stays as it was
  // and the message shows on screen.
  Press(e, "enter");
  e.input.SetValue(std::string(4096, 'x'));
  Type(e, "y");
  EXPECT_EQ(e.errMsg, tooLong);
  EXPECT_EQ(e.input.Value(), std::string(4096, 'x'));
  EXPECT_NE(Plain(e).find(tooLong), std::string::npos);
  // The message clears at the next key. After backspace, "y" fits again without a message.
  Press(e, "backspace");
  EXPECT_EQ(e.errMsg, "") << "the message is about the key refused";
  Type(e, "y");
  EXPECT_EQ(e.errMsg, "");
  Press(e, "esc");

  // A list row uses the larger kListCharLimit. Its text "a, b" is 4 characters, so an
  // 8192-character paste on top of it is accepted whole, giving 8196.
  Press(e, "down");
  Press(e, "enter");
  EXPECT_EQ(e.input.charLimit, Editor::kListCharLimit);
  e.input.Update(term::KeyMsg{"paste", std::string(8192, 'z'), false, true});
  EXPECT_EQ(e.errMsg, "");
  EXPECT_EQ(e.input.Value().size(), 8192u + 4u);
}

// Space and "left" both flip the toggle. On the choice row, "right" and "left" step through the
// entries with wraparound, and enter also advances one entry.
TEST(EditorTest, TogglesAndChoicesCycle) {
  Editor e = Sample();
  Press(e, "down");
  Press(e, "down");
  Press(e, " ");
  EXPECT_TRUE(e.on("bearer"));
  Press(e, "left");
  EXPECT_FALSE(e.on("bearer"));
  Press(e, "down");
  EXPECT_EQ(e.choice("kind"), "service");
  Press(e, "right");  // the last entry wraps to the first
  EXPECT_EQ(e.choice("kind"), "stream");
  Press(e, "left");  // the first wraps to the last
  EXPECT_EQ(e.choice("kind"), "service");
  Press(e, "enter");
  EXPECT_EQ(e.choice("kind"), "stream");
}

// A row with a pick function answers enter with editPick and does not start editing. Space or "e"
// open it for typing instead, and the row's hint says so.
TEST(EditorTest, PickRowAsksForItsPickerOnEnterAndTypesOnSpaceOrE) {
  Field keys = listField("keys", "Signing keys", {"AAA"}, "");
  keys.pick = [](Model&, Field&) -> term::Cmd { return nullptr; };
  for (const char* key : {" ", "e"}) {
    SCOPED_TRACE(key);
    Editor e = newEditor("t", {keys}, 80, 24);
    EXPECT_EQ(Press(e, "enter"), editPick);
    EXPECT_FALSE(e.editing);
    EXPECT_EQ(Press(e, key), editStay);
    EXPECT_TRUE(e.editing);
  }
  Editor e = newEditor("t", {keys}, 80, 24);
  EXPECT_NE(Plain(e).find("(enter: add/remove, e: type)"), std::string::npos);
}

// The default is matched ignoring case, and the last match wins: "b" equals both "B" and "b",
// giving index 2. An unknown default falls back to entry 0.
TEST(EditorTest, ChoiceOfTheDefaultsAndMissingKeys) {
  Field none = choiceField("c", "C", {"a", "B", "b"}, "b", "");
  EXPECT_EQ(none.choice, 2);  // the last equal ignoring case
  EXPECT_EQ(choiceField("c", "C", {"a", "b"}, "zzz", "").choice, 0);
  Editor e = Sample();
  EXPECT_EQ(e.str("missing"), "");
  EXPECT_FALSE(e.on("missing"));
  EXPECT_EQ(e.choice("missing"), "");
  // intField shows -7 as "-1". bytesField writes the plain number, and listField joins its entries
  // with ", ".
  EXPECT_EQ(intField("k", "K", -7, "").text, "-1");
  EXPECT_EQ(bytesField("k", "K", 2048, "").text, "2048");
  EXPECT_EQ(listField("k", "K", {"a", "b"}, "").text, "a, b");
}

// appendField keeps the existing text untouched when it adds to it ("a,b" gives "a,b, c"). It
// leaves the text alone when the value is already present and replaces a blank text. removeField
// always rejoins the entries with ", ", so even an absent value normalises "a,b" to "a, b".
TEST(EditorTest, AppendAndRemoveEditTheList) {
  struct Case {
    const char* name;
    std::string text;
    bool append;
    std::string value;
    std::string want;
  } cases[] = {
      {"append to a list", "a,b", true, "c", "a,b, c"},
      {"append a present value", "a, b", true, "b", "a, b"},
      {"append to blank", "  ", true, "x", "x"},
      {"remove a value", "a,b, c", false, "b", "a, c"},
      {"remove an absent value rejoins", "a,b", false, "z", "a, b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f = listField("k", "K", {}, "");
    f.text = c.text;
    c.append ? appendField(f, c.value) : removeField(f, c.value);
    EXPECT_EQ(f.text, c.want);
  }
}

// labelW is set by View. A 21-cell label gives the minimum of 22, and a 40-cell label is capped at
// 34 and cut to 33 cells plus "…".
TEST(EditorTest, LabelColumnIsBetween22And34Cells) {
  Editor narrow = newEditor("t", {textField("a", std::string(21, 'L'), "", "", "")}, 80, 24);
  narrow.View();
  EXPECT_EQ(narrow.labelW, 22);
  Editor wide = newEditor("t", {textField("a", std::string(40, 'L'), "v", "", "")}, 80, 24);
  const std::string view = Plain(wide);
  EXPECT_EQ(wide.labelW, 34);
  EXPECT_NE(view.find("▸ " + std::string(33, 'L') + "… v"), std::string::npos) << view;
}

// The 60-column view keeps the value's tail, so the row line ends in "end.jwt", holds an ellipsis
// and fits the width.
TEST(EditorTest, LongValueShowsItsEnd) {
  Editor e = newEditor(
      "t", {textField("p", "Path", "/very/long/" + std::string(80, 'x') + "/end.jwt", "", "")}, 60,
      24);
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> out;
    std::string v = Plain(e);
    size_t s = 0;
    for (size_t nl; (nl = v.find('\n', s)) != std::string::npos; s = nl + 1)
      out.push_back(v.substr(s, nl - s));
    return out;
  }();
  ASSERT_GT(lines.size(), 1u);
  EXPECT_NE(lines[1].find("…"), std::string::npos);
  EXPECT_EQ(lines[1].substr(lines[1].size() - 7), "end.jwt");
  EXPECT_LE(term::StringWidth(lines[1]), 60);
}

// The list takes the height minus 5 (19 lines); three more lines make 22, the last of which holds
// the help with "ctrl+s OK".
TEST(EditorTest, ScreenHasListHeightPlusThreeLines) {
  Editor e = Sample();
  const std::string view = Plain(e);
  EXPECT_EQ(std::count(view.begin(), view.end(), '\n') + 1, (24 - 5) + 3);
  EXPECT_NE(view.find("ctrl+s OK"), std::string::npos);
}

// okX0, cancelX0 and rowLine are recorded by View, so View runs before each click. A click on OK
// runs the same checks as ctrl+s.
TEST(EditorTest, ClicksOnButtonsConfirmOrCancel) {
  Editor e = Sample();
  e.View();
  const int line = e.rowLine.back();
  ASSERT_GT(line, 0);
  EXPECT_EQ(e.Mouse(std::get<term::MouseMsg>(testing::Click(e.okX0, line))), editStay);
  EXPECT_EQ(e.errMsg, "Name: a name is required");
  e.View();
  EXPECT_EQ(e.Mouse(std::get<term::MouseMsg>(testing::Click(e.cancelX0 + 1, e.rowLine.back()))),
            editCancel);
}

// A click on a toggle flips it at once. The first click on a text row only moves the cursor; a
// second click on the current row starts editing.
TEST(EditorTest, ClicksToggleMoveAndStartEditing) {
  Editor e = Sample();
  e.View();
  auto click = [&](int row) {
    return e.Mouse(std::get<term::MouseMsg>(testing::Click(4, e.rowLine[row])));
  };
  EXPECT_EQ(click(3), editStay);  // a toggle flips at once
  EXPECT_TRUE(e.on("bearer"));
  e.View();
  click(2);
  EXPECT_EQ(e.cursor, 2);
  EXPECT_FALSE(e.editing);
  e.View();
  click(2);
  EXPECT_TRUE(e.editing);
  // The wheel does nothing while a row is edited.
  e.Mouse(std::get<term::MouseMsg>(testing::Click(0, 0, term::MouseButton::kWheelDown)));
  EXPECT_EQ(e.cursor, 2);
  EXPECT_TRUE(e.editing);
}

// The lines of the editor's view at a width, the title bar first.
std::vector<std::string> LinesAt(Editor& e, int width, int height = 24) {
  // The size is set before drawing. The loop also keeps the final segment after the last newline,
  // even when it is empty.
  e.setSize(width, height);
  std::vector<std::string> lines;
  const std::string text = Plain(e);
  for (size_t start = 0, nl = 0; start <= text.size(); start = nl + 1) {
    nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(start, nl - start));
  }
  return lines;
}

// A toggle's label was cut mid-word with no "…", and its description beside
// it too ("…authorizes clients itself agai" at 120 columns).
TEST(EditorTest, ToggleLabelsEndInAnEllipsisAndDescriptionsWrapUnderTheRow) {
  const std::string desc =
      "off: nsc edit authcallout --disable, and the account authorizes clients itself again";
  Editor e = newEditor(
      "Callout",
      {boolField("enabled", "Authorization callout enabled for every client", false, desc)}, 60,
      24);
  // At 60 columns the toggle label fits whole; at 40 it is cut and ends in "…".
  std::vector<std::string> lines = LinesAt(e, 60);
  EXPECT_EQ(lines[1], "▸ [ ] Authorization callout enabled for every client");
  lines = LinesAt(e, 40);
  EXPECT_EQ(lines[1], "▸ [ ] Authorization callout enabled fo…");
  // Note lines are indented six blanks. At each width every note line fits, and rejoining them
  // with blanks gives the description word for word.
  for (int width : {40, 60, 120}) {
    SCOPED_TRACE(width);
    lines = LinesAt(e, width);
    std::string note;
    for (size_t i = 2; i < lines.size() && lines[i].rfind("      ", 0) == 0; ++i) {
      EXPECT_LE(term::StringWidth(lines[i]), width) << lines[i];
      note += (note.empty() ? "" : " ") + lines[i].substr(6);
    }
    EXPECT_EQ(note, desc);
  }
  // Index 1 is the buttons row here, so no note is drawn under the toggle.
  e.cursor = 1;  // off the toggle: no note
  EXPECT_EQ(LinesAt(e, 120)[2], "");
}

TEST(EditorTest, WordedInformationWrapsAndASingleWordIsCut) {
  const std::string key(56, 'A');
  const std::string words =
      "the JWT is deleted and issued again with the same key, so every setting of this editor is "
      "restated";
  Editor e = newEditor(
      "Info",
      {infoField("Public key", key), infoField("Not a rename in nsc", words), infoField("", words)},
      60, 24);
  const std::vector<std::string> lines = LinesAt(e, 60);
  // Value room is the width less the label column and four cells. A 56-character key is one word,
  // so it is cut to fit rather than wrapped.
  const int valueRoom = 60 - e.labelW - 4;
  EXPECT_EQ(lines[1], "  " + fit("Public key:", e.labelW) + " " + fit(key, valueRoom));
  EXPECT_EQ(lines[2].rfind("  " + fit("Not a rename in nsc:", e.labelW) + " the JWT", 0), 0u);
  std::string labelled, unlabelled;
  size_t i = 2;
  for (; lines[i].rfind("  " + std::string(e.labelW, ' '), 0) == 0 || i == 2; ++i) {
    labelled += (labelled.empty() ? "" : " ") + lines[i].substr(e.labelW + 3);
  }
  EXPECT_EQ(labelled, words);
  // The unlabelled row wraps at an indent of two, with every line within 58 cells.
  for (; i < lines.size() && !lines[i].empty(); ++i) {
    EXPECT_LE(term::StringWidth(lines[i]), 58);
    unlabelled += (unlabelled.empty() ? "" : " ") + lines[i].substr(2);
  }
  EXPECT_EQ(unlabelled, words);
}

// Rows may take several lines: the cursor row is always drawn whole.
TEST(EditorTest, ScrollingKeepsTheCursorRowAndItsNoteInSight) {
  // Twelve rows alternate information and text, and the buttons row makes 13, so twelve downs
  // reach the last index, 12.
  std::vector<Field> rows;
  for (int i = 0; i < 6; ++i) {
    rows.push_back(infoField("", "a text of many words that takes a few lines at forty columns"));
    rows.push_back(textField("t" + std::to_string(i), "Row " + std::to_string(i), "",
                             "a note about this row that goes on over two lines or more", ""));
  }
  Editor e = newEditor("Tall", std::move(rows), 40, 14);
  for (int step = 0; step < 12; ++step) {
    SCOPED_TRACE(step);
    const std::vector<std::string> lines = LinesAt(e, 40, 14);
    ASSERT_GE(e.rowLine[e.cursor], 1);
    const int drawn = static_cast<int>(e.rowLines(e.cursor).size());
    // For the last row the check only requires its recorded line to be within the list height. For
    // every other row, its whole drawn extent must end inside the list.
    const int own = e.cursor + 1 == static_cast<int>(e.fields.size()) ? drawn - 1 : 0;
    EXPECT_LE(e.rowLine[e.cursor] - own + drawn - 1, e.listHeight()) << "cut at the bottom";
    EXPECT_EQ(e.Update(Key("down")), editStay);
  }
  EXPECT_EQ(e.cursor, static_cast<int>(e.fields.size()) - 1);
  for (int step = 0; step < 12; ++step) e.Update(Key("up"));
  LinesAt(e, 40, 14);
  EXPECT_EQ(e.cursor, 1);
  EXPECT_EQ(e.rowLine[1], 1);
}

TEST(EditorTest, ALongNoteEndsInAnEllipsisAfterThreeLines) {
  std::string names;
  for (int i = 0; i < 40; ++i)
    names += (i > 0 ? ", " : "") + std::string("key") + std::to_string(i);
  // Forty names make a note too long for three lines at 60 columns.
  Editor e = newEditor("Keys", {listField("sk", "Signing keys", {}, names)}, 60, 24);
  const std::vector<std::string> lines = LinesAt(e, 60);
  EXPECT_EQ(lines[5].find_first_not_of(' '), std::string::npos);  // only three note lines
  EXPECT_EQ(lines[4].substr(lines[4].size() - 3), "…");
}

}  // namespace
}  // namespace corvane::ui
