#pragma once
// The terminal while the loop owns it, through ncurses: raw keys without flow
// control, keypad decoding, alternate screen, SGR mouse and bracketed paste,
// suspend and resize. Internal to the terminal layer; loop thread only.

#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "term/input.h"
#include "term/msg.h"

namespace corvane::term {

class Terminal {
 public:
  /// Sets up the terminal on standard input and output; fails when they are not
  /// a terminal or ncurses cannot start. wakeFd receives forwarded signals.
  static Expected<std::unique_ptr<Terminal>> Open(bool altScreen, bool mouse, int wakeFd);
  /// Restores the terminal (also when Open's caller returns early).
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  /// Every input unit ncurses has ready, without waiting. `resized` is set when
  /// ncurses reported a resize among them.
  std::vector<InputUnit> ReadAvailable(bool& resized);
  /// Takes the size from the terminal device and tells ncurses.
  WindowSizeMsg Resize();
  WindowSizeMsg Size() const;

  void SetMouse(bool on);
  /// Restores the terminal, stops the process, and takes the terminal back
  /// (full redraw) once continued.
  void Suspend();
  /// Reapplies the program's terminal modes and redraws everything (after SIGCONT).
  void Refresh();
  /// Draws the view (lines with SGR sequences) and updates the screen.
  void Draw(const std::string& view);

 private:
  Terminal() = default;
  void writeModes(bool on);
  void close();

  bool open_ = false;
  bool mouse_ = false;
  bool color_ = false;
  int colors_ = 0;
  void* screen_ = nullptr;  // SCREEN*, kept opaque so curses.h stays out of headers
};

}  // namespace corvane::term
