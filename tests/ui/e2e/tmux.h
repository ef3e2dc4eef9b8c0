#pragma once
// A tmux server of a test's own for running the real corvane binary: a
// socket in a temporary directory, a 256-colour terminal, a plain shell with
// a known prompt, and pane captures polled with a bounded wait. The server is
// killed when the object goes, whatever happened.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "nsc/runner.h"

namespace corvane::e2e {

namespace fs = std::filesystem;

inline constexpr const char* kPrompt = "e2e-ready> ";

// A tmux server of our own on a socket in a temporary directory.
class Tmux {
 public:
  Tmux() {
    std::string pattern = (fs::temp_directory_path() / "corvane-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    dir_ = pattern;
    nsc::Dirs tmux;
    tmux.Binary = "tmux";
    exec_ = nsc::Exec(tmux);
  }
  ~Tmux() {
    exec_.Run({"-S", socket(), "kill-server"});
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  const fs::path& Dir() const { return dir_; }

  // Starts the server with a 256-colour terminal and a plain shell whose
  // prompt we know; TERM inside is left to tmux.
  bool Start() {
    const nsc::Result r = exec_.Run({"-S",
                                     socket(),
                                     "-f",
                                     "/dev/null",
                                     "start-server",
                                     ";",
                                     "set",
                                     "-g",
                                     "default-terminal",
                                     "tmux-256color",
                                     ";",
                                     "set-environment",
                                     "-g",
                                     "-u",
                                     "NO_COLOR",
                                     ";",
                                     "new-session",
                                     "-d",
                                     "-s",
                                     "e2e",
                                     "-x",
                                     "100",
                                     "-y",
                                     "30",
                                     "env",
                                     std::string("PS1=") + kPrompt,
                                     "/bin/sh"});
    EXPECT_TRUE(r.OK()) << r.Output();
    return r.OK() &&
           WaitFor([](const std::string& s) { return s.find("e2e-ready>") != std::string::npos; });
  }

  // Types a line into the shell and presses enter.
  void Line(const std::string& text) {
    exec_.Run({"-S", socket(), "send-keys", "-t", "e2e", "-l", text});
    exec_.Run({"-S", socket(), "send-keys", "-t", "e2e", "Enter"});
  }

  void Keys(const std::string& key) { exec_.Run({"-S", socket(), "send-keys", "-t", "e2e", key}); }

  // A tmux format expanded for the pane, such as "#{alternate_on}".
  std::string Display(const std::string& format) const {
    std::string out =
        exec_.Run({"-S", socket(), "display-message", "-p", "-t", "e2e", format}).Stdout;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  std::string Capture() const {
    return exec_.Run({"-S", socket(), "capture-pane", "-p", "-t", "e2e"}).Stdout;
  }

  // Polls the pane until pred holds, for at most ten seconds.
  bool WaitFor(const std::function<bool(const std::string&)>& pred) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      last_ = Capture();
      if (pred(last_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  bool WaitForText(const std::string& text) { return WaitForAll({text}); }

  // Polls until every text shows at once and none of the absent ones does. A
  // capture can land while a frame is still arriving, so what belongs to one
  // frame is waited for together rather than checked after the first part.
  bool WaitForAll(const std::vector<std::string>& texts,
                  const std::vector<std::string>& absent = {}) {
    return WaitFor([&](const std::string& s) {
      for (const std::string& t : texts) {
        if (s.find(t) == std::string::npos) return false;
      }
      for (const std::string& t : absent) {
        if (s.find(t) != std::string::npos) return false;
      }
      return true;
    });
  }

  const std::string& Last() const { return last_; }

 private:
  std::string socket() const { return (dir_ / "tmux.sock").string(); }

  fs::path dir_;
  nsc::Exec exec_;
  std::string last_;
};

// The last line of the pane that is not blank.
inline std::string LastLine(const std::string& pane) {
  std::string last;
  size_t start = 0;
  while (start < pane.size()) {
    size_t nl = pane.find('\n', start);
    if (nl == std::string::npos) nl = pane.size();
    const std::string line = pane.substr(start, nl - start);
    if (line.find_first_not_of(' ') != std::string::npos) last = line;
    start = nl + 1;
  }
  return last;
}

/// The binary under test (CORVANE_BINARY), or "".
inline std::string Binary() {
  const char* binary = getenv("CORVANE_BINARY");
  return binary ? binary : "";
}

/// Types the command line that starts the binary under test on the store in dir.
inline void StartOn(Tmux& tmux, const fs::path& dir) {
  tmux.Line(Binary() + " -H " + dir.string());
}

/// Starts the server, then the binary under test on the store in dir with
/// flags after it, from cwd when one is given (what it saves lands there);
/// waits until shown is on the pane. Call it under ASSERT_NO_FATAL_FAILURE.
inline void Launch(Tmux& tmux, const fs::path& dir, const std::string& shown,
                   const std::string& flags = "", const fs::path& cwd = {}) {
  ASSERT_TRUE(tmux.Start()) << tmux.Last();
  std::string line = Binary() + " -H " + dir.string() + flags;
  if (!cwd.empty()) line = "cd " + cwd.string() + " && " + line;
  tmux.Line(line);
  ASSERT_TRUE(tmux.WaitForText(shown)) << tmux.Last();
}

/// With user u of account A selected: opens the user's editor and types
/// subject into its Publish allow row, two rows below the bearer token the
/// editor opens on. Call it under ASSERT_NO_FATAL_FAILURE.
inline void AllowPublish(Tmux& tmux, const std::string& subject) {
  tmux.Keys("e");
  ASSERT_TRUE(tmux.WaitForAll({"Edit user u of account A", "Max subscriptions:"})) << tmux.Last();
  for (const char* key : {"Down", "Down", "Enter"}) tmux.Keys(key);
  tmux.Keys(subject);
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("Publish allow:                     " + subject)) << tmux.Last();
}

/// Waits until the shell's prompt is the pane's last line again: corvane has
/// ended and handed the terminal back.
inline bool WaitForPrompt(Tmux& tmux) {
  return tmux.WaitFor([](const std::string& s) { return LastLine(s) == "e2e-ready>"; });
}

}  // namespace corvane::e2e
