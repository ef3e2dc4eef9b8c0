#pragma once
// Decoding of terminal input into key and mouse messages. The decoder is a pure
// state machine over what ncurses hands out (characters and key codes) and the
// time each arrived, so the lone-ESC timeout and escape sequences are testable.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "term/msg.h"

namespace corvane::term {

/// One unit of input as read by get_wch: a character, or an ncurses key code.
/// keyName is the terminfo name (keyname()) of codes beyond KEY_MAX such as
/// "kUP5"; the terminal fills it in, tests may leave it empty.
struct InputUnit {
  char32_t ch = 0;
  int keyCode = 0;
  std::string keyName;

  static InputUnit Char(char32_t c) { return {c, 0, {}}; }
  static InputUnit Key(int code, std::string name = {}) { return {0, code, std::move(name)}; }
};

/// How long a lone ESC waits for a following character before it counts as
/// "esc"; ESC followed by a character within it is an alt combination.
inline constexpr int64_t kEscTimeoutMs = 50;

/// A bracketed paste whose end marker does not arrive within this long after
/// the last input is delivered as it stands, so input never stays swallowed.
inline constexpr int64_t kPasteTimeoutMs = 1000;

class InputDecoder {
 public:
  /// Feeds one unit that arrived at atMs (any monotonic clock in milliseconds);
  /// returns the messages it completes, in order. A pending ESC older than the
  /// timeout is flushed first.
  std::vector<Msg> Feed(const InputUnit& unit, int64_t atMs);

  /// Called when no input arrived by nowMs: returns a pending lone ESC as "esc"
  /// (or an unfinished sequence as its keys) once the timeout has passed.
  std::vector<Msg> Flush(int64_t nowMs);

  /// Milliseconds from nowMs until Flush has something to do; -1 when nothing
  /// is pending (wait for input without a limit).
  int64_t WaitMs(int64_t nowMs) const;

 private:
  std::vector<Msg> decodeUnit(const InputUnit& unit);
  std::vector<Msg> feedSequence(const InputUnit& unit);
  std::vector<Msg> finishSequence(char final);
  std::vector<Msg> abandonSequence();
  std::vector<Msg> feedPaste(const InputUnit& unit);

  enum class State { kGround, kEsc, kCsi, kSs3, kPaste, kMouse, kX10 };
  State state_ = State::kGround;
  int64_t escAt_ = 0;
  std::string seq_;     // bytes of the escape sequence after ESC
  std::string paste_;   // text of a bracketed paste so far
  std::u32string x10_;  // bytes of an X10 mouse report so far
};

/// The mouse message of a legacy X10 report: the three bytes after "ESC [ M"
/// (button + 32, column + 33, row + 33); false when a byte is out of range.
bool ParseX10Mouse(char32_t b, char32_t x, char32_t y, MouseMsg& out);

/// The key message for one character or key code outside escape sequences:
/// "ctrl+a" for 1, "enter" for 13, "q" for 'q', "up" for KEY_UP; empty key when
/// the unit means nothing as a key (KEY_MOUSE, KEY_RESIZE). Inside the decoder
/// KEY_MOUSE starts a mouse report: terminfo's kmous is "ESC [ <" (SGR) for
/// xterm and "ESC [ M" (X10) for others, and ncurses swallows that prefix.
KeyMsg KeyFromUnit(const InputUnit& unit);

/// The key-name prefix of an xterm modifier parameter (2 = "shift+", 3 = "alt+",
/// 5 = "ctrl+", combinations as "alt+ctrl+shift+"); empty for 1 or out of range.
std::string ModifierPrefix(int xtermModifier);

/// The key named by a CSI sequence ncurses left untranslated (no terminfo entry):
/// xterm's cursor keys, "~" keys and shift+tab, with an optional modifier
/// parameter ("1;5" + 'C' = "ctrl+right"); empty for sequences that name no key.
std::string KeyFromCsi(std::string_view params, char final);

/// The key named by an SS3 sequence ("ESC O" + final), or empty.
std::string KeyFromSs3(char32_t final);

/// The mouse message of an SGR report "<b;x;y" with final 'M' (press) or 'm'
/// (release); false when the parameters are malformed.
bool ParseSgrMouse(const std::string& params, char final, MouseMsg& out);

}  // namespace corvane::term
