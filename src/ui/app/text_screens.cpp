// The scrolling-text screens: help, key map and the generic text screen, and
// the keys they share.
#include "base/printable.h"
#include "ui/app/model.h"
#include "ui/styles/fit.h"

namespace corvane::ui {

namespace {

// Loads the text and resets both scroll offsets, so each newly opened screen starts at its
// top-left corner instead of where the previous text was left scrolled.
void setContent(term::Viewport& vp, const std::string& text) {
  vp.SetContent(text);
  vp.GotoTop();
  vp.SetXOffset(0);
}

}  // namespace

// Replaces each tab with spaces up to the next multiple of 8 columns, counting a UTF-8 character
// (lead byte plus continuation bytes) as one column. For example, "ab\tc" gets 6 spaces after
// "ab", so c lands at column 8. Text with no tab is returned as it is.
std::string expandTabs(const std::string& text) {
  if (text.find('\t') == std::string::npos) return text;
  std::string out;
  int col = 0;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\t') {
      const int n = 8 - col % 8;
      out.append(n, ' ');
      col += n;
      ++i;
      continue;
    }
    if (c == '\n') {
      out += '\n';
      col = 0;
      ++i;
      continue;
    }
    // One character: a lead byte and its continuation bytes.
    size_t len = 1;
    // Continuation bytes have the form 10xxxxxx, so masking with 0xC0 leaves 0x80. Wide characters
    // still count as one column.
    while (i + len < text.size() && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80) {
      ++len;
    }
    out.append(text, i, len);
    ++col;
    i += len;
  }
  return out;
}

void Model::showText(const std::string& title, const std::string& text,
                     const std::vector<std::string>& help) {
  vpTitle = base::Printable(title);
  vpHelp = help.empty() ? std::vector<std::string>{"esc/q", "back", "↑↓ ←→", "scroll"} : help;
  setContent(vp, expandTabs(base::PrintableLines(text)));
  // The screen to return to is recorded only when coming from another screen. Otherwise a text
  // opened over a text would make esc return to the text screen itself.
  if (scr != screenText) textBack = scr;
  scr = screenText;
}

void Model::openHelp() {
  setContent(vp, helpView(width));
  prevScr = scr;
  scr = screenHelp;
}

void Model::openKeys() {
  setContent(vp, keymapView(width));
  prevScr = scr;
  scr = screenKeys;
}

term::Cmd Model::updateScrolling(const term::Msg& msg) {
  if (const term::KeyMsg* k = term::AsKey(msg)) {
    const std::string& key = k->key;
    const bool back = key == "q" || key == "esc" || key == "enter";
    if (scr == screenText && back) {
      scr = textBack;
      return nullptr;
    }
    if (scr == screenHelp && (back || key == "?" || key == "h")) {
      scr = prevScr;
      return nullptr;
    }
    if (scr == screenKeys && (back || key == "h")) {
      scr = prevScr;
      return nullptr;
    }
    if (scr == screenKeys && key == "?") {
      // The key map offers the full help; leaving it returns where the key map would.
      setContent(vp, helpView(width));
      scr = screenHelp;
      return nullptr;
    }
  }
  // Keys that leave no screen, and every other message, scroll the viewport.
  return vp.Update(msg);
}

}  // namespace corvane::ui
