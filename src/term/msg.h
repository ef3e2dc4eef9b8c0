#pragma once
// Messages of the event loop: what the terminal reports (keys, mouse, size,
// resume), what the loop itself acts on (quit, suspend, mouse mode, batches),
// and the application's own messages, which derive from AppMsg.

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace corvane::term {

/// One key press. `key` names it the way key bindings are written:
///   "enter", "esc", "tab", "shift+tab", "backspace", "delete", "insert",
///   "up", "down", "left", "right", "home", "end", "pgup", "pgdown", "f1".."f20",
///   "ctrl+a".."ctrl+z" (except ctrl+i = "tab", ctrl+m = "enter"), "ctrl+@",
///   "ctrl+\\", "ctrl+]", "ctrl+^", "ctrl+_", " " for space, a typed character as
///   itself in UTF-8 ("q", "é", "中"), modified keys as "shift+up", "ctrl+left",
///   "alt+" + any of these ("alt+b", "alt+backspace"), and "paste" for a
///   bracketed paste.
/// `runes` is the text the key typed: the character itself for printable keys
/// (space included), the pasted text for "paste", empty for every other key and
/// for alt combinations; text inputs insert `runes` and treat the rest as commands.
struct KeyMsg {
  std::string key;
  std::string runes;
  bool alt = false;
  bool paste = false;

  bool operator==(const KeyMsg&) const = default;
};

enum class MouseButton {
  kNone,
  kLeft,
  kMiddle,
  kRight,
  kWheelUp,
  kWheelDown,
  kWheelLeft,
  kWheelRight
};
enum class MouseAction { kPress, kRelease, kMotion };

/// A mouse event at a cell; x and y count from 0 at the top-left corner.
/// Wheel events arrive as presses of the wheel buttons.
struct MouseMsg {
  int x = 0;
  int y = 0;
  MouseButton button = MouseButton::kNone;
  MouseAction action = MouseAction::kPress;
  bool shift = false;
  bool alt = false;
  bool ctrl = false;

  bool operator==(const MouseMsg&) const = default;
};

/// The terminal's size in cells; sent once at start and after every resize.
struct WindowSizeMsg {
  int width = 0;
  int height = 0;

  bool operator==(const WindowSizeMsg&) const = default;
};

/// Sent after the program was suspended and the shell continued it.
struct ResumeMsg {
  bool operator==(const ResumeMsg&) const = default;
};

/// Returned by the Quit command; the loop ends instead of handing it to the model.
struct QuitMsg {
  bool operator==(const QuitMsg&) const = default;
};

/// Returned by the Suspend command; the loop suspends the program.
struct SuspendMsg {
  bool operator==(const SuspendMsg&) const = default;
};

/// Returned by the mouse commands; the loop switches mouse reporting (cell motion).
struct MouseModeMsg {
  bool enabled = false;

  bool operator==(const MouseModeMsg&) const = default;
};

/// Base of the application's own messages (results of background work).
/// Derive from it and recover the type with `AppAs<T>(msg)`.
struct AppMsg {
  virtual ~AppMsg() = default;
};

struct BatchMsg;

/// Every message the loop carries. Build an application message with
/// `Msg{std::make_shared<MyMsg>(...)}`.
using Msg = std::variant<KeyMsg, MouseMsg, WindowSizeMsg, ResumeMsg, QuitMsg, SuspendMsg,
                         MouseModeMsg, std::shared_ptr<AppMsg>, std::shared_ptr<BatchMsg>>;

/// A command: run on a worker thread, it returns the one message it produces.
/// An empty Cmd means no command.
using Cmd = std::function<Msg()>;

/// Returned by Batch: the loop runs each command on a worker of its own.
struct BatchMsg {
  std::vector<Cmd> cmds;
};

/// The key message, or null when msg is not a key.
inline const KeyMsg* AsKey(const Msg& msg) {
  return std::get_if<KeyMsg>(&msg);
}

/// The mouse message, or null when msg is not a mouse event.
inline const MouseMsg* AsMouse(const Msg& msg) {
  return std::get_if<MouseMsg>(&msg);
}

/// The application message of type T, or null when msg holds another type.
template <typename T>
T* AppAs(const Msg& msg) {
  const auto* app = std::get_if<std::shared_ptr<AppMsg>>(&msg);
  return app == nullptr ? nullptr : dynamic_cast<T*>(app->get());
}

/// Whether msg is a key message with exactly this name.
inline bool IsKey(const Msg& msg, const std::string& name) {
  const KeyMsg* k = AsKey(msg);
  return k != nullptr && k->key == name;
}

}  // namespace corvane::term
