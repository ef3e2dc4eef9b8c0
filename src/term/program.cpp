/*
 * Runs the event loop. A Loop polls the terminal's input and the Queue's pipe, feeds input units
 * through the InputDecoder, and passes each message to handle. handle acts on loop messages itself
 * (quit, suspend, mouse mode, batches) and gives every other message to the model's Update.
 * Commands run on detached threads and post their results to the Queue; its write end is also
 * handed to Terminal::Open, which writes signal bytes to it, so a single poll wakes for input,
 * results and signals alike. After each wake the view is redrawn if a message marked it dirty and
 * the view changed.
 */
#include "term/program.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <deque>
#include <mutex>
#include <thread>

#include "term/cmd.h"
#include "term/input.h"
#include "term/signals.h"
#include "term/terminal.h"

namespace corvane::term {

namespace {

// Written once per posted message; readPipe takes the queued messages on every wake, whatever
// bytes it read.
constexpr unsigned char kWakeByte = 'w';

// Messages from workers, and the pipe that wakes the loop. Shared with the
// workers, so one that outlives the loop still has somewhere to post.
class Queue {
 public:
  static Expected<std::shared_ptr<Queue>> Make() {
    int fds[2];
    if (pipe(fds) != 0) return std::unexpected(Error("cannot create the event loop's pipe"));
    for (int fd : fds) {
      // Non-blocking, so Post never stalls on a full pipe and readPipe's loop ends when the pipe
      // is drained; close-on-exec keeps the descriptors out of child processes.
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    auto q = std::make_shared<Queue>();
    q->readFd = fds[0];
    q->writeFd = fds[1];
    return q;
  }
  ~Queue() {
    if (readFd >= 0) ::close(readFd);
    if (writeFd >= 0) ::close(writeFd);
  }

  void Post(Msg msg) {
    {
      std::lock_guard lock(mu_);
      msgs_.push_back(std::move(msg));
    }
    // If the pipe is full, the write is skipped; the message is already queued, and the unread
    // bytes still wake the loop.
    [[maybe_unused]] ssize_t n = write(writeFd, &kWakeByte, 1);
  }

  std::deque<Msg> Take() {
    std::lock_guard lock(mu_);
    // The deque is swapped out under the lock, so handlers run without holding it and messages
    // posted meanwhile wait for the next wake.
    return std::exchange(msgs_, {});
  }

  int readFd = -1;
  int writeFd = -1;

 private:
  std::mutex mu_;
  std::deque<Msg> msgs_;
};

int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

class Loop {
 public:
  Loop(Model& model, Terminal& terminal, std::shared_ptr<Queue> queue)
      : model_(model), terminal_(terminal), queue_(std::move(queue)) {}

  // Returns the signal that asked the loop to end, or 0.
  int Run() {
    // The size is handled synchronously, so the model's first draw already follows a
    // WindowSizeMsg.
    dispatch(model_.Init());
    handle(terminal_.Size());
    while (!quit_) {
      draw();
      waitAndRead();
    }
    return endedBy_;
  }

 private:
  void dispatch(Cmd cmd) {
    if (!cmd) return;
    // Each worker holds its own shared_ptr to the queue and is detached, so the loop never waits
    // for it and its post still has a target after Run returns.
    std::thread([queue = queue_, cmd = std::move(cmd)] {
      EnsureSignalStack();
      queue->Post(cmd());
    }).detach();
  }

  void handle(const Msg& msg) {
    // Once quit is set, later messages are ignored.
    if (quit_) return;
    if (std::holds_alternative<QuitMsg>(msg)) {
      quit_ = true;
    } else if (std::holds_alternative<SuspendMsg>(msg)) {
      terminal_.Suspend();
      // Once Suspend returns, the size is read again, since it may have changed while the process
      // was stopped, and then the model hears of the resume.
      dirty_ = true;
      handle(terminal_.Resize());
      handle(ResumeMsg{});
    } else if (const auto* mode = std::get_if<MouseModeMsg>(&msg)) {
      terminal_.SetMouse(mode->enabled);
    } else if (std::holds_alternative<std::shared_ptr<BatchMsg>>(msg)) {
      // Each command of a batch runs on its own thread.
      for (Cmd& cmd : BatchCmds(msg)) dispatch(std::move(cmd));
    } else {
      dispatch(model_.Update(msg));
      // Every message given to the model marks the view dirty; draw still skips an unchanged view.
      dirty_ = true;
    }
  }

