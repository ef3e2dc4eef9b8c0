#include "ui/details/detail_writer.h"

#include "term/width.h"
#include "ui/styles/fit.h"
#include "ui/styles/palette.h"

namespace corvane::ui {
namespace {

constexpr int kLabelWidth = 22;

}  // namespace

void DetailWriter::section(const std::string& title) {
  if (!out_.empty()) out_ += "\n";
  out_ += palette().headingStyle.Render(title) + "\n";
}

std::string DetailWriter::label(const std::string& text) const {
  return " " + palette().labelStyle.Render(fit(text, kLabelWidth)) + " ";
}

void DetailWriter::row(const std::string& label, const std::string& value) {
  const std::string shown = value.empty() ? palette().dimStyle.Render("(none)") : value;
  out_ += this->label(label) + this->value(shown) + "\n";
}

void DetailWriter::rows(const std::string& label, const std::vector<std::string>& values) {
  if (values.empty()) {
    row(label, "");
    return;
  }
  row(label, values.front());
  for (size_t i = 1; i < values.size(); ++i) {
    out_ += " " + std::string(kLabelWidth, ' ') + " " + value(values[i]) + "\n";
  }
}

void DetailWriter::warn(const std::string& label, const std::string& value) {
  out_ += this->label(label) + palette().warnStyle.Render(this->value("⚠ " + value)) + "\n";
}

std::string DetailWriter::value(const std::string& text) const {
  const int room = width_ - 25;
  if (room < 8 || term::StringWidth(text) <= room) return text;
  if (text.find('\x1b') != std::string::npos) return clamp(room, text);
  if (text.front() == '/' || text.front() == '~') return fitLeft(text, room);
  return fit(text, room);
}

std::string errText(const Error* err) {
  return err != nullptr ? err->Message() : "unknown reason";
}

}  // namespace corvane::ui
