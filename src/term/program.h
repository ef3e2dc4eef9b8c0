#pragma once
// The event loop in the model / update / view style. Run owns the terminal
// while it runs: alternate screen, raw keys without flow control, optional mouse,
// and restores it on every way out (return, signal, crash).

#include <string>

#include "base/error.h"
#include "term/msg.h"

namespace corvane::term {

/// What the loop drives. Only the loop thread calls these; commands run on workers
/// and must not touch the model.
class Model {
 public:
  virtual ~Model() = default;
  /// Called once before the first message; its command runs at once.
  virtual Cmd Init() = 0;
  /// Handles one message; the returned command (if any) runs on a worker.
  virtual Cmd Update(const Msg& msg) = 0;
  /// The screen as lines with SGR escape sequences; drawn after each change.
  virtual std::string View() = 0;
};

struct ProgramOptions {
  /// Draw on the alternate screen (the usual full-screen mode).
  bool altScreen = true;
  /// Start with mouse reporting (cell motion) on.
  bool mouse = false;
  /// Called when a crash signal ends the program, after the terminal is
  /// restored: cleanups no destructor would get to (SIGTERM, SIGINT, SIGHUP and
  /// SIGQUIT end the loop instead, and Run's caller cleans up). Must be
  /// async-signal-safe; may be null.
  void (*onFatalSignal)() = nullptr;
};

/// Runs model until a Quit command or a SIGTERM, SIGINT, SIGHUP or SIGQUIT: sends a
/// WindowSizeMsg first, then every key, mouse, resize and command message to
/// Update, and draws View after each change. Returns that signal's number, or
/// 0 after a Quit; fails when the terminal cannot be set up. The terminal is
/// restored before it returns. A command still running at the end is abandoned.
Expected<int> Run(Model& model, const ProgramOptions& options = {});

}  // namespace corvane::term
