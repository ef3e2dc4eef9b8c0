/*
 * Turns style colour text into SGR parameters and maps RGB values onto the xterm palette. ParseHex
 * and the private parseIndex accept the two text forms, and ColorSgr tries them in that order.
 * XtermColor computes a palette entry from a 16-entry table, a 6×6×6 cube and a 24-step grey ramp,
 * and the two Nearest functions search those entries by squared distance. HasDarkBackground reads
 * COLORFGBG once through DarkFromColorFgBg.
 */
#include "term/color.h"

#include <charconv>
#include <cstdlib>

namespace corvane::term {

namespace {

// RGB of palette indices 0 to 15, read by XtermColor and NearestBasic.
constexpr Rgb kBasic[16] = {
    {0x00, 0x00, 0x00}, {0xcd, 0x00, 0x00}, {0x00, 0xcd, 0x00}, {0xcd, 0xcd, 0x00},
    {0x00, 0x00, 0xee}, {0xcd, 0x00, 0xcd}, {0x00, 0xcd, 0xcd}, {0xe5, 0xe5, 0xe5},
    {0x7f, 0x7f, 0x7f}, {0xff, 0x00, 0x00}, {0x00, 0xff, 0x00}, {0xff, 0xff, 0x00},
    {0x5c, 0x5c, 0xff}, {0xff, 0x00, 0xff}, {0x00, 0xff, 0xff}, {0xff, 0xff, 0xff},
};
// Channel levels of the colour cube, indexed by one base-6 digit of (index - 16).
constexpr int kCubeLevels[6] = {0x00, 0x5f, 0x87, 0xaf, 0xd7, 0xff};

// Squared distance; the largest, 3 × 255², still fits an int.
int distance(Rgb a, Rgb b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<int> parseIndex(std::string_view s) {
  int n = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  // Rejects empty text, trailing characters and values outside 0..255: "12x", "-1" and "256" all
  // give none.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || n < 0 || n > 255) {
    return std::nullopt;
  }
  return n;
}

}  // namespace

std::optional<Rgb> ParseHex(std::string_view color) {
  if (color.empty() || color[0] != '#') return std::nullopt;
  color.remove_prefix(1);
  int v[6];
  if (color.size() == 6) {
    for (int i = 0; i < 6; ++i) v[i] = hexDigit(color[i]);
  } else if (color.size() == 3) {
    // "#abc" repeats each digit: 'a' sets v[0] = v[1] = 10, so red becomes 10 × 16 + 10 = 170.
    for (int i = 0; i < 3; ++i) v[2 * i] = v[2 * i + 1] = hexDigit(color[i]);
  } else {
    return std::nullopt;
  }
  // One invalid digit anywhere rejects the whole colour.
  for (int d : v) {
    if (d < 0) return std::nullopt;
  }
  return Rgb{static_cast<uint8_t>(v[0] * 16 + v[1]), static_cast<uint8_t>(v[2] * 16 + v[3]),
             static_cast<uint8_t>(v[4] * 16 + v[5])};
}

std::string ColorSgr(std::string_view color, bool background) {
  const std::string lead = background ? "48" : "38";
  if (auto rgb = ParseHex(color)) {
    return lead + ";2;" + std::to_string(rgb->r) + ";" + std::to_string(rgb->g) + ";" +
           std::to_string(rgb->b);
  }
  // Hex is tried first, so text starting with '#' is never read as a palette number.
  if (auto index = parseIndex(color)) return lead + ";5;" + std::to_string(*index);
  return {};
}

Rgb XtermColor(int i) {
  // Out-of-range indices give the default black Rgb.
  if (i < 0 || i > 255) return {};
  if (i < 16) return kBasic[i];
  if (i >= 232) {
    // Grey ramp in steps of 10: index 232 gives 8, 255 gives 238.
    const auto v = static_cast<uint8_t>(8 + 10 * (i - 232));
    return {v, v, v};
  }
  // Example: 196 gives c = 180, so the levels are kCubeLevels[5], kCubeLevels[0] and
  // kCubeLevels[0].
  const int c = i - 16;
  return {static_cast<uint8_t>(kCubeLevels[c / 36]), static_cast<uint8_t>(kCubeLevels[(c / 6) % 6]),
          static_cast<uint8_t>(kCubeLevels[c % 6])};
}

int NearestXterm256(Rgb c) {
  // Only the cube and the grey ramp: the first 16 colours follow the user's theme.
  int best = 16;
  int bestDistance = distance(c, XtermColor(16));
  for (int i = 17; i < 256; ++i) {
    const int d = distance(c, XtermColor(i));
    // The strict comparison keeps the lowest index when distances tie.
    if (d < bestDistance) best = i, bestDistance = d;
  }
  return best;
}

int NearestBasic(Rgb c, int n) {
  // Clamped to the 16 table entries.
  if (n > 16) n = 16;
  int best = 0;
  int bestDistance = distance(c, kBasic[0]);
  for (int i = 1; i < n; ++i) {
    const int d = distance(c, kBasic[i]);
    if (d < bestDistance) best = i, bestDistance = d;
  }
  return best;
}

bool DarkFromColorFgBg(std::string_view value) {
  // The background is the last field: "15;0" gives 0 (dark), "0;15" gives 15 (light).
  const size_t semi = value.rfind(';');
  if (semi == std::string_view::npos) return true;
  const auto bg = parseIndex(value.substr(semi + 1));
  if (!bg) return true;
  return *bg < 7 || *bg == 8;
}

bool HasDarkBackground() {
  // The function-local static is initialised once, on the first call; later changes to the
  // environment are not seen.
  static const bool dark = [] {
    const char* v = std::getenv("COLORFGBG");
    return v == nullptr ? true : DarkFromColorFgBg(v);
  }();
  return dark;
}

}  // namespace corvane::term
