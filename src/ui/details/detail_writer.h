#pragma once
// The builder of the details pane's text: titled sections of rows whose labels
// take 22 characters and whose values are fitted to the terminal width.

#include <string>
#include <vector>

#include "base/error.h"

namespace corvane::ui {

class DetailWriter {
 public:
  /// A writer for a terminal of width cells.
  explicit DetailWriter(int width) : width_(width) {}

  /// A heading, after an empty line unless it is the first thing written.
  void section(const std::string& title);
  /// One labelled row; an empty value shows "(none)". Label and value are
  /// plain text, shown through Printable (they may come from the store).
  void row(const std::string& label, const std::string& value);
  /// The first value on a labelled row, each further value on a line of its
  /// own under it; no values is one row reading "(none)". Plain text, as row.
  void rows(const std::string& label, const std::vector<std::string>& values);
  /// row for a value that is already styled: the caller made its store texts Printable.
  void styledRow(const std::string& label, const std::string& value);
  /// rows for values that are already styled, as styledRow.
  void styledRows(const std::string& label, const std::vector<std::string>& values);
  /// A row whose value is "⚠ " and the value (plain text), in the warning style.
  void warn(const std::string& label, const std::string& value);
  /// The value fitted to the room right of the labels (width - 25 cells): a
  /// styled value cut line by line, a path keeping its end, any other text
  /// keeping its start; unchanged when it fits or the room is below 8.
  std::string value(const std::string& text) const;
  /// The text written so far.
  const std::string& String() const { return out_; }

 private:
  std::string label(const std::string& text) const;

  int width_;
  std::string out_;
};

/// The error's text, or "unknown reason" without one.
std::string errText(const Error* err);

}  // namespace corvane::ui
