/*
 * A filterable list that picks one item. refilter keeps, in vis, the indices of items whose label
 * contains the trimmed filter text when case is ignored. cursor and offset index vis, not items.
 * Update and Mouse move the cursor and then call restore, which clamps it and scrolls offset to
 * keep it in view; both return pickStay, pickChosen or pickCancelled. View draws the title bar,
 * the wrapped description, the filter line, a window of listHeight rows and the help line; Mouse
 * hit-tests clicks against the same layout. newPicker filters first and then puts the cursor on
 * the item whose value equals current.
 */
#include "ui/picker/picker.h"

#include <algorithm>
#include <cctype>

#include "base/printable.h"
#include "ui/styles/fit.h"
#include "ui/styles/palette.h"

namespace corvane::ui {

namespace {

std::string lower(std::string s) {
  // The cast to unsigned char keeps bytes above 127 out of tolower's undefined negative range.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trimSpaces(const std::string& s) {
  // Only spaces and tabs are trimmed from the filter text.
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

}  // namespace

std::vector<std::string> Picker::descLines() const {
  // Each description line is drawn behind one leading space, and no more than kDescLines lines are
  // kept.
  return wrap(base::Printable(desc), width - 2, kDescLines);
}

int Picker::listHeight() const {
  // With height 20 and 2 description lines, the list gets 14 rows; it never gets fewer than 3,
  // even when the height is smaller.
  return std::max(height - 4 - static_cast<int>(descLines().size()), 3);
}

void Picker::setSize(int w, int h) {
  width = w;
  height = h;
  // restore runs after a resize, so the cursor stays within the new list height.
  restore();
}

void Picker::refilter() {
  // An empty filter keeps every item, and vis keeps the order of items. A filter of " Ac " matches
  // the label "ACCOUNT".
  const std::string q = lower(trimSpaces(filter.Value()));
  vis.clear();
  for (size_t i = 0; i < items.size(); ++i) {
    if (q.empty() || lower(items[i].label).find(q) != std::string::npos) {
      vis.push_back(static_cast<int>(i));
    }
  }
}

void Picker::restore() {
  const int n = static_cast<int>(vis.size());
  // The cursor is clamped to 0 through n-1, and it is 0 when nothing matches.
  cursor = std::clamp(cursor, 0, std::max(n - 1, 0));
  const int h = listHeight();
  // Scrolls just enough to show the cursor: with 5 rows, offset 0 and cursor 7, offset becomes 3.
  if (offset > cursor) offset = cursor;
  if (cursor >= offset + h) offset = cursor - h + 1;
  if (offset < 0) offset = 0;
}

int Picker::Update(const term::Msg& msg) {
  const term::KeyMsg* k = term::AsKey(msg);
  if (k == nullptr) return pickStay;
  const std::string& key = k->key;
  const int last = static_cast<int>(vis.size()) - 1;
  // enter does nothing while no item matches.
  if (key == "enter") return vis.empty() ? pickStay : pickChosen;
  if (key == "esc") {
    // A first esc clears a non-empty filter; only esc on an empty filter cancels.
    if (filter.Empty()) return pickCancelled;
    filter.Set("");
    refilter();
    return pickStay;
  }
  if (key == "up" || key == "ctrl+p") {
    // These moves may leave the valid range (last is -1 when vis is empty); restore below clamps
    // them.
    --cursor;
  } else if (key == "down" || key == "ctrl+n") {
    ++cursor;
  } else if (key == "home") {
    cursor = 0;
  } else if (key == "end") {
    cursor = last;
  } else if (key == "pgup") {
    cursor -= listHeight();
  } else if (key == "pgdown") {
    cursor += listHeight();
  } else if (filter.Update(*k)) {
    refilter();
  }
  restore();
  return pickStay;
}

int Picker::Mouse(const term::MouseMsg& mouse) {
  if (mouse.action == term::MouseAction::kPress && mouse.button == term::MouseButton::kWheelUp) {
    // The wheel moves the cursor three rows at a time.
    cursor -= 3;
  } else if (mouse.action == term::MouseAction::kPress &&
             mouse.button == term::MouseButton::kWheelDown) {
    cursor += 3;
  } else if (mouse.action == term::MouseAction::kPress &&
             mouse.button == term::MouseButton::kLeft) {
    // The title bar, the description and the filter line come first.
    const int top = 2 + static_cast<int>(descLines().size());
    // Turns the click row into an index in vis: with 1 description line, top is 3, so a click at y
    // 5 with offset 10 gives 12.
    const int pos = offset + mouse.y - top;
    if (mouse.y < top || pos >= static_cast<int>(vis.size()) || pos >= offset + listHeight()) {
      return pickStay;
    }
    // A click on the cursor row chooses it; a click on any other row only moves the cursor there.
    if (pos == cursor) return pickChosen;
    cursor = pos;
    return pickStay;
  }
  restore();
  return pickStay;
}

std::string Picker::Value() const {
  // Returns an empty string when nothing matches.
  if (vis.empty() || cursor < 0 || cursor >= static_cast<int>(vis.size())) return "";
  return items[vis[cursor]].value;
}

std::string Picker::View() const {
  const Palette& p = palette();
  std::string out = titleBar(width, base::Printable(title)) + "\n";
  // The description often says why entries are missing: it is read whole.
  for (const std::string& line : descLines()) out += " " + p.dimStyle.Render(line) + "\n";
  out += " " + p.labelStyle.Render("Filter: ") + filter.View();
  // The match count shows only while the filter hides some items.
  if (vis.size() < items.size()) {
    out += p.dimStyle.Render("   " + std::to_string(vis.size()) + " of " +
                             std::to_string(items.size()));
  }
  out += "\n";
  const int h = listHeight();
  int drawn = 0;
  if (vis.empty()) {
    out += p.dimStyle.Render("   (no match)") + "\n";
    // The "(no match)" line takes one list row, so the padding below still puts the help line in
    // the same place.
    drawn = 1;
  }
  for (int i = offset; i < static_cast<int>(vis.size()) && drawn < h; ++i, ++drawn) {
    const std::string label = base::Printable(items[vis[i]].label);
    if (i == cursor) {
      // The selected row is padded to the full width, so its highlight spans the screen.
      out += p.selectedStyle.Width(std::max(width, 1)).Render(fitCells(" > " + label, width));
    } else {
      out += fit2("   " + label, width);
    }
    out += "\n";
  }
  // Empty lines pad the list to h rows, so the help line does not move as matches change.
  for (; drawn < h; ++drawn) out += "\n";
  // The default help keys are used when no help was given.
  out += helpLineFit(help.empty() ? std::vector<std::string>{"type", "filter", "↑/↓", "move",
                                                             "enter", "choose", "esc", "cancel"}
                                  : help,
                     width);
  return clamp(width, out);
}

Picker newPicker(const std::string& title, const std::string& desc, std::vector<PickItem> items,
                 const std::string& current, int width, int height) {
  Picker pk;
  pk.title = title;
  pk.desc = desc;
  pk.items = std::move(items);
  pk.width = width;
  pk.height = height;
  pk.filter.Focus();
  pk.refilter();
  for (size_t i = 0; i < pk.vis.size(); ++i) {
    // The last item with an equal value wins; with no match the cursor stays 0.
    if (pk.items[pk.vis[i]].value == current) pk.cursor = static_cast<int>(i);
  }
  pk.restore();
  return pk;
}

std::string fit2(const std::string& text, int n) {
  // Text that contains an escape character is returned as it is, without being cut to n.
  if (text.find('\x1b') != std::string::npos) return text;
  return fit(text, n);
}

}  // namespace corvane::ui
