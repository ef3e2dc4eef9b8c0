#include "ui/details/detail_writer.h"

#include "base/printable.h"
#include "term/width.h"
#include "ui/styles/fit.h"
#include "ui/styles/palette.h"
#include "ui/tree/layout.h"

namespace corvane::ui {
namespace {

constexpr int kLabelWidth = 22;

// "…" and the longest end of text that fits in n - 1 cells: a path keeps its
// file name, wide characters counting two cells.
std::string keepEnd(std::string_view text, int n) {
  const std::vector<term::Grapheme> chars = term::Graphemes(text);
  size_t start = chars.size();
  int used = 0;
  while (start > 0 && used + chars[start - 1].width <= n - 1) used += chars[--start].width;
  std::string out = "…";
  for (size_t i = start; i < chars.size(); ++i) out += chars[i].text;
  return out;
}

}  // namespace

void DetailWriter::section(const std::string& title) {
  if (!out_.empty()) out_ += "\n";
  out_ += palette().headingStyle.Render(title) + "\n";
}

std::string DetailWriter::label(const std::string& text) const {
  // Fitted by cells, so that a name of wide characters keeps the values aligned.
  return " " + palette().labelStyle.Render(fitWidth(base::Printable(text), kLabelWidth)) + " ";
}

void DetailWriter::row(const std::string& label, const std::string& value) {
  styledRow(label, base::Printable(value));
}

void DetailWriter::rows(const std::string& label, const std::vector<std::string>& values) {
  styledRows(label, base::PrintableAll(values));
}

void DetailWriter::styledRow(const std::string& label, const std::string& value) {
  const std::string shown = value.empty() ? palette().dimStyle.Render("(none)") : value;
  out_ += this->label(label) + this->value(shown) + "\n";
}

void DetailWriter::styledRows(const std::string& label, const std::vector<std::string>& values) {
  if (values.empty()) {
    styledRow(label, "");
    return;
  }
  styledRow(label, values.front());
  for (size_t i = 1; i < values.size(); ++i) {
    out_ += " " + std::string(kLabelWidth, ' ') + " " + value(values[i]) + "\n";
  }
}

void DetailWriter::warn(const std::string& label, const std::string& value) {
  out_ += this->label(label) +
          palette().warnStyle.Render(this->value("⚠ " + base::Printable(value))) + "\n";
}

std::string DetailWriter::value(const std::string& text) const {
  const int room = width_ - 25;
  if (room < 8 || term::StringWidth(text) <= room) return text;
  if (text.find('\x1b') != std::string::npos) return clamp(room, text);
  // Cut by cells: the value ends the line and must end inside the terminal.
  if (text.front() == '/' || text.front() == '~') return keepEnd(text, room);
  return fitCells(text, room);
}

std::string errText(const Error* err) {
  return err != nullptr ? err->Message() : "unknown reason";
}

}  // namespace corvane::ui
