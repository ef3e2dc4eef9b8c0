/*
 * Turns text containing ANSI escapes into rows of styled cells and maps cell colours to what a
 * terminal can show. ParseCells reads the text segment by segment and passes each SGR escape to
 * ApplySgr, which updates one running style that is copied into every cell after it. A newline
 * starts a new row but does not reset the style. CellRunes picks the code points that make up one
 * cell's cluster, and TerminalColor reduces a cell colour to the terminal's colour count.
 */
#include "term/cells.h"

#include <charconv>

#include "term/segments.h"
#include "term/utf8.h"
#include "term/width.h"

namespace corvane::term {

namespace {

// ";" and ":" split alike, so "38:5:196" reads like "38;5;196". An empty or unreadable field gives
// 0, so "" yields {0} and "1;" yields {1, 0}.
std::vector<int> sgrNumbers(std::string_view params) {
  std::vector<int> out;
  size_t start = 0;
  while (start <= params.size()) {
    size_t end = params.find_first_of(";:", start);
    if (end == std::string_view::npos) end = params.size();
    int n = 0;
    std::from_chars(params.data() + start, params.data() + end, n);
    out.push_back(n);
    start = end + 1;
  }
  return out;
}

// Reads an extended colour (after 38 or 48) starting at n[i]; advances i past it.
CellColor extendedColor(const std::vector<int>& n, size_t& i) {
  CellColor c;
  // "5;n" selects palette index n, masked to 0–255, and "2;r;g;b" gives a direct colour with each
  // part cut to a byte.
  if (i + 1 < n.size() && n[i] == 5) {
    c.kind = CellColor::Kind::kIndex;
    c.index = n[i + 1] & 0xFF;
    i += 2;
  } else if (i + 3 < n.size() && n[i] == 2) {
    c.kind = CellColor::Kind::kRgb;
    c.rgb = {static_cast<uint8_t>(n[i + 1]), static_cast<uint8_t>(n[i + 2]),
             static_cast<uint8_t>(n[i + 3])};
    i += 4;
  } else {
    // An unknown or short form uses up the remaining parameters and leaves the colour at its
    // default: with "38;9;1" the foreground is reset and bold is never applied.
    i = n.size();
  }
  return c;
}

CellColor indexColor(int i) {
  return {CellColor::Kind::kIndex, i, {}};
}

}  // namespace

// Takes the first code point and then only the zero-width ones that follow it, up to max code
// points in all; the next code point that has a width ends the cell.
std::u32string CellRunes(std::string_view cluster, size_t max) {
  constexpr char32_t kJoiner = 0x200D;
  std::u32string out;
  for (char32_t r : ToRunes(cluster)) {
    if (!out.empty() && (RuneWidth(r) != 0 || out.size() == max)) break;
    out += r;
  }
  while (out.size() > 1 && out.back() == kJoiner) out.pop_back();
  return out;
}

void ApplySgr(std::string_view params, CellStyle& s) {
  const std::vector<int> n = sgrNumbers(params);
  for (size_t i = 0; i < n.size();) {
    const int p = n[i++];
    switch (p) {
      case 0:
        // 0 resets every attribute and both colours.
        s = CellStyle{};
        break;
      case 1:
        s.bold = true;
        break;
      case 2:
        s.dim = true;
        break;
      case 3:
        s.italic = true;
        break;
      case 4:
        s.underline = true;
        break;
      case 5:
        s.blink = true;
        break;
      case 7:
        s.reverse = true;
        break;
      case 22:
        // 22 clears both bold and dim, since one code stands for normal intensity.
        s.bold = s.dim = false;
        break;
      case 23:
        s.italic = false;
        break;
      case 24:
        s.underline = false;
        break;
      case 25:
        s.blink = false;
        break;
      case 27:
        s.reverse = false;
        break;
      case 38:
        s.fg = extendedColor(n, i);
        break;
      case 39:
        s.fg = {};
        break;
      case 48:
        s.bg = extendedColor(n, i);
        break;
      case 49:
        s.bg = {};
        break;
      default:
        // 30–37 and 40–47 set colours 0–7, and 90–97 and 100–107 set 8–15, so 91 gives foreground
        // index 9. Any other code is ignored.
        if (p >= 30 && p <= 37) s.fg = indexColor(p - 30);
        if (p >= 40 && p <= 47) s.bg = indexColor(p - 40);
        if (p >= 90 && p <= 97) s.fg = indexColor(p - 90 + 8);
        if (p >= 100 && p <= 107) s.bg = indexColor(p - 100 + 8);
        break;
    }
  }
}

std::vector<std::vector<Cell>> ParseCells(std::string_view view) {
  std::vector<std::vector<Cell>> lines(1);
  CellStyle style;
  SegmentReader reader(view);
  Segment seg;
  while (reader.Next(seg)) {
    if (seg.escape) {
      // Dropping the first two bytes and the last one leaves the parameters, for example "1;31".
      // Escapes that are not SGR are skipped.
      if (IsSgr(seg.text)) ApplySgr(seg.text.substr(2, seg.text.size() - 3), style);
      continue;
    }
    if (seg.text == "\n") {
      lines.emplace_back();
      continue;
    }
    if (seg.width == 0) {
      // A zero-width piece (a control, or a mark with nothing to sit on) is
      // kept only where it can join the cell before it.
      const auto c = static_cast<unsigned char>(seg.text[0]);
      // Controls below 0x20 and DEL are dropped, as is a zero-width piece at the start of a row,
      // which has no cell to join.
      if (c < 0x20 || c == 0x7F || lines.back().empty()) continue;
      lines.back().back().text += seg.text;
      continue;
    }
    lines.back().push_back(Cell{std::string(seg.text), seg.width, style});
  }
  // A final newline would leave an empty last row, so it is removed: "a\n" gives one row, and "\n"
  // also gives one, empty, row.
  if (lines.size() > 1 && lines.back().empty() && !view.empty() && view.back() == '\n') {
    lines.pop_back();
  }
  return lines;
}

int TerminalColor(const CellColor& c, int colors) {
  // -1 stands for the default colour, and a terminal with fewer than 8 colours gets no colour at
  // all.
  if (c.kind == CellColor::Kind::kDefault || colors < 8) return -1;
  // Any count from 8 to 255 is treated as 8.
  const int palette = colors >= 256 ? 256 : 8;  // below 256: the 8 basic colours only
  if (c.kind == CellColor::Kind::kRgb) {
    if (colors >= (1 << 24)) {
      const int packed = (c.rgb.r << 16) | (c.rgb.g << 8) | c.rgb.b;
      // Example: rgb (0,0,5) packs to 5, which would pick a basic colour, so it is sent as 0
      // instead.
      return packed < 8 ? 0 : packed;  // values below 8 select the basic colours
    }
    if (palette == 256) return NearestXterm256(c.rgb);
    return NearestBasic(c.rgb, palette);
  }
  if (c.index < palette) {
    if (colors >= (1 << 24)) {
      const Rgb rgb = XtermColor(c.index);
      // On direct-colour terminals, indexes 8 and above are sent as their xterm RGB value; only
      // 0–7 stay as indexes.
      return c.index < 8 ? c.index : (rgb.r << 16) | (rgb.g << 8) | rgb.b;
    }
    return c.index;
  }
  // An index beyond the palette, such as 196 on an 8-colour terminal, goes through its xterm RGB
  // to the nearest basic colour.
  return NearestBasic(XtermColor(c.index), palette);
}

}  // namespace corvane::term
