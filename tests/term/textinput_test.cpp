/*
 * Drives a TextInput through Update with typed keys, command keys, pastes and non-key messages,
 * then checks its value, rune cursor, Refused flag and rendered View. The helpers fromMarked and
 * marked turn a string with one "|" into a focused input's value and cursor and back again, so
 * each table case reads as before, keys, after. Later tests cover the character limit, windowing a
 * long value to a narrow width, the placeholder, the prompt and the text style.
 */
#include "term/textinput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/utf8.h"
#include "term/width.h"

namespace corvane::term {
namespace {

// A typed character, as the decoder delivers it.
KeyMsg typed(const std::string& ch) {
  // The name and the text are both the character. The flags stay false; cmd sets the third only
  // for "alt+" names and paste sets the fourth.
  return KeyMsg{ch, ch, false, false};
}
// A command key (no text).
KeyMsg cmd(const std::string& name) {
  // The empty text means the key types nothing. The third flag is true only for names such as
  // "alt+d" or "alt+backspace".
  return KeyMsg{name, "", name.starts_with("alt+"), false};
}
KeyMsg paste(const std::string& text) {
  // A paste carries all of its text in one message, with the fourth flag set.
  return KeyMsg{"paste", text, false, true};
}

// A focused input holding marked's text with the cursor at its "|".
TextInput fromMarked(const std::string& marked) {
  TextInput ti;
  // The start string must hold a "|"; every case in the table does.
  const size_t bar = marked.find('|');
  ti.SetValue(marked.substr(0, bar) + marked.substr(bar + 1));
  // The cursor counts runes, not bytes: for "é|x" the bar is at byte 2 but RuneCount("é") gives 1.
  ti.SetCursor(RuneCount(marked.substr(0, bar)));
  // Focus is needed because an unfocused input ignores keys, as
  // IgnoresKeysWithoutFocusAndOtherMessages shows.
  ti.Focus();
  return ti;
}

std::string marked(const TextInput& ti) {
  // Position is a rune index, so the split happens on decoded runes and is re-encoded on both
  // sides of the bar.
  const std::u32string v = ToRunes(ti.Value());
  return FromRunes(v.substr(0, ti.Position())) + "|" + FromRunes(v.substr(ti.Position()));
}

TEST(TextInput, EditingKeys) {
  struct Case {
    const char* name;
    std::string start;
    std::vector<KeyMsg> keys;
    std::string want;
  };
  // Word keys treat spaces as separators: "foo bar  |" with ctrl+w drops "bar  " to leave "foo |".
  // A pasted "\r\n" becomes a single space, and a paste drops ESC and BEL but keeps the printable
  // "[31m".
  const std::vector<Case> cases = {
      {"typing inserts at the cursor", "ac|", {typed("b")}, "acb|"},
      {"typing in the middle", "a|c", {typed("b")}, "ab|c"},
      {"space types", "a|", {typed(" ")}, "a |"},
      {"multibyte", "|x", {typed("é"), typed("中")}, "é中|x"},
      {"left and right", "abc|", {cmd("left"), cmd("left"), cmd("right")}, "ab|c"},
      {"left stops at start", "|ab", {cmd("left")}, "|ab"},
      {"right stops at end", "ab|", {cmd("right")}, "ab|"},
      {"ctrl+b and ctrl+f", "ab|c", {cmd("ctrl+b"), cmd("ctrl+b"), cmd("ctrl+f")}, "a|bc"},
      {"home and end", "ab|c", {cmd("home")}, "|abc"},
      {"end", "a|bc", {cmd("end")}, "abc|"},
      {"ctrl+a and ctrl+e",
       "a|bc",
       {cmd("ctrl+a"), typed("x"), cmd("ctrl+e"), typed("y")},
       "xabcy|"},
      {"backspace", "ab|c", {cmd("backspace")}, "a|c"},
      {"backspace at start", "|abc", {cmd("backspace")}, "|abc"},
      {"ctrl+h is backspace", "ab|", {cmd("ctrl+h")}, "a|"},
      {"delete", "a|bc", {cmd("delete")}, "a|c"},
      {"delete at end", "abc|", {cmd("delete")}, "abc|"},
      {"ctrl+d deletes forward", "|ab", {cmd("ctrl+d")}, "|b"},
      {"ctrl+u deletes to start", "ab|cd", {cmd("ctrl+u")}, "|cd"},
      {"ctrl+k deletes to end", "ab|cd", {cmd("ctrl+k")}, "ab|"},
      {"ctrl+w deletes the word before", "foo bar|", {cmd("ctrl+w")}, "foo |"},
      {"ctrl+w over trailing spaces", "foo bar  |", {cmd("ctrl+w")}, "foo |"},
      {"alt+backspace deletes the word before", "foo bar|", {cmd("alt+backspace")}, "foo |"},
      {"alt+d deletes the word after", "foo| bar baz", {cmd("alt+d")}, "foo| baz"},
      {"alt+b moves a word left", "foo bar|", {cmd("alt+b")}, "foo |bar"},
      {"alt+b twice", "foo bar|", {cmd("alt+b"), cmd("alt+b")}, "|foo bar"},
      {"alt+f moves a word right", "|foo bar", {cmd("alt+f")}, "foo| bar"},
      {"ctrl+right is alt+f", "foo| bar", {cmd("ctrl+right")}, "foo bar|"},
      {"alt letters do not type", "a|", {KeyMsg{"alt+x", "", true, false}}, "a|"},
      {"unknown command keys do nothing",
       "a|",
       {cmd("ctrl+o"), cmd("f1"), cmd("up"), cmd("esc")},
       "a|"},
      {"paste inserts text", "a|d", {paste("bc")}, "abc|d"},
      {"paste makes line breaks and tabs spaces", "|", {paste("a\r\nb\nc\td")}, "a b c d|"},
      {"paste drops other controls", "|", {paste("a\x1b[31mb\x07")}, "a[31mb|"},
      {"deleting a wide character", "中文|", {cmd("backspace")}, "中|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextInput ti = fromMarked(c.start);
    // Every key, even one that is ignored, must make Update return null.
    for (const KeyMsg& k : c.keys) EXPECT_EQ(ti.Update(k), nullptr);
    EXPECT_EQ(marked(ti), c.want);
  }
}

// A paste cut at the limit once passed for the whole of it: what would pass
// the limit is refused whole and said so, and a preset value is never cut.
TEST(TextInput, CharacterLimitRefusesTypingAndPasteWhole) {
  TextInput ti;
  ti.charLimit = 5;
  ti.Focus();
  // Eight characters against a limit of 5: nothing is inserted, not even the first five.
  ti.Update(paste("abcdefgh"));
  EXPECT_EQ(ti.Value(), "");
  EXPECT_TRUE(ti.Refused());
  ti.Update(paste("abcd"));
  EXPECT_EQ(ti.Value(), "abcd");
  EXPECT_FALSE(ti.Refused());
  ti.Update(typed("e"));
  EXPECT_EQ(ti.Value(), "abcde");
  EXPECT_FALSE(ti.Refused());
  ti.Update(typed("x"));
  EXPECT_EQ(ti.Value(), "abcde");
  EXPECT_TRUE(ti.Refused());
  ti.Update(cmd("left"));
  EXPECT_FALSE(ti.Refused()) << "a key that types nothing refuses nothing";
  ti.Update(cmd("home"));
  ti.Update(cmd("delete"));
  // After "a" is deleted, "中" brings the count back to 5 characters, though it is 3 bytes and 2
  // cells.
  ti.Update(typed("中"));
  EXPECT_EQ(ti.Value(), "中bcde") << "the limit counts characters, not bytes or cells";

  ti.SetValue("0123456789");
  EXPECT_EQ(ti.Value(), "0123456789") << "a value set whole stays whole";
  EXPECT_EQ(ti.Position(), 10);
  // The preset 10 characters are over the limit, so any typing is refused, while backspace still
  // shortens the value and clears Refused.
  ti.Update(typed("x"));
  EXPECT_EQ(ti.Value(), "0123456789");
  EXPECT_TRUE(ti.Refused());
  ti.Update(cmd("backspace"));
  EXPECT_EQ(ti.Value(), "012345678");
  EXPECT_FALSE(ti.Refused());
}

// The window of a long text is found in one pass: a megabyte value with
// the cursor at its end draws its tail.
TEST(TextInput, LongTextDrawsTheWindowAtTheCursor) {
  TextInput ti;
  ti.width = 6;
  ti.Focus();
  ti.SetValue(std::string(1 << 20, 'a') + "xyz");
  // With a width of 6, the cursor cell after "xyz" takes one cell, so the tail shows 5 characters
  // and a space.
  EXPECT_EQ(StripEscapes(ti.View()), "aaxyz ");
  ti.SetCursor(1);
  // With the cursor at rune 1, the window starts at the front and shows six 'a's.
  EXPECT_EQ(StripEscapes(ti.View()), "aaaaaa");
}

TEST(TextInput, IgnoresKeysWithoutFocusAndOtherMessages) {
  TextInput ti;
  ti.SetValue("ab");
  // Not yet focused, so the typed "c" is dropped.
  ti.Update(typed("c"));
  EXPECT_EQ(ti.Value(), "ab");
  ti.Focus();
  // Window-size and mouse messages leave the value alone even while focused.
  ti.Update(WindowSizeMsg{80, 24});
  ti.Update(MouseMsg{});
  EXPECT_EQ(ti.Value(), "ab");
  ti.Blur();
  EXPECT_FALSE(ti.Focused());
}

TEST(TextInput, SetValueAndReset) {
  TextInput ti;
  // SetValue turns the newline into a space and puts the cursor at the end, rune 3.
  ti.SetValue("a\nb");
  EXPECT_EQ(ti.Value(), "a b");
  EXPECT_EQ(ti.Position(), 3);
  // SetCursor clamps to 0..length, so 99 gives 3 and -1 gives 0.
  ti.SetCursor(99);
  EXPECT_EQ(ti.Position(), 3);
  ti.SetCursor(-1);
  EXPECT_EQ(ti.Position(), 0);
  ti.Reset();
  EXPECT_EQ(ti.Value(), "");
  EXPECT_EQ(ti.Position(), 0);
}

TEST(TextInput, ViewShowsPromptTextAndCursor) {
  TextInput ti;
  ti.prompt = "> ";
  ti.SetValue("abc");
  EXPECT_EQ(ti.View(), "> abc") << "no cursor without focus";
  ti.Focus();
  // The cursor is drawn in reverse video; at the end it is a reversed space after the text.
  EXPECT_EQ(ti.View(), "> abc\x1b[7m \x1b[0m") << "cursor after the end";
  ti.SetCursor(1);
  EXPECT_EQ(ti.View(), "> a\x1b[7mb\x1b[0mc");
}

TEST(TextInput, ViewUsesTheTextStyle) {
  TextInput ti;
  ti.textStyle = Style().Bold();
  ti.SetValue("ab");
  // textStyle wraps the text in its SGR code and a reset.
  EXPECT_EQ(ti.View(), "\x1b[1mab\x1b[0m");
}

TEST(TextInput, PlaceholderWhileEmpty) {
  TextInput ti;
  ti.placeholder = "name";
  EXPECT_EQ(ti.View(), "name");
  ti.Focus();
  // Focused and empty, the cursor sits on the placeholder's first character.
  EXPECT_EQ(ti.View(), "\x1b[7mn\x1b[0mame");
  ti.Update(typed("x"));
  EXPECT_EQ(StripEscapes(ti.View()), "x ");
}

TEST(TextInput, NarrowWidthKeepsTheCursorInSight) {
  TextInput ti;
  ti.width = 4;
  ti.Focus();
  ti.SetValue("abcdefgh");
  // At width 4, "fgh" plus the cursor cell fill all four cells.
  EXPECT_EQ(StripEscapes(ti.View()), "fgh ") << "cursor at the end shows the tail";
  ti.SetCursor(0);
  EXPECT_EQ(StripEscapes(ti.View()), "abcd");
  ti.SetCursor(5);
  // For a cursor in the middle, only the width bound and the visibility of the character under the
  // cursor are checked, not an exact window.
  EXPECT_LE(StringWidth(ti.View()), 4);
  EXPECT_NE(StripEscapes(ti.View()).find('f'), std::string::npos);
}

}  // namespace
}  // namespace corvane::term
