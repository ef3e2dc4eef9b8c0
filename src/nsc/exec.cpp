// Exec.Run and the executable look-up: a child process started with an
// argument vector, its two output streams read together so that neither pipe
// can fill up and stall nsc, and errors worded like Go's os/exec.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "nsc/children.h"
#include "nsc/paths.h"
#include "nsc/quote.h"
#include "nsc/runner.h"

extern char** environ;

namespace corvane::nsc {
namespace {

// System texts as Go words them: the C library's text with a lower-case first
// letter, unless the first word is an acronym ("CPU time limit exceeded").
std::string goStyle(const char* text) {
  std::string s = text;
  if (s.size() > 1 && s[0] >= 'A' && s[0] <= 'Z' && s[1] >= 'a' && s[1] <= 'z') s[0] += 'a' - 'A';
  return s;
}

std::string errnoText(int err) {
  const char* text = strerrordesc_np(err);
  return text ? goStyle(text) : "errno " + std::to_string(err);
}

std::string signalText(int sig) {
  const char* text = sig >= 1 && sig <= 31 ? sigdescr_np(sig) : nullptr;
  return text ? goStyle(text) : "signal " + std::to_string(sig);
}

// Go's findExecutable: the reason the file cannot be run, or nothing.
std::optional<std::string> notExecutable(const std::string& file) {
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) return "stat " + file + ": " + errnoText(errno);
  if (S_ISDIR(st.st_mode)) return errnoText(EISDIR);
  if (faccessat(AT_FDCWD, file.c_str(), X_OK, AT_EACCESS) == 0) return std::nullopt;
  if (errno != ENOSYS && errno != EPERM) return errnoText(errno);
  if (st.st_mode & 0111) return std::nullopt;
  return errnoText(EACCES);
}

Error execError(const std::string& name, const std::string& reason) {
  return Error("exec: " + Quote(name) + ": " + reason);
}

struct Pipe {
  int read = -1;
  int write = -1;
};

// A pipe this large lets nsc hand over a large output in few turns; the
// system may grant less, which only costs more turns.
constexpr size_t kPipeBytes = 1 << 20;

bool openPipe(Pipe& p) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  p = {fds[0], fds[1]};
  return true;
}

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The inherited environment with NO_COLOR=1 in place of any NO_COLOR.
std::vector<std::string> childEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    if (std::string_view(*e).starts_with("NO_COLOR=")) continue;
    env.emplace_back(*e);
  }
  env.emplace_back("NO_COLOR=1");
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> out;
  for (auto& w : words) out.push_back(w.data());
  out.push_back(nullptr);
  return out;
}

// Keeps a write to a stdin pipe whose reader is gone from raising SIGPIPE in
// this process: the signal is blocked on this thread and a SIGPIPE it caused
// is taken off the pending set before the mask is restored.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    sigset_t pending;
    sigpending(&pending);
    pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~SigpipeGuard() {
    if (raised_ && !pendingBefore_) {
      const timespec zero{};
      while (sigtimedwait(&pipe_, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  void Raised() { raised_ = true; }

 private:
  sigset_t pipe_{};
  sigset_t old_{};
  bool pendingBefore_ = false;
  bool raised_ = false;
};

// Reads both outputs and feeds the input at the same time, so that no pipe
// can fill up and stall nsc; any pipe error just ends that stream. Standard
// output is either kept in the result or handed out chunk by chunk.
class Pump : public OutputStream {
 public:
  Pump(int out, int err, int in, const std::string& input, Result& result)
      : out_(out), err_(err), in_(in), input_(input), result_(result) {
    if (in_ >= 0) {
      guard_.emplace();
      fcntl(in_, F_SETFL, fcntl(in_, F_GETFL) | O_NONBLOCK);
    }
  }
  Pump(const Pump&) = delete;
  Pump& operator=(const Pump&) = delete;
  ~Pump() override {
    closeFd(out_);
    closeFd(err_);
    closeFd(in_);
  }

  std::string_view Next() override {
    while (out_ >= 0) {
      if (const std::string_view chunk = step(); !chunk.empty()) return chunk;
    }
    return {};
  }

  // Serves every stream to its end; the rest of standard output is kept in
  // the result when keepOut is set.
  void Finish(bool keepOut) {
    while (out_ >= 0 || err_ >= 0 || in_ >= 0) {
      const std::string_view chunk = step();
      if (keepOut) result_.Stdout.append(chunk);
    }
  }

 private:
  // One wait for any stream; returns what standard output gave, if anything.
  std::string_view step() {
    pollfd fds[3];
    int* owners[3];
    nfds_t n = 0;
    for (int* fd : {&err_, &out_}) {
      if (*fd < 0) continue;
      fds[n] = {*fd, POLLIN, 0};
      owners[n++] = fd;
    }
    if (in_ >= 0) {
      fds[n] = {in_, POLLOUT, 0};
      owners[n++] = &in_;
    }
    if (poll(fds, n, -1) < 0) {
      if (errno != EINTR) {
        closeFd(out_);
        closeFd(err_);
        closeFd(in_);
      }
      return {};
    }
    std::string_view chunk;
    for (nfds_t i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      int& fd = *owners[i];
      if (&fd == &in_) {
        const ssize_t w = write(fd, input_.data() + written_, input_.size() - written_);
        if (w > 0) written_ += static_cast<size_t>(w);
        if (w < 0 && errno == EPIPE) guard_->Raised();
        if ((w < 0 && errno != EAGAIN && errno != EINTR) || written_ == input_.size()) {
          closeFd(fd);
        }
        continue;
      }
      const ssize_t r = read(fd, buf_.data(), buf_.size());
      if (r > 0) {
        if (&fd == &out_) {
          chunk = std::string_view(buf_.data(), static_cast<size_t>(r));
        } else {
          result_.Stderr.append(buf_.data(), static_cast<size_t>(r));
        }
      } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
        closeFd(fd);
      }
    }
    return chunk;
  }

  int out_;
  int err_;
  int in_;
  const std::string& input_;
  Result& result_;
  size_t written_ = 0;
  std::optional<SigpipeGuard> guard_;
  // Within a step standard error is read and copied before standard output
  // is read, and a chunk handed out lives only until the next step.
  std::vector<char> buf_ = std::vector<char>(kPipeBytes);
};

// Waits for the child's end, forgets it while its pid is still its own, and
// reaps it into the result.
void finish(const TrackedChild& child, Result& result) {
  const pid_t pid = child.pid;
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  Release(child);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result.ExitCode = -1;
      result.Err = Error("wait: " + errnoText(errno));
      return;
    }
  }
  if (WIFEXITED(status)) {
    result.ExitCode = WEXITSTATUS(status);
    if (result.ExitCode != 0) result.Err = Error("exit status " + std::to_string(result.ExitCode));
    return;
  }
  result.ExitCode = -1;
  std::string text = "signal: " + signalText(WTERMSIG(status));
  if (WCOREDUMP(status)) text += " (core dumped)";
  result.Err = Error(text);
}

}  // namespace

