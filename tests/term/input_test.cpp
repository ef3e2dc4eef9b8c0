/*
 * Exercises InputDecoder, which turns characters and ncurses key codes into key and mouse
 * messages. Units go in through Feed along with a time in milliseconds. A lone ESC, an unfinished
 * escape sequence or an unterminated bracketed paste is held back until more input, or a Flush
 * past its timeout, releases it; WaitMs says how long that will take. Escape sequences are named
 * through KeyFromCsi and KeyFromSs3.
 */
#include "term/input.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::term {
namespace {

// Describes messages compactly: keys by name ("alt" / "paste" marked), mouse
// events as "mouse:<button>:<action>:x,y" with modifiers.
std::string describe(const Msg& m) {
  if (const KeyMsg* k = AsKey(m)) {
    std::string s = k->key;
    // Runes appear in brackets only when they differ from the key name, as for a paste, so typed
    // letters print as the key alone.
    if (!k->runes.empty() && k->runes != k->key) s += "[" + k->runes + "]";
    return s;
  }
  if (const MouseMsg* mm = AsMouse(m)) {
    static const char* kButtons[] = {"none",    "left",      "middle",    "right",
                                     "wheelup", "wheeldown", "wheelleft", "wheelright"};
    static const char* kActions[] = {"press", "release", "motion"};
    // The arrays are indexed by the enums' underlying values, so their order has to follow the
    // order of the button and action enums.
    std::string s = std::string("mouse:") + kButtons[static_cast<int>(mm->button)] + ":" +
                    kActions[static_cast<int>(mm->action)] + ":" + std::to_string(mm->x) + "," +
                    std::to_string(mm->y);
    if (mm->shift) s += "+shift";
    if (mm->alt) s += "+alt";
    if (mm->ctrl) s += "+ctrl";
    return s;
  }
  return "other";
}

std::vector<InputUnit> chars(std::u32string s) {
  std::vector<InputUnit> out;
  for (char32_t c : s) out.push_back(InputUnit::Char(c));
  return out;
}

// Feeds every unit at time 0 (a burst, as a terminal sends a sequence), then
// flushes after the ESC timeout.
std::vector<std::string> decodeBurst(const std::vector<InputUnit>& units) {
  InputDecoder d;
  std::vector<std::string> out;
  for (const InputUnit& u : units) {
    for (const Msg& m : d.Feed(u, 0)) out.push_back(describe(m));
  }
  // Flushing past both timeouts releases a trailing ESC or an unfinished paste, so each case sees
  // all it would produce.
  for (const Msg& m : d.Flush(kEscTimeoutMs + kPasteTimeoutMs)) out.push_back(describe(m));
  return out;
}

using Keys = std::vector<std::string>;

TEST(InputDecoder, NamesCharactersAndKeyCodes) {
  struct Case {
    const char* name;
    std::vector<InputUnit> in;
    Keys want;
  };
  // Control characters 1 to 26 are named ctrl plus a letter (3 is ctrl+c), except 9 (tab) and 13
  // (enter). 0 and 31 follow the same offset, to ctrl+@ and ctrl+_. DEL is backspace, while 8
  // stays ctrl+h. Codes above KEY_MAX are named by their terminfo name, whose trailing digit is
  // the xterm modifier (5 ctrl, 2 shift); an unknown name yields no message.
  const std::vector<Case> cases = {
      {"letter", chars(U"q"), {"q"}},
      {"upper case", chars(U"G"), {"G"}},
      {"space", chars(U" "), {" "}},
      {"ctrl+c", chars(U"\x03"), {"ctrl+c"}},
      {"ctrl+s and ctrl+z arrive", chars(U"\x13\x1a"), {"ctrl+s", "ctrl+z"}},
      {"ctrl+a and ctrl+e", chars(U"\x01\x05"), {"ctrl+a", "ctrl+e"}},
      {"tab is not ctrl+i", chars(U"\t"), {"tab"}},
      {"carriage return is enter", chars(U"\r"), {"enter"}},
      {"line feed is ctrl+j", chars(U"\n"), {"ctrl+j"}},
      {"DEL is backspace", chars(U"\x7f"), {"backspace"}},
      {"ctrl+h stays ctrl+h", chars(U"\x08"), {"ctrl+h"}},
      {"nul", chars(std::u32string(1, U'\0')), {"ctrl+@"}},
      {"ctrl+underscore", chars(U"\x1f"), {"ctrl+_"}},
      {"two-byte UTF-8", chars(U"é"), {"é"}},
      {"wide character", chars(U"中"), {"中"}},
      {"emoji", chars(U"🙂"), {"🙂"}},
      {"arrows",
       {InputUnit::Key(KEY_UP), InputUnit::Key(KEY_DOWN), InputUnit::Key(KEY_LEFT),
        InputUnit::Key(KEY_RIGHT)},
       {"up", "down", "left", "right"}},
      {"pages", {InputUnit::Key(KEY_PPAGE), InputUnit::Key(KEY_NPAGE)}, {"pgup", "pgdown"}},
      {"home and end", {InputUnit::Key(KEY_HOME), InputUnit::Key(KEY_END)}, {"home", "end"}},
      {"shift+tab", {InputUnit::Key(KEY_BTAB)}, {"shift+tab"}},
      {"delete", {InputUnit::Key(KEY_DC)}, {"delete"}},
      {"keypad backspace", {InputUnit::Key(KEY_BACKSPACE)}, {"backspace"}},
      {"keypad enter", {InputUnit::Key(KEY_ENTER)}, {"enter"}},
      {"f-keys",
       {InputUnit::Key(KEY_F(1)), InputUnit::Key(KEY_F(10)), InputUnit::Key(KEY_F(12))},
       {"f1", "f10", "f12"}},
      {"ctrl+up by terminfo name", {InputUnit::Key(KEY_MAX + 7, "kUP5")}, {"ctrl+up"}},
      {"shift+right by terminfo name", {InputUnit::Key(KEY_MAX + 8, "kRIT2")}, {"shift+right"}},
      {"unknown extended key", {InputUnit::Key(KEY_MAX + 9, "kxIN")}, {}},
      {"mouse and resize codes are not keys",
       {InputUnit::Key(KEY_MOUSE), InputUnit::Key(KEY_RESIZE)},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeBurst(c.in), c.want);
  }
}

TEST(InputDecoder, TypedCharactersCarryTheirTextAndCommandsNone) {
  InputDecoder d;
  // Printable characters carry their text in runes, so they can be typed into a field. Control
  // characters and key codes carry none.
  auto typed = d.Feed(InputUnit::Char(U'é'), 0);
  ASSERT_EQ(typed.size(), 1u);
  EXPECT_EQ(AsKey(typed[0])->runes, "é");
  auto space = d.Feed(InputUnit::Char(U' '), 0);
  EXPECT_EQ(AsKey(space[0])->runes, " ");
  auto ctrl = d.Feed(InputUnit::Char(1), 0);
  EXPECT_EQ(AsKey(ctrl[0])->runes, "");
  auto up = d.Feed(InputUnit::Key(KEY_UP), 0);
  EXPECT_EQ(AsKey(up[0])->runes, "");
}

TEST(InputDecoder, DecodesEscapeSequences) {
  struct Case {
    const char* name;
    std::u32string in;
    Keys want;
  };
  // CSI modifiers follow xterm's 1 + bitmask (shift 1, alt 2, ctrl 4): 1;5 is ctrl, and 1;4 is 1 +
  // 2, that is alt+shift. Unknown sequences, focus reports among them, are consumed whole, so the
  // next key still arrives. ESC ESC x gives esc and then alt+x.
  const std::vector<Case> cases = {
      {"alt+b",
       U"\x1b"
       U"b",
       {"alt+b"}},
      {"alt+f",
       U"\x1b"
       U"f",
       {"alt+f"}},
      {"alt+backspace", U"\x1b\x7f", {"alt+backspace"}},
      {"alt+ctrl+a", U"\x1b\x01", {"alt+ctrl+a"}},
      {"alt of a multibyte character", U"\x1bé", {"alt+é"}},
      {"raw CSI arrow", U"\x1b[A", {"up"}},
      {"CSI ctrl+right", U"\x1b[1;5C", {"ctrl+right"}},
      {"CSI alt+shift+left", U"\x1b[1;4D", {"alt+shift+left"}},
      {"CSI delete", U"\x1b[3~", {"delete"}},
      {"CSI page down", U"\x1b[6~", {"pgdown"}},
      {"CSI f5 and f12", U"\x1b[15~\x1b[24~", {"f5", "f12"}},
      {"CSI shift+tab", U"\x1b[Z", {"shift+tab"}},
      {"SS3 f1", U"\x1bOP", {"f1"}},
      {"SS3 arrow", U"\x1bOB", {"down"}},
      {"focus report is swallowed",
       U"\x1b[I"
       U"x",
       {"x"}},
      {"unknown CSI is swallowed",
       U"\x1b[?1;2c"
       U"y",
       {"y"}},
      {"ESC ESC then letter",
       U"\x1b\x1b"
       U"x",
       {"esc", "alt+x"}},
      {"keys around a sequence", U"a\x1b[Bb", {"a", "down", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeBurst(chars(c.in)), c.want);
  }
}

TEST(InputDecoder, AltMarksTheKeyAndTypesNothing) {
  InputDecoder d;
  d.Feed(InputUnit::Char(27), 0);
  // The b arrives 1 ms after the ESC, inside the timeout, so the two merge into one alt key whose
  // runes are empty.
  auto msgs = d.Feed(InputUnit::Char(U'b'), 1);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_TRUE(AsKey(msgs[0])->alt);
  EXPECT_EQ(AsKey(msgs[0])->runes, "");
}

TEST(InputDecoder, AltWithKeyCode) {
  EXPECT_EQ(decodeBurst({InputUnit::Char(27), InputUnit::Key(KEY_UP)}), Keys{"alt+up"});
}

TEST(InputDecoder, LoneEscWaitsForTheTimeout) {
  InputDecoder d;
  EXPECT_TRUE(d.Feed(InputUnit::Char(27), 1000).empty());
  // WaitMs counts down from the ESC's arrival: right then it is the full timeout, and 30 ms later
  // it is 30 less. A result of -1 means no timer is needed.
  EXPECT_EQ(d.WaitMs(1000), kEscTimeoutMs);
  EXPECT_EQ(d.WaitMs(1030), kEscTimeoutMs - 30);
  EXPECT_TRUE(d.Flush(1000 + kEscTimeoutMs - 1).empty()) << "too early";
  auto msgs = d.Flush(1000 + kEscTimeoutMs);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(AsKey(msgs[0])->key, "esc");
  EXPECT_EQ(d.WaitMs(2000), -1) << "nothing pending after the flush";
}

TEST(InputDecoder, EscFollowedLateIsEscThenTheKey) {
  InputDecoder d;
  d.Feed(InputUnit::Char(27), 0);
  std::vector<std::string> got;
  // When the next unit comes after the timeout, Feed itself releases the pending esc first, then
  // decodes the new key.
  for (const Msg& m : d.Feed(InputUnit::Char(U'j'), kEscTimeoutMs + 5)) got.push_back(describe(m));
  EXPECT_EQ(got, (Keys{"esc", "j"}));
}

TEST(InputDecoder, EscFollowedWithinTheTimeoutIsAlt) {
  InputDecoder d;
  d.Feed(InputUnit::Char(27), 0);
  std::vector<std::string> got;
  for (const Msg& m : d.Feed(InputUnit::Char(U'j'), kEscTimeoutMs - 1)) got.push_back(describe(m));
  EXPECT_EQ(got, (Keys{"alt+j"}));
}

TEST(InputDecoder, UnfinishedSequenceTimesOutAsTypedKeys) {
  // ESC [ typed by hand (alt+[) followed by nothing must not swallow later keys.
  InputDecoder d;
  // ESC [ is the start of a CSI sequence, so the decoder waits. At the timeout the held pair
  // becomes alt+[ and the state is cleared, so a later A is a plain A rather than the end of an up
  // arrow.
  d.Feed(InputUnit::Char(27), 0);
  d.Feed(InputUnit::Char(U'['), 1);
  std::vector<std::string> got;
  for (const Msg& m : d.Flush(kEscTimeoutMs)) got.push_back(describe(m));
  EXPECT_EQ(got, (Keys{"alt+["}));
  got.clear();
  for (const Msg& m : d.Feed(InputUnit::Char(U'A'), kEscTimeoutMs + 100))
    got.push_back(describe(m));
  EXPECT_EQ(got, (Keys{"A"}));
}

TEST(InputDecoder, DecodesSgrMouse) {
  struct Case {
    const char* name;
    std::u32string in;
    Keys want;
  };
  // An SGR report is ESC [ < button ; column ; row, ending in M for a press and m for a release.
  // Its 1-based coordinates come out 0-based. In the button code, 32 marks motion (35 is motion
  // with no button), 64 and 65 are the wheel, and 4, 8 and 16 add shift, alt and ctrl, so 20 is
  // left with shift and ctrl. Fields are decimal, so columns past 223 work.
  const std::vector<Case> cases = {
      {"left press at 1-based 10,5", U"\x1b[<0;10;5M", {"mouse:left:press:9,4"}},
      {"left release", U"\x1b[<0;10;5m", {"mouse:left:release:9,4"}},
      {"right press", U"\x1b[<2;1;1M", {"mouse:right:press:0,0"}},
      {"middle press", U"\x1b[<1;3;4M", {"mouse:middle:press:2,3"}},
      {"wheel up", U"\x1b[<64;20;7M", {"mouse:wheelup:press:19,6"}},
      {"wheel down", U"\x1b[<65;20;7M", {"mouse:wheeldown:press:19,6"}},
      {"drag with left held", U"\x1b[<32;4;4M", {"mouse:left:motion:3,3"}},
      {"motion without button", U"\x1b[<35;4;4M", {"mouse:none:motion:3,3"}},
      {"shift and ctrl", U"\x1b[<20;2;2M", {"mouse:left:press:1,1+shift+ctrl"}},
      {"alt", U"\x1b[<8;2;2M", {"mouse:left:press:1,1+alt"}},
      {"beyond column 223", U"\x1b[<0;300;2M", {"mouse:left:press:299,1"}},
      {"malformed is dropped",
       U"\x1b[<0;;2M"
       U"k",
       {"k"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeBurst(chars(c.in)), c.want);
  }
}

TEST(InputDecoder, MouseReportAfterNcursesKeyMouse) {
  // ncurses turns terminfo's kmous prefix into KEY_MOUSE: "ESC [ <" for xterm
  // (SGR follows), "ESC [ M" elsewhere (three X10 bytes follow).
  struct Case {
    const char* name;
    std::u32string rest;
    Keys want;
  };
  // X10 sends three bytes, each value plus 32. So ' #"' is button 0 (left) at column 3, row 2,
  // which is 2,1 zero-based. Button 3 is a release that names no button, and a backtick (96, so
  // 64) is wheel up.
  const std::vector<Case> cases = {
      {"SGR press", U"0;3;2M", {"mouse:left:press:2,1"}},
      {"SGR wheel", U"65;10;10M", {"mouse:wheeldown:press:9,9"}},
      {"X10 press", U" #\"", {"mouse:left:press:2,1"}},
      {"X10 release", U"##\"", {"mouse:none:release:2,1"}},
      {"X10 wheel up", U"`!!", {"mouse:wheelup:press:0,0"}},
      {"keys after the report", U"0;1;1mq", {"mouse:left:release:0,0", "q"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<InputUnit> in{InputUnit::Key(KEY_MOUSE)};
    for (const InputUnit& u : chars(c.rest)) in.push_back(u);
    EXPECT_EQ(decodeBurst(in), c.want);
  }
}

TEST(KeyFromCsi, NamesXtermKeysWithModifiers) {
  struct Case {
    const char* params;
    char final;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"", 'A', "up"},
      {"1;2", 'B', "shift+down"},
      {"1;3", 'C', "alt+right"},
      {"1;5", 'D', "ctrl+left"},
      {"1;6", 'H', "ctrl+shift+home"},
      {"1;8", 'F', "alt+ctrl+shift+end"},
      {"2", '~', "insert"},
      {"3;5", '~', "ctrl+delete"},
      {"5", '~', "pgup"},
      {"21", '~', "f10"},
      {"99", '~', ""},
      {"", 'Z', "shift+tab"},
      {"?1", 'c', ""},
      {"", 'M', ""},
      {"", 'I', ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.params) + c.final);
    EXPECT_EQ(KeyFromCsi(c.params, c.final), c.want);
  }
  // SS3 finals name function and keypad keys; an unknown final gives an empty name.
  EXPECT_EQ(KeyFromSs3(U'P'), "f1");
  EXPECT_EQ(KeyFromSs3(U'M'), "enter");
  EXPECT_EQ(KeyFromSs3(U'x'), "");
}

TEST(InputDecoder, BracketedPasteIsOneMessage) {
  InputDecoder d;
  std::vector<Msg> got;
  // Everything between ESC [200~ and ESC [201~ is kept raw, the ESC and carriage return included.
  // The paste is emitted as one message as soon as the end marker arrives, without a Flush.
  for (const InputUnit& u : chars(U"\x1b[200~hello\x1b world\r中\x1b[201~x")) {
    for (Msg& m : d.Feed(u, 0)) got.push_back(std::move(m));
  }
  ASSERT_EQ(got.size(), 2u);
  const KeyMsg* paste = AsKey(got[0]);
  ASSERT_NE(paste, nullptr);
  EXPECT_EQ(paste->key, "paste");
  EXPECT_TRUE(paste->paste);
  EXPECT_EQ(paste->runes, "hello\x1b world\r中");
  EXPECT_EQ(AsKey(got[1])->key, "x");
}

TEST(InputDecoder, PasteWithoutEndIsDeliveredAfterItsTimeout) {
  InputDecoder d;
  for (const InputUnit& u : chars(U"\x1b[200~abc")) d.Feed(u, 0);
  // An unterminated paste is held until kPasteTimeoutMs after it began, then delivered with what
  // arrived. After that, decoding returns to normal keys.
  EXPECT_TRUE(d.Flush(kPasteTimeoutMs - 1).empty());
  auto msgs = d.Flush(kPasteTimeoutMs);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(AsKey(msgs[0])->runes, "abc");
  EXPECT_EQ(AsKey(d.Feed(InputUnit::Char(U'q'), kPasteTimeoutMs + 1)[0])->key, "q");
}

}  // namespace
}  // namespace corvane::term
