// Names of single characters and ncurses key codes.
#include <curses.h>

#include <array>
#include <string_view>
#include <utility>

#include "term/input.h"
#include "term/utf8.h"

namespace corvane::term {

namespace {

// Searched in order by KeyFromUnit, so the first entry for a code wins; the keypad codes A1, C1
// and A3 share the names of home, end and pgup, and KEY_C3 is checked after the loop.
constexpr std::array<std::pair<int, std::string_view>, 26> kKeyCodes{{
    {KEY_UP, "up"},
    {KEY_DOWN, "down"},
    {KEY_LEFT, "left"},
    {KEY_RIGHT, "right"},
    {KEY_HOME, "home"},
    {KEY_END, "end"},
    {KEY_PPAGE, "pgup"},
    {KEY_NPAGE, "pgdown"},
    {KEY_IC, "insert"},
    {KEY_DC, "delete"},
    {KEY_BACKSPACE, "backspace"},
    {KEY_ENTER, "enter"},
    {KEY_BTAB, "shift+tab"},
    {KEY_SR, "shift+up"},
    {KEY_SF, "shift+down"},
    {KEY_SLEFT, "shift+left"},
    {KEY_SRIGHT, "shift+right"},
    {KEY_SHOME, "shift+home"},
    {KEY_SEND, "shift+end"},
    {KEY_SDC, "shift+delete"},
    {KEY_SIC, "shift+insert"},
    {KEY_SPREVIOUS, "shift+pgup"},
    {KEY_SNEXT, "shift+pgdown"},
    {KEY_A1, "home"},
    {KEY_C1, "end"},
    {KEY_A3, "pgup"},
}};

// Terminfo names of modified keys (kUP5 = ctrl+up) and their base key.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kExtendedKeys{{
    {"kUP", "up"},
    {"kDN", "down"},
    {"kLFT", "left"},
    {"kRIT", "right"},
    {"kHOM", "home"},
    {"kEND", "end"},
    {"kPRV", "pgup"},
    {"kNXT", "pgdown"},
    {"kDC", "delete"},
    {"kIC", "insert"},
}};

// Named keys type nothing, so runes stay empty.
KeyMsg named(std::string key) {
  return KeyMsg{std::move(key), {}, false, false};
}

}  // namespace

std::string ModifierPrefix(int xtermModifier) {
  // The parameter minus 1 holds the modifier bits: 1 is shift, 2 is alt, 4 is ctrl. Example: 6
  // gives bits 5, so the prefix is "ctrl+shift+"; 1 gives 0 and an empty prefix.
  const int bits = xtermModifier - 1;
  if (bits <= 0 || bits > 7) return {};
  std::string p;
  // The order is always alt, ctrl, shift, whatever order the bits are in.
  if (bits & 2) p += "alt+";
  if (bits & 4) p += "ctrl+";
  if (bits & 1) p += "shift+";
  return p;
}

KeyMsg KeyFromUnit(const InputUnit& unit) {
  if (unit.keyCode != 0) {
    const int code = unit.keyCode;
    for (const auto& [c, name] : kKeyCodes) {
      if (c == code) return named(std::string(name));
    }
    if (code == KEY_C3) return named("pgdown");
    if (code >= KEY_F(1) && code <= KEY_F(63)) {
      std::string name = "f";
      // The number is counted from KEY_F0, so KEY_F(13) is "f13".
      name += std::to_string(code - KEY_F0);
      return named(std::move(name));
    }
    // Modified keys beyond KEY_MAX come with their terminfo name, e.g. "kUP5".
    const std::string_view name = unit.keyName;
    for (const auto& [cap, base] : kExtendedKeys) {
      // The name must be exactly one character longer than the capability: "kUP5" gives modifier
      // 5, so "ctrl+up". A non-digit last character gives an out-of-range modifier, and therefore
      // no key.
      if (name.size() == cap.size() + 1 && name.starts_with(cap)) {
        const std::string prefix = ModifierPrefix(name.back() - '0');
        if (!prefix.empty()) return named(prefix + std::string(base));
      }
    }
    // Unknown codes give an empty key, which the decoder drops.
    return {};
  }
  const char32_t c = unit.ch;
  switch (c) {
    case 0:
      return named("ctrl+@");
    case 9:
      return named("tab");
    case 13:
      return named("enter");
    case 27:
      return named("esc");
    case 28:
      return named("ctrl+\\");
    case 29:
      return named("ctrl+]");
    case 30:
      return named("ctrl+^");
    case 31:
      return named("ctrl+_");
    case 127:
      return named("backspace");
    default:
      break;
  }
  // The remaining control codes map to letters: 1 is "ctrl+a", 8 is "ctrl+h", 26 is "ctrl+z".
  if (c < 27) return named(std::string("ctrl+") + static_cast<char>('a' + c - 1));
  // C1 control characters name no key.
  if (c >= 0x80 && c < 0xA0) return {};
  const std::string text = FromRune(c);
  // Printable characters use their UTF-8 text as both key and runes.
  return KeyMsg{text, text, false, false};
}

}  // namespace corvane::term
