/*
 * Reads process facts straight from the Linux /proc tree and starts programs with posix_spawn.
 * ProcessesNaming and ChildrenOf walk /proc entries with error codes instead of exceptions, so a
 * process that ends mid-walk only shortens the result. Ended reads the state letter from a
 * process's stat line.
 */
#include "support/processes.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

extern char** environ;

namespace corvane::testing {

namespace fs = std::filesystem;

std::vector<Process> ProcessesNaming(const std::string& text) {
  std::vector<Process> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    // Only all-digit entries are processes; self and the other names are skipped.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (pid == getpid()) continue;
    std::ifstream in(entry.path() / "cmdline");
    std::string line((std::istreambuf_iterator<char>(in)), {});
    // cmdline separates arguments with NUL bytes and ends with one. Dropping the last NUL and
    // turning the others into blanks gives "nsc env" for the bytes nsc\0env\0.
    if (!line.empty() && line.back() == '\0') line.pop_back();
    for (char& c : line) c = c == '\0' ? ' ' : c;
    if (line.find(text) != std::string::npos) found.push_back({pid, line});
  }
  return found;
}

std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> out;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "children");
    // Each thread's children file lists, separated by blanks, the pids of the children that thread
    // started.
    for (pid_t child; in >> child;) out.push_back(child);
  }
  return out;
}

bool Ended(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), {});
  const size_t close = stat.rfind(')');
  // The state letter follows ") " after the command name. It is found from the right because the
  // name itself may contain a parenthesis. An unreadable stat means the process is gone.
  return stat.empty() || (close != std::string::npos && stat.substr(close + 2, 1) == "Z");
}

pid_t Spawn(std::vector<std::string> argv, int stdoutFd, const std::string& stderrPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (stdoutFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO,
                                   stderrPath.empty() ? "/dev/null" : stderrPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> pointers;
  // The pointers point into argv, the by-value copy that lives until this function returns.
  for (std::string& word : argv) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

}  // namespace corvane::testing
