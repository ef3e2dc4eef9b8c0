/*
 * Builds the commands declared in cmd.h: each special command is a closure that returns its fixed
 * message, and Batch packs the non-empty commands into one shared BatchMsg, which BatchCmds
 * unpacks again.
 */
#include "term/cmd.h"

#include <memory>

namespace corvane::term {

Cmd Batch(std::vector<Cmd> cmds) {
  // Empty commands are dropped first, so the size checks below count only commands that can be
  // called.
  std::erase_if(cmds, [](const Cmd& c) { return !c; });
  if (cmds.empty()) return nullptr;
  if (cmds.size() == 1) return std::move(cmds.front());
  // The closure holds the BatchMsg through a shared_ptr, so every call of the returned Cmd yields
  // the same batch.
  auto batch = std::make_shared<BatchMsg>(BatchMsg{std::move(cmds)});
  return [batch]() -> Msg { return batch; };
}

std::vector<Cmd> BatchCmds(const Msg& msg) {
  const auto* batch = std::get_if<std::shared_ptr<BatchMsg>>(&msg);
  if (batch == nullptr || *batch == nullptr) return {};
  // Returns a copy, so the message keeps its commands.
  return (*batch)->cmds;
}

Cmd Quit() {
  return []() -> Msg { return QuitMsg{}; };
}

Cmd Suspend() {
  return []() -> Msg { return SuspendMsg{}; };
}

Cmd EnableMouseCellMotion() {
  return []() -> Msg { return MouseModeMsg{true}; };
}

Cmd DisableMouse() {
  return []() -> Msg { return MouseModeMsg{false}; };
}

}  // namespace corvane::term
