#pragma once
// The filterable list picker behind every menu and chooser. It only reports
// what happened (stay, chosen, cancelled); the Model decides what follows.

#include <string>
#include <vector>

#include "term/msg.h"
#include "ui/editline/editline.h"

namespace corvane::ui {

/// One entry: the label is shown and searched, the value handed on when it is
/// chosen. Values of entries that stand for an action begin with a NUL character.
struct PickItem {
  std::string label;
  std::string value;
};

/// Outcomes of Picker::Update and Picker::Mouse.
enum PickOutcome : int { pickStay = 0, pickChosen = 1, pickCancelled = 2 };

class Picker {
 public:
  static constexpr int kDescLines = 4;

  std::string title;
  std::string desc;
  std::vector<std::string> help;  // keys and what they do, in pairs; empty: the default
  std::vector<PickItem> items;
  EditLine filter;
  int cursor = 0;  // position in vis
  int offset = 0;  // position in vis of the first row shown
  int width = 0;
  int height = 0;
  std::vector<int> vis;  // positions in items that match the filter

  /// The description wrapped to the width: at most kDescLines lines.
  std::vector<std::string> descLines() const;
  /// Rows of entries shown: height - 4 - the description's lines, at least 3.
  int listHeight() const;
  /// Stores the terminal size and keeps cursor and offset in range.
  void setSize(int width, int height);
  /// Recomputes vis: items whose lowered label contains the trimmed, lowered filter.
  void refilter();
  /// Handles a key; anything else gives pickStay.
  int Update(const term::Msg& msg);
  /// Handles a mouse event in screen coordinates: pickStay or pickChosen.
  int Mouse(const term::MouseMsg& mouse);
  /// The value of the entry under the cursor; empty when none is visible.
  std::string Value() const;
  /// The whole picker screen, height - 1 lines, cut to the width.
  std::string View() const;
  /// Pulls the cursor into the visible entries and scrolls just enough to show it.
  void restore();
};

/// A picker over items with the cursor on the last entry whose value is current.
Picker newPicker(const std::string& title, const std::string& desc, std::vector<PickItem> items,
                 const std::string& current, int width, int height);

/// A plain text fitted to exactly n characters; a text holding an escape
/// character (already styled) is returned unchanged.
std::string fit2(const std::string& text, int n);

}  // namespace corvane::ui
