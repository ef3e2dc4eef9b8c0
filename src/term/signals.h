#pragma once
// Signal handling while the terminal is ours. Resize, stop, continue and the
// requests to end (SIGTERM, SIGINT, SIGHUP, SIGQUIT) are forwarded to the loop as a
// byte on its wake pipe; crash signals restore the terminal at once
// (async-signal-safe) and then take their usual course. Internal to the
// terminal layer.

#include <string>

namespace corvane::term {

/// Bytes the handlers write to the wake pipe (the signal numbers themselves).
bool IsSignalByte(unsigned char b);

/// Installs the handlers: forwarded signals go to wakeFd; restore is written to
/// standard output and the saved terminal modes reapplied before a fatal signal
/// proceeds. Call before ncurses starts, so it leaves these signals to us.
void InstallSignalHandlers(int wakeFd, const std::string& restore);

/// Gives the calling thread a signal stack of its own unless it has one, so
/// that the fatal handlers still run after a stack overflow. Installing the
/// handlers does this for the installing thread; workers call it when they start.
void EnsureSignalStack();

/// SIGTERM, SIGINT, SIGHUP or SIGQUIT: a request to end, which the loop honours by quitting.
bool IsEndSignal(int sig);

/// Sets the one function the fatal handlers call once the terminal is
/// restored, before the signal takes its course: cleanups that must happen on
/// every way out. It must be async-signal-safe; null sets none.
void SetFatalCleanup(void (*cleanup)());

/// Replaces what the fatal handlers write to standard output.
void SetRestoreSequence(const std::string& restore);

/// Puts the previous handlers back and forgets the wake pipe.
void RemoveSignalHandlers();

/// Stops the process group with SIGTSTP as the shell's ctrl+z would; returns
/// once the process is continued. The terminal must already be restored.
void StopSelf();

}  // namespace corvane::term
