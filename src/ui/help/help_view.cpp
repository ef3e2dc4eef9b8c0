// The long help laid out for a terminal width. The text is written in lines of
// at most kTextWidth characters; here a line that ends mid-sentence runs on
// into the next one of its paragraph, and every paragraph is wrapped again to
// the width, a key's description under itself.
#include <algorithm>
#include <string>
#include <vector>

#include "term/width.h"
#include "ui/app/model.h"
#include "ui/styles/fit.h"

namespace corvane::ui {

namespace {

constexpr int kTextWidth = 117;    // the help is never wider than it is written
constexpr int kMinDescCells = 24;  // narrower, a key's description goes under the key

// A paragraph: prose at an indent, or a key row (the key, then its
// description from column descCol on, in cells).
struct Paragraph {
  int indent = 0;
  int descCol = 0;  // 0 for prose
  std::string text;
};

bool endsSentence(const std::string& text) {
  return !text.empty() && std::string_view(".:!?").find(text.back()) != std::string_view::npos;
}

std::vector<Paragraph> paragraphs(const std::string& text) {
  std::vector<Paragraph> out;
  bool runOn = false;  // the last paragraph is prose that may go on in the next line
  for (size_t start = 0; start <= text.size();) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    const std::string line = text.substr(start, nl - start);
    start = nl + 1;
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) {
      out.push_back({});
      runOn = false;
      continue;
    }
    const int indent = static_cast<int>(first);
    const size_t gap = line.find("  ", first);
    const size_t desc = gap == std::string::npos ? gap : line.find_first_not_of(' ', gap);
    if (desc != std::string::npos) {
      out.push_back({indent, term::StringWidth(line.substr(0, desc)), line.substr(first)});
      runOn = false;
      continue;
    }
    if (runOn && out.back().indent == indent) {
      out.back().text += " " + line.substr(first);
    } else {
      out.push_back({indent, 0, line.substr(first)});
    }
    runOn = !endsSentence(out.back().text);
  }
  return out;
}

void append(std::string& out, int indent, const std::vector<std::string>& pieces) {
  for (const std::string& piece : pieces) out += std::string(indent, ' ') + piece + "\n";
}

}  // namespace

std::string helpView(int width) {
  const int w = std::clamp(width - 1, 1, kTextWidth);
  std::string out;
  for (const Paragraph& p : paragraphs(helpText())) {
    if (p.text.empty()) {
      out += "\n";
    } else if (p.descCol == 0) {
      append(out, p.indent, wrap(p.text, w - p.indent));
    } else {
      const size_t keyEnd = p.text.find("  ");
      const std::string key = p.text.substr(0, keyEnd);
      const std::string desc = p.text.substr(p.text.find_first_not_of(' ', keyEnd));
      if (w - p.descCol >= kMinDescCells) {
        std::vector<std::string> pieces = wrap(desc, w - p.descCol);
        out += std::string(p.indent, ' ') + key +
               std::string(p.descCol - p.indent - term::StringWidth(key), ' ') + pieces.front() +
               "\n";
        append(out, p.descCol, {pieces.begin() + 1, pieces.end()});
      } else {
        append(out, p.indent, wrap(key, w - p.indent));
        append(out, p.indent + 4, wrap(desc, w - p.indent - 4));
      }
    }
  }
  // The text ends in a newline: so does the view, once.
  while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\n\n") == 0) out.pop_back();
  return out;
}

}  // namespace corvane::ui
