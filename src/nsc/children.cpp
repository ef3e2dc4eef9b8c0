#include "nsc/children.h"

#include <signal.h>
#include <time.h>

#include <array>
#include <mutex>

namespace corvane::nsc {
namespace {

// Slots a signal handler can read without a lock: a pid and the group it
// runs in. Far more than corvane ever runs at once.
constexpr size_t kSlots = 64;

struct Slot {
  std::atomic<pid_t> pid{0};
  std::atomic<const RunGroup*> group{nullptr};
};

// The signals that end corvane, whose handlers end every run.
constexpr std::array kEnding = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

std::array<Slot, kSlots> gSlots;
std::atomic<bool> gEnding{false};
// Children being started and not yet in their slot: a child is visible to
// the system as soon as it is started, and a signal handler that ended the
// runs and raised its signal meanwhile would leave it running.
std::atomic<int> gStarting{0};
// Starting a child and ending a group take turns, so that a group ended
// while one of its runs starts still ends that run.
std::mutex gMu;
thread_local const RunGroup* tGroup = nullptr;

// nsc runs in a process group of its own, led by it: what it started (a
// wrapper script's nsc, say) ends with it. The pid itself is ended too, for
// a child that did not get its group.
void killGroup(pid_t pid) {
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
}

void killIfRunning(Slot& slot) {
  if (const pid_t pid = slot.pid.load(); pid > 0) killGroup(pid);
}

void endOnSignal(int sig) {
  EndAllRuns();
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void RunGroup::End() {
  std::lock_guard lock(gMu);
  ended_ = true;
  for (Slot& slot : gSlots) {
    if (slot.group.load() == this) killIfRunning(slot);
  }
}

RunGroup::Scope::Scope(std::shared_ptr<RunGroup> group)
    : group_(std::move(group)), previous_(tGroup) {
  tGroup = group_.get();
}

RunGroup::Scope::~Scope() {
  tGroup = previous_;
}

void EndAllRuns() {
  gEnding = true;
  for (Slot& slot : gSlots) killIfRunning(slot);
  // A start under way puts its child in a slot within moments and, seeing
  // the end, ends that child itself. The signals that end corvane are blocked
  // on a starting thread, so a handler never waits for its own thread; the
  // bound is for a crash there.
  for (int i = 0; i < 1000 && gStarting.load() > 0; ++i) {
    const timespec pause{0, 1'000'000};
    nanosleep(&pause, nullptr);
  }
}

void EndRunsOnSignals() {
  for (int sig : kEnding) signal(sig, endOnSignal);
}

TrackedChild Track(const std::function<int(pid_t*)>& spawn) {
  TrackedChild child;
  std::lock_guard lock(gMu);
  sigset_t ending, previous;
  sigemptyset(&ending);
  for (int sig : kEnding) sigaddset(&ending, sig);
  pthread_sigmask(SIG_BLOCK, &ending, &previous);
  ++gStarting;
  if (gEnding || (tGroup != nullptr && tGroup->Ended())) {
    child.refused = true;
  } else {
    child.err = spawn(&child.pid);
  }
  if (!child.refused && child.err == 0) {
    for (size_t i = 0; i < kSlots; ++i) {
      pid_t free = 0;
      if (gSlots[i].pid.compare_exchange_strong(free, child.pid)) {
        gSlots[i].group = tGroup;
        child.slot = static_cast<int>(i);
        break;
      }
    }
    // EndAllRuns marks the end before it looks at the slots: a child stored
    // after it looked is ended here.
    if (gEnding) killGroup(child.pid);
  }
  --gStarting;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return child;
}

void Release(const TrackedChild& child) {
  if (child.slot < 0) return;
  gSlots[static_cast<size_t>(child.slot)].group = nullptr;
  gSlots[static_cast<size_t>(child.slot)].pid = 0;
}

}  // namespace corvane::nsc
