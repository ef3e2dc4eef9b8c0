#pragma once
// Commands the model hands back to the loop: batches and the special commands
// that quit, suspend, and switch mouse reporting. Each is a plain Cmd, so a test
// can run it and look at the message it returns.

#include <utility>
#include <vector>

#include "term/msg.h"

namespace corvane::term {

/// A command that runs all of cmds at once, each on its own worker; empty
/// commands are dropped. Returns an empty Cmd when none is left, and the single
/// command itself when one is left.
Cmd Batch(std::vector<Cmd> cmds);

/// Batch of the commands given as arguments.
template <typename... Cmds>
Cmd Batch(Cmds... cmds) {
  return Batch(std::vector<Cmd>{Cmd(std::move(cmds))...});
}

/// The commands of a message returned by Batch, in order; empty for any other message.
std::vector<Cmd> BatchCmds(const Msg& msg);

/// Ends the event loop (the model does not see the QuitMsg).
Cmd Quit();

/// Suspends the program: the terminal is restored, the process stops until the
/// shell continues it, then the screen is redrawn and the model gets a ResumeMsg.
Cmd Suspend();

/// Switches on mouse reporting with cell motion (presses, releases, wheel, and
/// motion while a button is held).
Cmd EnableMouseCellMotion();

/// Switches mouse reporting off.
Cmd DisableMouse();

}  // namespace corvane::term
