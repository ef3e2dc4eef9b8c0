// Escape sequences the terminal sends that ncurses hands through: cursor and
// function keys without a terminfo entry, and mouse reports.
#include <array>
#include <charconv>
#include <utility>

#include "term/input.h"

namespace corvane::term {

namespace {

std::vector<int> numbers(std::string_view params) {
  std::vector<int> out;
  size_t start = 0;
  while (start <= params.size()) {
    const size_t semi = std::min(params.find(';', start), params.size());
    int n = 0;
    std::from_chars(params.data() + start, params.data() + semi, n);
    out.push_back(n);
    start = semi + 1;
  }
  return out;
}

// "CSI n ~" keys of xterm and the VT220.
constexpr std::array<std::pair<int, std::string_view>, 22> kTildeKeys{{
    {1, "home"}, {2, "insert"}, {3, "delete"}, {4, "end"},  {5, "pgup"}, {6, "pgdown"},
    {7, "home"}, {8, "end"},    {11, "f1"},    {12, "f2"},  {13, "f3"},  {14, "f4"},
    {15, "f5"},  {17, "f6"},    {18, "f7"},    {19, "f8"},  {20, "f9"},  {21, "f10"},
    {23, "f11"}, {24, "f12"},   {25, "f13"},   {26, "f14"},
}};

// Final bytes of cursor keys, shared by CSI and SS3, and SS3's keypad keys.
constexpr std::array<std::pair<char32_t, std::string_view>, 11> kFinalKeys{{
    {U'A', "up"},
    {U'B', "down"},
    {U'C', "right"},
    {U'D', "left"},
    {U'H', "home"},
    {U'F', "end"},
    {U'M', "enter"},
    {U'P', "f1"},
    {U'Q', "f2"},
    {U'R', "f3"},
    {U'S', "f4"},
}};

// Button, modifiers and motion from the button number shared by SGR and X10.
MouseMsg mouseFromButton(int b) {
  MouseMsg m;
  m.shift = (b & 4) != 0;
  m.alt = (b & 8) != 0;
  m.ctrl = (b & 16) != 0;
  if (b & 128) {
    m.button = MouseButton::kNone;  // buttons 8 to 11: nothing we name
  } else if (b & 64) {
    constexpr MouseButton kWheel[4] = {MouseButton::kWheelUp, MouseButton::kWheelDown,
                                       MouseButton::kWheelLeft, MouseButton::kWheelRight};
    m.button = kWheel[b & 3];
  } else {
    constexpr MouseButton kButtons[4] = {MouseButton::kLeft, MouseButton::kMiddle,
                                         MouseButton::kRight, MouseButton::kNone};
    m.button = kButtons[b & 3];
  }
  m.action = (b & 32) != 0 ? MouseAction::kMotion : MouseAction::kPress;
  return m;
}

}  // namespace

std::string KeyFromCsi(std::string_view params, char final) {
  for (char c : params) {
    if (c != ';' && (c < '0' || c > '9')) return {};  // private sequences ("?", "<", ">")
  }
  if (final == 'Z') return "shift+tab";
  const std::vector<int> n = numbers(params);
  const std::string prefix = n.size() > 1 ? ModifierPrefix(n[1]) : std::string();
  if (final == '~') {
    for (const auto& [code, name] : kTildeKeys) {
      if (code == n[0]) return prefix + std::string(name);
    }
    return {};
  }
  if (final == 'M') return {};  // "CSI M" is a mouse report prefix, not enter
  for (const auto& [f, name] : kFinalKeys) {
    if (static_cast<char32_t>(final) == f) return prefix + std::string(name);
  }
  return {};
}

std::string KeyFromSs3(char32_t final) {
  for (const auto& [f, name] : kFinalKeys) {
    if (final == f) return std::string(name);
  }
  return {};
}

bool ParseX10Mouse(char32_t b, char32_t x, char32_t y, MouseMsg& out) {
  if (b < 32 || x < 33 || y < 33 || b > 255 + 32) return false;
  MouseMsg m = mouseFromButton(static_cast<int>(b - 32));
  // X10 reports every release as button 3, without saying which.
  if (m.button == MouseButton::kNone && m.action == MouseAction::kPress) {
    m.action = MouseAction::kRelease;
  }
  m.x = static_cast<int>(x) - 33;
  m.y = static_cast<int>(y) - 33;
  out = m;
  return true;
}

bool ParseSgrMouse(const std::string& params, char final, MouseMsg& out) {
  if (params.size() < 2 || params[0] != '<' || (final != 'M' && final != 'm')) return false;
  const std::string_view body = std::string_view(params).substr(1);
  for (char c : body) {
    if (c != ';' && (c < '0' || c > '9')) return false;
  }
  const std::vector<int> n = numbers(body);
  if (n.size() != 3 || n[1] < 1 || n[2] < 1) return false;
  MouseMsg m = mouseFromButton(n[0]);
  if (m.action == MouseAction::kPress && final == 'm') m.action = MouseAction::kRelease;
  m.x = n[1] - 1;
  m.y = n[2] - 1;
  out = m;
  return true;
}

}  // namespace corvane::term
