#pragma once
// Colours as styles name them ("#rrggbb" or a palette number "0".."255"), and
// their reduction to what the terminal can show. Background detection decides
// between the light and dark halves of an AdaptiveColor.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::term {

/// A colour pair: `light` is used on a light background, `dark` on a dark one.
/// Each is "#rrggbb", a palette number "0".."255", or empty for none.
struct AdaptiveColor {
  std::string light;
  std::string dark;

  bool operator==(const AdaptiveColor&) const = default;
};

/// A 24-bit colour.
struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

/// The SGR parameters selecting `color` ("38;2;r;g;b" or "38;5;n" for the
/// foreground, 48 for the background); empty when the colour text is invalid or empty.
std::string ColorSgr(std::string_view color, bool background);

/// The RGB value of "#rrggbb" (or "#rgb"); none when it is not a hex colour.
std::optional<Rgb> ParseHex(std::string_view color);

/// The xterm-256 palette index nearest to c (by squared distance, cube and grey ramp).
int NearestXterm256(Rgb c);

/// The nearest of the first n palette colours (8 or 16) to c, using the xterm defaults.
int NearestBasic(Rgb c, int n);

/// The RGB value of palette index i (0..255) in the xterm default palette.
Rgb XtermColor(int i);

/// Whether the terminal background is dark: from COLORFGBG ("fg;bg", bg 0-6 or 8
/// dark) when set, otherwise dark. Read once and cached.
bool HasDarkBackground();

/// Background from a COLORFGBG value; true (dark) when it is empty or unreadable.
bool DarkFromColorFgBg(std::string_view value);

}  // namespace corvane::term
