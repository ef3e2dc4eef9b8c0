#include "term/signals.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <pthread.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace corvane::term {

namespace {

constexpr std::array kForwarded = {SIGWINCH, SIGTSTP, SIGCONT};
constexpr std::array kFatal = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGSEGV,
                               SIGBUS,  SIGFPE, SIGILL, SIGABRT};

// State the handlers read; written only while no handler is installed.
volatile sig_atomic_t gWakeFd = -1;
char gRestore[512];
size_t gRestoreLen = 0;
struct termios gSavedModes;
bool gHaveModes = false;
struct sigaction gOld[65];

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
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, &gOld[sig]);
}

}  // namespace

bool IsSignalByte(unsigned char b) {
  for (int sig : kForwarded) {
    if (b == sig) return true;
  }
  return false;
}

void InstallSignalHandlers(int wakeFd, const std::string& restore) {
  SetRestoreSequence(restore);
  gHaveModes = tcgetattr(STDIN_FILENO, &gSavedModes) == 0;
  gWakeFd = wakeFd;
  for (int sig : kForwarded) install(sig, forward);
  for (int sig : kFatal) install(sig, fatal);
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
