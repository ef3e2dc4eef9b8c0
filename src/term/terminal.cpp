/*
 * Owns the terminal through ncurses for the loop thread. Open installs the signal handlers before
 * newterm, builds the restore sequence once terminfo is loaded, sets raw non-blocking input and
 * colour, and then switches on bracketed paste and, if asked, the mouse. ReadAvailable drains
 * whatever ncurses has ready. Resize reads the device size. Suspend and Refresh give the terminal
 * up and take it back through writeModes and the ncurses program mode. close is guarded by open_,
 * so the destructor and any earlier close restore the terminal only once.
 */
#include "term/terminal.h"

#include <curses.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "term/signals.h"

namespace corvane::term {

namespace {

// These are on/off pairs. writeModes sends the on strings when the terminal is taken and the off
// strings when it is released, and the off strings also go into the restore sequence.
constexpr std::string_view kMouseOn = "\x1b[?1002h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1002l\x1b[?1006l";
constexpr std::string_view kPasteOn = "\x1b[?2004h";
constexpr std::string_view kPasteOff = "\x1b[?2004l";

void writeAll(std::string_view s) {
  // Flushing first puts anything buffered on stdout ahead of these raw bytes. The loop resends
  // after partial writes and stops silently on an error or a zero-byte write.
  fflush(stdout);
  while (!s.empty()) {
    const ssize_t n = write(STDOUT_FILENO, s.data(), s.size());
    if (n <= 0) return;
    s.remove_prefix(static_cast<size_t>(n));
  }
}

std::string capability(const char* name) {
  // tigetstr gives null for an absent capability and (char*)-1 for a name that is not a string
  // capability. Both come back empty, so they add nothing to the restore string.
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

}  // namespace

Expected<std::unique_ptr<Terminal>> Terminal::Open(bool altScreen, bool mouse, int wakeFd) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    return std::unexpected(
        Error("the terminal interface needs a terminal on standard input and output"));
  }
  // Views are UTF-8 and ncurses encodes by LC_CTYPE: take the user's locale
  // unless the program chose one, and UTF-8 when that one is not.
  if (std::string_view(std::setlocale(LC_CTYPE, nullptr)) == "C") std::setlocale(LC_CTYPE, "");
  // If the user's locale still has no UTF-8 codeset, C.UTF-8 is forced so that ncurses encodes
  // views correctly.
  if (std::string_view(nl_langinfo(CODESET)) != "UTF-8") std::setlocale(LC_CTYPE, "C.UTF-8");

  std::unique_ptr<Terminal> t(new Terminal());
  // Our handlers go in first so ncurses leaves these signals alone; the restore
  // string is completed once terminfo is loaded.
  InstallSignalHandlers(wakeFd, std::string(kMouseOff) + std::string(kPasteOff));
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    // t is not open yet, so its destructor will not remove the handlers; they must come out here.
    RemoveSignalHandlers();
    const char* term = std::getenv("TERM");
    return std::unexpected(
        Error("cannot set up the terminal (TERM=" + std::string(term ? term : "") + ")"));
  }
  t->screen_ = screen;
  t->open_ = true;
  if (!altScreen) {
    // Leave the alternate screen ncurses entered, and keep it from going back.
    putp(exit_ca_mode ? exit_ca_mode : "");
    // Clearing both capabilities keeps endwin and later refreshes from switching the alternate
    // screen again.
    exit_ca_mode = nullptr;
    enter_ca_mode = nullptr;
  }
  // The restore string holds the mode-offs, an attribute reset, a visible cursor and leaving the
  // alternate screen; any capability the terminal lacks adds nothing.
  std::string restore = std::string(kMouseOff) + std::string(kPasteOff) + capability("sgr0") +
                        capability("cnorm") + capability("rmcup");
  SetRestoreSequence(restore);

  raw();  // ctrl+c, ctrl+z, ctrl+s and ctrl+q arrive as keys; no flow control
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  // With nodelay, get_wch returns ERR at once when no input is waiting, which is how ReadAvailable
  // knows to stop.
  nodelay(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  set_escdelay(25);
  curs_set(0);
  const char* noColor = std::getenv("NO_COLOR");
  // A NO_COLOR set to the empty string counts as unset, so colour stays on in that case.
  if (has_colors() && (noColor == nullptr || *noColor == '\0')) {
    start_color();
    use_default_colors();
    t->color_ = true;
    t->colors_ = COLORS;
  }
  t->mouse_ = mouse;
  t->writeModes(true);
  return t;
}

Terminal::~Terminal() {
  close();
}

void Terminal::close() {
  // A second call returns here, so Suspend-free shutdown paths and the destructor can both call
  // close.
  if (!open_) return;
  open_ = false;
  // The modes go off before endwin so that endwin's reset does not leave mouse or paste reporting
  // active.
  writeModes(false);
  endwin();
  RemoveSignalHandlers();
  delscreen(static_cast<SCREEN*>(screen_));
  screen_ = nullptr;
}

void Terminal::writeModes(bool on) {
  std::string s;
  if (on) {
    s += kPasteOn;
    if (mouse_) s += kMouseOn;
  } else {
    s += kMouseOff;
    s += kPasteOff;
  }
  writeAll(s);
}

std::vector<InputUnit> Terminal::ReadAvailable(bool& resized) {
  std::vector<InputUnit> units;
  wint_t ch = 0;
  while (true) {
    const int r = get_wch(&ch);
    // ERR means nothing is left to read. resized is only ever set to true here, never cleared, so
    // the caller must reset it.
    if (r == ERR) break;
    if (r == KEY_CODE_YES) {
      const int code = static_cast<int>(ch);
      if (code == KEY_RESIZE) {
        resized = true;
        continue;
      }
      std::string name;
      // Codes above KEY_MAX carry their ncurses key name; every other key code gets an empty name.
      if (code > KEY_MAX) {
        const char* n = keyname(code);
        if (n != nullptr) name = n;
      }
      units.push_back(InputUnit::Key(code, std::move(name)));
    } else {
      units.push_back(InputUnit::Char(static_cast<char32_t>(ch)));
    }
  }
  return units;
}

WindowSizeMsg Terminal::Resize() {
  struct winsize ws {};
  // The size is applied only if the ioctl succeeds with both dimensions positive; otherwise the
  // current ncurses size is returned unchanged. clearok forces a full repaint at the new size.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    resize_term(ws.ws_row, ws.ws_col);
    clearok(curscr, TRUE);
  }
  return Size();
}

WindowSizeMsg Terminal::Size() const {
  return {COLS, LINES};
}

void Terminal::SetMouse(bool on) {
  mouse_ = on;
  // This sends only the mouse pair; bracketed paste stays as it is.
  writeAll(on ? kMouseOn : kMouseOff);
}

void Terminal::Suspend() {
  writeModes(false);
  endwin();
  StopSelf();
  // Refresh runs once the stopped process is continued, retaking the terminal.
  Refresh();
}

void Terminal::Refresh() {
  // This brings back the tty modes (raw, noecho) that ncurses saved and that endwin undid.
  reset_prog_mode();
  writeModes(true);
  clearok(curscr, TRUE);
  refresh();
}

}  // namespace corvane::term
