/*
 * Builds text styles as values and renders text with them. Setters copy the style, and those
 * touching attributes or colours call refresh, which precomputes text and padding SGR for both
 * backgrounds so Render only indexes them. Render wraps each line in its SGR through wrapSgr. With
 * a width, padding or border, it also wraps long lines, fills them to one block width, adds
 * padding rows and the border, then cuts to MaxWidth.
 */
#include "term/style.h"

#include <algorithm>
#include <vector>

#include "term/segments.h"
#include "term/width.h"

namespace corvane::term {

namespace {

constexpr std::string_view kReset = "\x1b[0m";

// Always returns at least one line: "a\n" gives "a" and "", and an empty text gives one empty
// line.
std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      return lines;
    }
    lines.emplace_back(text.substr(start, nl - start));
    start = nl + 1;
  }
}

// Text wrapped in sgr, with every reset inside it followed by sgr again so an
// inner styled piece does not end the outer style.
std::string wrapSgr(std::string_view text, const std::string& sgr) {
  // An empty sgr or text comes back unchanged, so a plain style adds no escapes and an empty line
  // gets no empty SGR pair.
  if (sgr.empty() || text.empty()) return std::string(text);
  // Only escape sequences matter here, and each begins at an ESC byte.
  std::string out = sgr;
  size_t i = 0;
  for (size_t esc; (esc = text.find('\x1b', i)) != std::string_view::npos;) {
    const std::string_view seq = text.substr(esc, EscapeLength(text.substr(esc)));
    out += text.substr(i, esc - i);
    out += seq;
    // For sgr ESC[1m and text "a", ESC[0m, "b", the result is ESC[1m a ESC[0m ESC[1m b ESC[0m,
    // keeping "b" bold.
    if (IsSgrReset(seq)) out += sgr;
    i = esc + seq.size();
  }
  out += text.substr(i);
  out += kReset;
  return out;
}

std::string pick(const AdaptiveColor& c, bool dark) {
  return dark ? c.dark : c.light;
}

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

// refresh must follow every attribute or colour change; otherwise Render keeps using the old
// cached SGR.
Style Style::Bold(bool on) const {
  Style s = *this;
  s.bold_ = on;
  s.refresh();
  return s;
}

Style Style::Underline(bool on) const {
  Style s = *this;
  s.underline_ = on;
  s.refresh();
  return s;
}

Style Style::Reverse(bool on) const {
  Style s = *this;
  s.reverse_ = on;
  s.refresh();
  return s;
}

Style Style::Foreground(AdaptiveColor c) const {
  Style s = *this;
  s.fg_ = std::move(c);
  s.refresh();
  return s;
}

Style Style::Foreground(std::string_view c) const {
  return Foreground(AdaptiveColor{std::string(c), std::string(c)});
}

Style Style::Background(AdaptiveColor c) const {
  Style s = *this;
  s.bg_ = std::move(c);
  s.refresh();
  return s;
}

Style Style::Background(std::string_view c) const {
  return Background(AdaptiveColor{std::string(c), std::string(c)});
}

Style Style::Padding(int vertical, int horizontal) const {
  return Padding(vertical, horizontal, vertical, horizontal);
}

// Negative sizes become 0. No refresh is needed, since padding does not change any SGR.
Style Style::Padding(int top, int right, int bottom, int left) const {
  Style s = *this;
  s.padTop_ = std::max(0, top);
  s.padRight_ = std::max(0, right);
  s.padBottom_ = std::max(0, bottom);
  s.padLeft_ = std::max(0, left);
  return s;
}

Style Style::Width(int cells) const {
  Style s = *this;
  s.width_ = std::max(0, cells);
  return s;
}

Style Style::MaxWidth(int cells) const {
  Style s = *this;
  s.maxWidth_ = std::max(0, cells);
  return s;
}

Style Style::Border(bool on) const {
  Style s = *this;
  s.border_ = on;
  return s;
}

Style Style::BorderForeground(AdaptiveColor c) const {
  Style s = *this;
  s.borderFg_ = std::move(c);
  return s;
}

std::string Style::Render(std::string_view text) const {
  return Render(text, HasDarkBackground());
}