  void draw() {
    if (!dirty_ || quit_) return;
    dirty_ = false;
    std::string view = model_.View();
    // An unchanged view is skipped unless forceDraw_ is set after a resize or a continue.
    if (view == lastView_ && !forceDraw_) return;
    forceDraw_ = false;
    terminal_.Draw(view);
    lastView_ = std::move(view);
  }

  void waitAndRead() {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {queue_->readFd, POLLIN, 0}};
    const int64_t wait = decoder_.WaitMs(nowMs());
    // The decoder sets the timeout: none while nothing is pending, otherwise the time left, e.g.
    // an ESC at 1000 polled at 1020 waits 30 ms.
    const int r = poll(fds, 2, wait < 0 ? -1 : static_cast<int>(wait));
    if (r < 0) return;  // interrupted by a signal: its byte is on the pipe
    if (fds[1].revents & POLLIN) readPipe();
    if (fds[0].revents & POLLIN) readInput();
    // A hangup or error with no data left to read ends the loop.
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL) && !(fds[0].revents & POLLIN)) {
      quit_ = true;  // the terminal went away
      return;
    }
    // Flushing on every wake lets a lone ESC become "esc" even when no further input arrives.
    for (const Msg& m : decoder_.Flush(nowMs())) handle(m);
  }

  void readInput() {
    bool resized = false;
    for (const InputUnit& unit : terminal_.ReadAvailable(resized)) {
      for (const Msg& m : decoder_.Feed(unit, nowMs())) handle(m);
    }
    // A resize is handled once, after all units read in this round.
    if (resized) handle(terminal_.Resize());
  }

  void readPipe() {
    unsigned char buf[64];
    bool resize = false, cont = false, stop = false;
    ssize_t n;
    // The loop drains the non-blocking pipe until read returns no more bytes.
    while ((n = read(queue_->readFd, buf, sizeof buf)) > 0) {
      for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] == SIGWINCH) resize = true;
        if (buf[i] == SIGCONT) cont = true;
        if (buf[i] == SIGTSTP) stop = true;
        // Only the first end signal is kept; Run returns it.
        if (IsEndSignal(buf[i]) && endedBy_ == 0) endedBy_ = buf[i];
      }
    }
    if (endedBy_ != 0) {
      quit_ = true;
      return;
    }
    // A stop and a continue in the same read are treated as a stop.
    if (stop) {
      handle(SuspendMsg{});  // a stop from outside: suspend the same way as ctrl+z
    } else if (cont) {
      terminal_.Refresh();  // continued after a stop we did not arrange
      forceDraw_ = dirty_ = true;
    }
    if (resize) {
      handle(terminal_.Resize());
      forceDraw_ = true;
    }
    // Worker messages are handled after the signals of the same wake.
    for (Msg& m : queue_->Take()) handle(m);
  }

  Model& model_;
  Terminal& terminal_;
  std::shared_ptr<Queue> queue_;
  InputDecoder decoder_;
  std::string lastView_;
  bool dirty_ = true;
  bool forceDraw_ = false;
  bool quit_ = false;
  int endedBy_ = 0;
};

}  // namespace

Expected<int> Run(Model& model, const ProgramOptions& options) {
  auto queue = Queue::Make();
  if (!queue) return std::unexpected(queue.error());
  // The fatal-signal cleanup is set before the terminal is opened; the pipe's write end goes to
  // the terminal for its signal bytes.
  SetFatalCleanup(options.onFatalSignal);
  auto terminal = Terminal::Open(options.altScreen, options.mouse, (*queue)->writeFd);
  if (!terminal) return std::unexpected(terminal.error());
  return Loop(model, **terminal, *queue).Run();
}

}  // namespace corvane::term
