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

std::string paragraph(const term::Style& style, std::string_view text, int n) {
  std::string out;
  for (const std::string& line : wrap(text, n)) {
    out += (out.empty() ? "" : "\n") + style.Render(line);
  }
  return out;
}

std::vector<std::string> messageLines(std::string_view err, std::string_view status, int n,
                                      int maxLines) {
  if (err.empty() && status.empty()) return {};
  const term::Style& style = err.empty() ? palette().okStyle : palette().errStyle;
  std::vector<std::string> lines;
  for (const std::string& piece : wrap(err.empty() ? status : err, n - 2, maxLines)) {
    lines.push_back(style.Render(" " + piece));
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

namespace {

// A pair that leaves the screen (back, cancel, quit, OK) or opens the help:
// at a narrow width the other pairs go first, so the way out stays in view.
bool leavesOrHelps(std::string_view key, std::string_view desc) {
  if (desc == "quit" || desc == "OK") return true;
  for (size_t at = 0; at <= key.size();) {
    size_t end = key.find_first_of("/ ", at);
    if (end == std::string_view::npos) end = key.size();
    const std::string_view word = key.substr(at, end - at);
    if (word == "esc" || word == "?") return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

std::string helpLineFit(const std::vector<std::string>& pairs, int n) {
  const size_t count = pairs.size() / 2;
  std::vector<int> widths(count);
  std::vector<bool> leaves(count);
  for (size_t i = 0; i < count; ++i) {
    widths[i] = term::StringWidth(pairs[2 * i]) + 1 + term::StringWidth(pairs[2 * i + 1]);
    leaves[i] = leavesOrHelps(pairs[2 * i], pairs[2 * i + 1]);
  }
  // Cells of the pairs shown so far, with the " · " between them.
  int cells = 0;
  std::vector<bool> shown(count);
  // The pairs of the kind, in order, while they fit: one that does not is
  // left out with all of its kind after it, never cut.
  const auto showWhileFit = [&](bool wayOut) {
    for (size_t i = 0; i < count; ++i) {
      if (leaves[i] != wayOut) continue;
      const int more = (cells > 0 ? 3 : 0) + widths[i];
      if (cells + more > n) return false;
      cells += more;
      shown[i] = true;
    }
    return true;
  };
  // The ways out first (where not all fit, the leading ones that do), then
  // the others.
  if (showWhileFit(true)) showWhileFit(false);
  std::vector<std::string> kept;
  for (size_t i = 0; i < count; ++i) {
    if (!shown[i]) continue;
    kept.push_back(pairs[2 * i]);
    kept.push_back(pairs[2 * i + 1]);
  }
  return helpLine(kept);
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
