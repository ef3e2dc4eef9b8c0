// The event loop run for real on a pseudo-terminal: keys in, screens out, and
// the terminal modes restored at the end.
#include "term/program.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "term/cmd.h"

namespace corvane::term {
namespace {

struct NumberMsg : AppMsg {
  explicit NumberMsg(int n) : n(n) {}
  int n;
};

Cmd number(int n) {
  return [n]() -> Msg { return std::make_shared<NumberMsg>(n); };
}

// Records what it is told on a pipe, one entry per message; keys steer the
// commands it returns.
class Recorder : public Model {
 public:
  explicit Recorder(int report) : report_(report) {}
  Cmd Init() override { return number(0); }
  Cmd Update(const Msg& msg) override {
    Cmd cmd;
    if (const KeyMsg* k = AsKey(msg)) {
      note("key:" + k->key + (k->paste ? "=" + k->runes : ""));
      if (k->key == "ctrl+c") cmd = Quit();
      if (k->key == "ctrl+z") cmd = Suspend();
      if (k->key == "m") cmd = EnableMouseCellMotion();
      if (k->key == "b") cmd = Batch(number(1), number(2));
    } else if (const MouseMsg* m = AsMouse(msg)) {
      note("mouse:" + std::to_string(m->x) + "," + std::to_string(m->y));
    } else if (const auto* w = std::get_if<WindowSizeMsg>(&msg)) {
      note("size:" + std::to_string(w->width) + "x" + std::to_string(w->height));
    } else if (std::holds_alternative<ResumeMsg>(msg)) {
      note("resume");
    } else if (const NumberMsg* n = AppAs<NumberMsg>(msg)) {
      std::string entry = "n";
      note(entry += std::to_string(n->n));
    }
    return cmd;
  }
  std::string View() override { return "ready\n\x1b[1mbold\x1b[0m 中文"; }

  void note(const std::string& entry) {
    const std::string line = entry + "\n";
    [[maybe_unused]] ssize_t n = write(report_, line.data(), line.size());
  }

 private:
  int report_;
};

// Runs the Recorder in a child on a pseudo-terminal of 80x24; its entries come
// back on a pipe, its screen output on the terminal.
class ProgramOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    struct winsize ws {};
    ws.ws_row = 24;
    ws.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0) {
      close(fds[0]);
      close(fds[1]);
      GTEST_SKIP() << "no pseudo-terminal available";
    }
    if (pid_ == 0) {
      close(fds[0]);
      runChild(fds[1]);
    }
    close(fds[1]);
    report_ = fds[0];
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
    if (report_ >= 0) close(report_);
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  [[noreturn]] static void runChild(int report) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    Recorder model(report);
    const auto result = term::Run(model);
    struct termios t {};
    tcgetattr(STDIN_FILENO, &t);
    const bool restored = (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_iflag & IXON);
    model.note(std::string("end:") + (result ? "ok" : result.error().Message()) +
               (restored ? " restored" : ""));
    _exit(0);
  }

  // Reads both outputs until the entries (or with onScreen the terminal output)
  // hold `what`, or the child ends.
  bool waitFor(const std::string& what, bool onScreen = false) {
    const std::string& target = onScreen ? screen_ : log_;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (target.find(what) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd p[2] = {{master_, POLLIN, 0}, {report_, POLLIN, 0}};
      if (poll(p, 2, 100) <= 0) continue;
      char buf[4096];
      if (p[0].revents & POLLIN) {
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) screen_.append(buf, static_cast<size_t>(n));
      }
      if (p[1].revents & (POLLIN | POLLHUP)) {
        const ssize_t n = read(report_, buf, sizeof buf);
        if (n <= 0) return target.find(what) != std::string::npos;
        log_.append(buf, static_cast<size_t>(n));
      }
    }
    return true;
  }

  void send(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Sends bytes and waits for the entry they must cause.
  void expect(const std::string& bytes, const std::string& entry) {
    send(bytes);
    EXPECT_TRUE(waitFor(entry + "\n")) << "waiting for " << entry << "; got:\n" << log_;
  }

  void finish() {
    EXPECT_TRUE(waitFor("end:")) << log_;
    waitFor("\nnever");  // drain to the end
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    EXPECT_TRUE(WIFEXITED(status));
    char buf[4096];
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, 100) > 0) {  // the rest of the screen output
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      screen_.append(buf, static_cast<size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int master_ = -1;
  int report_ = -1;
  bool reaped_ = false;
  std::string screen_;
  std::string log_;
};

TEST_F(ProgramOnPty, DeliversKeysCommandsAndRestoresTheTerminal) {
  ASSERT_TRUE(waitFor("size:80x24\n")) << log_;
  ASSERT_TRUE(waitFor("n0\n")) << "the command of Init ran";
  expect("a", "key:a");
  expect("\x1b[A", "key:up");    // as xterm sends it
  expect("\x13", "key:ctrl+s");  // no flow control
  send("b");                     // the batch runs both commands, in either order
  EXPECT_TRUE(waitFor("n1\n")) << log_;
  EXPECT_TRUE(waitFor("n2\n")) << log_;
  expect("\x1b", "key:esc");  // a lone ESC, once its timeout passed
  expect(
      "\x1b"
      "f",
      "key:alt+f");
  expect("m", "key:m");
  EXPECT_TRUE(waitFor("\x1b[?1002h\x1b[?1006h", true)) << "mouse cell motion in SGR reports";
  expect("\x1b[<0;3;2M", "mouse:2,1");
  expect("\x1b[200~hi there\x1b[201~", "key:paste=hi there");
  expect("\x1a", "resume");  // ctrl+z suspends (a no-op stop here) and resumes
  struct winsize ws {};
  ws.ws_row = 30;
  ws.ws_col = 100;
  ioctl(master_, TIOCSWINSZ, &ws);
  EXPECT_TRUE(waitFor("size:100x30\n")) << log_;
  send("\x03");
  finish();
  EXPECT_NE(log_.find("key:ctrl+c\nend:ok restored\n"), std::string::npos) << log_;
}

TEST_F(ProgramOnPty, DrawsOnTheAlternateScreenAndLeavesIt) {
  ASSERT_TRUE(waitFor("size:80x24\n"));
  send("\x03");
  finish();
  EXPECT_NE(screen_.find("\x1b[?1049h"), std::string::npos) << "enters the alternate screen";
  EXPECT_NE(screen_.find("ready"), std::string::npos);
  EXPECT_NE(screen_.find("中文"), std::string::npos);
  EXPECT_NE(screen_.find("\x1b[?1049l"), std::string::npos) << "leaves the alternate screen";
  EXPECT_NE(screen_.find("\x1b[?2004l"), std::string::npos) << "bracketed paste off again";
}

}  // namespace
}  // namespace corvane::term
