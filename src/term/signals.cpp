#include "term/signals.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <pthread.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

namespace corvane::term {

namespace {

// The loop ends itself on a request to end, so that what was running can be
// ended and reported once the terminal is back.
constexpr std::array kForwarded = {SIGWINCH, SIGTSTP, SIGCONT, SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr std::array kFatal = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// State the handlers read; written only while no handler is installed.
volatile sig_atomic_t gWakeFd = -1;
char gRestore[512];
size_t gRestoreLen = 0;
struct termios gSavedModes;
bool gHaveModes = false;
struct sigaction gOld[65];
void (*volatile gCleanup)() = nullptr;

void forward(int sig) {
  const int saved = errno;
  const int fd = gWakeFd;
  if (fd >= 0) {
    const auto b = static_cast<unsigned char>(sig);
    [[maybe_unused]] ssize_t n = write(fd, &b, 1);
  }
  errno = saved;
}

void fatal(int sig) {
  if (gRestoreLen > 0) {
    [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, gRestore, gRestoreLen);
  }
  if (gHaveModes) tcsetattr(STDIN_FILENO, TCSANOW, &gSavedModes);
  if (void (*cleanup)() = gCleanup) cleanup();
  // Take the signal's earlier course (the default, or a sanitizer's report).
  if (gOld[sig].sa_handler == fatal) gOld[sig].sa_handler = SIG_DFL;  // never loop into ourselves
  sigaction(sig, &gOld[sig], nullptr);
  raise(sig);
}

void install(int sig, void (*handler)(int)) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  // On the thread's own signal stack: after a stack overflow there is no other.
  sa.sa_flags = SA_RESTART | SA_ONSTACK;
  sigaction(sig, &sa, &gOld[sig]);
}

// Room for the fatal handler and the handler it passes the signal on to.
constexpr size_t kSignalStackSize = 64 * 1024;

// A thread's signal stack, set up once and taken down with the thread.
class SignalStack {
 public:
  void Ensure() {
    stack_t current{};
    // A stack set up before us (a sanitizer's) serves as well.
    if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
    const size_t size = std::max(kSignalStackSize, static_cast<size_t>(SIGSTKSZ));
    memory_ = std::make_unique<char[]>(size);
    stack_t ours{};
    ours.ss_sp = memory_.get();
    ours.ss_size = size;
    if (sigaltstack(&ours, nullptr) != 0) memory_.reset();
  }
  ~SignalStack() {
    if (!memory_) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
  }

 private:
  std::unique_ptr<char[]> memory_;
};

thread_local SignalStack tSignalStack;

}  // namespace

bool IsSignalByte(unsigned char b) {
  for (int sig : kForwarded) {
    if (b == sig) return true;
  }
  return false;
}

void EnsureSignalStack() {
  tSignalStack.Ensure();
}

void InstallSignalHandlers(int wakeFd, const std::string& restore) {
  EnsureSignalStack();
  SetRestoreSequence(restore);
  gHaveModes = tcgetattr(STDIN_FILENO, &gSavedModes) == 0;
  gWakeFd = wakeFd;
  for (int sig : kForwarded) install(sig, forward);
  for (int sig : kFatal) install(sig, fatal);
}

void SetFatalCleanup(void (*cleanup)()) {
  gCleanup = cleanup;
}

void SetRestoreSequence(const std::string& restore) {
  // Keep the handlers from reading a half-written sequence.
  sigset_t all;
  sigset_t old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  gRestoreLen = std::min(restore.size(), sizeof gRestore);
  std::memcpy(gRestore, restore.data(), gRestoreLen);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

bool IsEndSignal(int sig) {
  return sig == SIGTERM || sig == SIGINT || sig == SIGHUP || sig == SIGQUIT;
}

void RemoveSignalHandlers() {
  for (int sig : kForwarded) sigaction(sig, &gOld[sig], nullptr);
  for (int sig : kFatal) sigaction(sig, &gOld[sig], nullptr);
  gWakeFd = -1;
}

void StopSelf() {
  struct sigaction ours;
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &ours);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigset_t old;
  pthread_sigmask(SIG_UNBLOCK, &set, &old);
  kill(0, SIGTSTP);  // the whole job stops, as with the shell's own ctrl+z
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace corvane::term