Expected<std::string> Dirs::Available() const {
  const std::string file = binary();
  if (file.find('/') != std::string::npos) {
    if (auto reason = notExecutable(file)) return std::unexpected(execError(file, *reason));
    return file;
  }
  const char* env = std::getenv("PATH");
  std::string_view path = env ? env : "";
  while (!path.empty()) {
    const size_t colon = path.find(':');
    std::string dir(path.substr(0, colon));
    path = colon == std::string_view::npos ? std::string_view{} : path.substr(colon + 1);
    // An empty entry means the working directory; a trailing colon leaves one too.
    if (colon != std::string_view::npos && path.empty()) path = ".";
    if (dir.empty()) dir = ".";
    const std::string candidate = CleanPath(dir + "/" + file);
    if (notExecutable(candidate)) continue;
    if (candidate[0] != '/') {
      return std::unexpected(
          execError(file, "cannot run executable found relative to current directory"));
    }
    return candidate;
  }
  return std::unexpected(execError(file, "executable file not found in $PATH"));
}

Result Exec::Run(const ArgList& args) const {
  return run(args, nullptr);
}

Result Exec::RunReading(const ArgList& args, const std::function<void(OutputStream&)>& read) const {
  return run(args, &read);
}

Result Exec::RunWithoutKey(const ArgList& args) const {
  return Exec(dirs_.WithoutKey(), stdin_).Run(args);
}

Result Exec::run(const ArgList& args, const std::function<void(OutputStream&)>* read) const {
  Result result;
  result.Args = args;
  result.ExitCode = -1;
  const auto path = dirs_.Available();
  if (!path) {
    result.Err = path.error();
    return result;
  }

  // Everything the child needs is built before it starts.
  std::vector<std::string> argv = {dirs_.binary()};
  for (auto& a : dirs_.Args()) argv.push_back(a);
  argv.insert(argv.end(), args.begin(), args.end());
  // A NUL would end the word early, and a cut name could mean another entity.
  if (auto err = CheckArgs(argv)) {
    result.Err = std::move(err);
    return result;
  }
  std::vector<std::string> env = childEnvironment();
  std::vector<char*> argvp = pointers(argv);
  std::vector<char*> envp = pointers(env);

  Pipe out, err, in;
  if (!openPipe(out) || !openPipe(err) || (!stdin_.empty() && !openPipe(in))) {
    const int e = errno;
    for (int* fd : {&out.read, &out.write, &err.read, &err.write, &in.read, &in.write})
      closeFd(*fd);
    result.Err = Error("pipe2: " + errnoText(e));
    return result;
  }

  fcntl(out.read, F_SETPIPE_SZ, static_cast<int>(kPipeBytes));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in.read >= 0) {
    posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
  // nsc gets SIGPIPE's default action even when corvane ignores the signal
  // to see write errors on its own output.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &pipeSignal);
  // Track blocks the signals that end corvane while it starts nsc: nsc gets
  // the mask of this thread as it is now.
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  posix_spawnattr_setsigmask(&attr, &mask);
  // A process group of its own, so that ending nsc ends what it started too.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  const TrackedChild child = Track([&](pid_t* pid) {
    return posix_spawn(pid, path->c_str(), &actions, &attr, argvp.data(), envp.data());
  });
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  closeFd(out.write);
  closeFd(err.write);
  closeFd(in.read);
  if (child.refused || child.err != 0) {
    for (int* fd : {&out.read, &err.read, &in.write}) closeFd(*fd);
    result.Err = child.refused ? Error(std::string(kNotStarted))
                               : Error("fork/exec " + *path + ": " + errnoText(child.err));
    return result;
  }

  try {
    Pump pump(out.read, err.read, in.write, stdin_, result);
    if (read != nullptr) (*read)(pump);
    pump.Finish(read == nullptr);
  } catch (...) {
    // The pipes are closed by now, which ends nsc; it is still reaped, so a
    // reader that throws leaves no zombie behind.
    finish(child, result);
    throw;
  }
  result.ExitCode = 0;
  finish(child, result);
  // What nsc prints is shown, and it may quote the key it was handed.
  if (IsSeed(dirs_.Key)) {
    result.Stdout = dirs_.Mask(result.Stdout);
    result.Stderr = dirs_.Mask(result.Stderr);
  }
  return result;
}

}  // namespace corvane::nsc