void Style::refresh() {
  // Joins the parameters with ';', so {"1","4"} gives ESC[1;4m. No parameters gives an empty
  // string, which wrapSgr then leaves out.
  auto sgrOf = [](const std::vector<std::string>& ps) {
    if (ps.empty()) return std::string();
    std::string s = "\x1b[";
    for (size_t i = 0; i < ps.size(); ++i) s += (i ? ";" : "") + ps[i];
    return s + "m";
  };
  // Both backgrounds are computed here so that Render(text, dark) only indexes textSgr_ and
  // spaceSgr_.
  for (const bool dark : {false, true}) {
    std::vector<std::string> params;
    if (bold_) params.emplace_back("1");
    if (underline_) params.emplace_back("4");
    if (reverse_) params.emplace_back("7");
    std::string fg = ColorSgr(pick(fg_, dark), false);
    if (!fg.empty()) params.push_back(fg);
    std::string bg = ColorSgr(pick(bg_, dark), true);
    if (!bg.empty()) params.push_back(bg);
    textSgr_[dark] = sgrOf(params);
    // Padding and fill carry only the background (and reverse), never underline.
    std::vector<std::string> spaceParams;
    if (reverse_) spaceParams.emplace_back("7");
    if (!bg.empty()) spaceParams.push_back(bg);
    spaceSgr_[dark] = sgrOf(spaceParams);
  }
}

std::string Style::Render(std::string_view text, bool dark) const {
  const std::string& textSgr = textSgr_[dark];
  const std::string& spaceSgr = spaceSgr_[dark];

  // Without a size, padding or border, each line is only wrapped in the text's
  // SGR: the common case of a word or a value styled in a line of text.
  if (width_ <= 0 && maxWidth_ <= 0 && !border_ && padTop_ == 0 && padRight_ == 0 &&
      padBottom_ == 0 && padLeft_ == 0) {
    std::string result;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string_view::npos; start = nl + 1) {
      result += wrapSgr(text.substr(start, nl - start), textSgr);
      result += '\n';
    }
    result += wrapSgr(text.substr(start), textSgr);
    return result;
  }

  std::vector<std::string> lines;
  // With width 10, padLeft 2 and padRight 1, inner is 7. A value of 0 or below wraps nothing.
  const int inner = width_ > 0 ? width_ - padLeft_ - padRight_ : 0;
  for (std::string& line : splitLines(text)) {
    if (inner > 0 && StringWidth(line) > inner) {
      for (std::string& piece : Wrap(line, inner)) lines.push_back(std::move(piece));
    } else {
      lines.push_back(std::move(line));
    }
  }
  // A fixed width gives every line inner cells. A border or vertical padding instead takes the
  // widest line, so the right edges and padding rows line up.
  int block = -1;  // common content width, or -1 when lines keep their own
  if (width_ > 0) {
    block = std::max(0, inner);
  } else if (border_ || padTop_ > 0 || padBottom_ > 0) {
    block = 0;
    for (const std::string& line : lines) block = std::max(block, StringWidth(line));
  }

  std::vector<std::string> out;
  const std::string left = wrapSgr(repeat(" ", padLeft_), spaceSgr);
  const std::string right = wrapSgr(repeat(" ", padRight_), spaceSgr);
  for (const std::string& line : lines) {
    const int fill = block < 0 ? 0 : std::max(0, block - StringWidth(line));
    out.push_back(left + wrapSgr(line, textSgr) + wrapSgr(repeat(" ", fill), spaceSgr) + right);
  }
  if (block >= 0) {
    const std::string blank = wrapSgr(repeat(" ", padLeft_ + block + padRight_), spaceSgr);
    out.insert(out.begin(), padTop_, blank);
    out.insert(out.end(), padBottom_, blank);
  }
  if (border_) {
    // w excludes the two corner cells, so the top row (╭, w dashes, ╮) is as wide as each │line│
    // row.
    const int w = padLeft_ + block + padRight_;
    const std::string bfg = ColorSgr(pick(borderFg_, dark), false);
    // Only the border's foreground is used. With no border colour, the border is drawn without
    // escapes.
    const std::string borderSgr = bfg.empty() ? std::string() : "\x1b[" + bfg + "m";
    for (std::string& line : out) {
      line = wrapSgr("│", borderSgr) + line + wrapSgr("│", borderSgr);
    }
    out.insert(out.begin(), wrapSgr("╭" + repeat("─", w) + "╮", borderSgr));
    out.push_back(wrapSgr("╰" + repeat("─", w) + "╯", borderSgr));
  }

  std::string result;
  for (size_t i = 0; i < out.size(); ++i) {
    if (i > 0) result += '\n';
    result += out[i];
  }
  // The cut comes last, so the border and padding count toward MaxWidth.
  return maxWidth_ > 0 ? CutLines(result, maxWidth_) : result;
}

}  // namespace corvane::term
