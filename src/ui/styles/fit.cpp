#include "ui/styles/fit.h"

#include <algorithm>

#include "term/width.h"
#include "ui/styles/palette.h"

namespace corvane::ui {

namespace {

std::string joined(const std::vector<term::Grapheme>& chars, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to; ++i) out += chars[i].text;
  return out;
}

}  // namespace

std::string fit(std::string_view text, int n) {
  if (n <= 0) return "";
  const std::vector<term::Grapheme> chars = term::Graphemes(text);
  const int count = static_cast<int>(chars.size());
  if (count <= n) return std::string(text) + std::string(n - count, ' ');
  if (n == 1) return "…";
  return joined(chars, 0, n - 1) + "…";
}

std::string fitLeft(std::string_view text, int n) {
  if (n <= 0) return "";
  const std::vector<term::Grapheme> chars = term::Graphemes(text);
  const int count = static_cast<int>(chars.size());
  if (count <= n) return std::string(text);
  if (n == 1) return "…";
  return "…" + joined(chars, count - (n - 1), count);
}

std::string fitCells(std::string_view text, int n) {
  if (n <= 0) return "";
  return term::Truncate(text, n, "…");
}

std::vector<std::string> wrap(std::string_view text, int n, int maxLines) {
  n = std::max(n, 1);
  std::vector<std::string> lines;
  for (size_t start = 0;;) {
    const size_t nl = text.find('\n', start);
    for (std::string& piece : term::Wrap(text.substr(start, nl - start), n)) {
      lines.push_back(std::move(piece));
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  if (maxLines > 0 && static_cast<int>(lines.size()) > maxLines) {
    lines.resize(maxLines);
    // The text goes on: the last line shown ends in "…", cut if it was full.
    lines.back() = fitCells(lines.back() + "…", n);
  }
  return lines;
}

std::string clamp(int n, std::string_view text) {
  return term::CutLines(text, n < 0 ? 0 : n);
}

std::string titleBar(int n, std::string_view title) {
  if (n < 4) return "";
  return palette().titleStyle.Width(n).Render(fitCells(title, n - 2));
}

std::string helpLineFit(const std::vector<std::string>& pairs, int n) {
  int used = 0;
  size_t shown = 0;
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    used += (i > 0 ? 3 : 0) + term::StringWidth(pairs[i]) + 1 + term::StringWidth(pairs[i + 1]);
    if (used > n) break;
    shown = i + 2;
  }
  return helpLine({pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(shown)});
}

std::string helpLine(const std::vector<std::string>& pairs) {
  const Palette& p = palette();
  std::string out;
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    if (i > 0) out += p.helpStyle.Render(" · ");
    out += p.helpKeyStyle.Render(pairs[i]) + " " + p.helpStyle.Render(pairs[i + 1]);
  }
  return out;
}

}  // namespace corvane::ui
