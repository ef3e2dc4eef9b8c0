#pragma once
// The processes a test starts and looks for: corvane spawned with its
// streams where the test wants them, and what /proc tells of a process and
// its children, so a test can check that no nsc outlived corvane.

#include <sys/types.h>

#include <string>
#include <vector>

namespace corvane::testing {

struct Process {
  pid_t pid = -1;
  std::string cmdline;  // the arguments joined by blanks
};

/// The processes other than this one whose command line contains text.
std::vector<Process> ProcessesNaming(const std::string& text);

/// The children of a process, from every one of its threads.
std::vector<pid_t> ChildrenOf(pid_t pid);

/// The process is gone, or a zombie that no longer runs.
bool Ended(pid_t pid);

/// Starts argv (argv[0] is the program's path) with standard input from
/// /dev/null, standard output on stdoutFd (or /dev/null when -1) and standard
/// error in stderrPath (or /dev/null when empty); -1 when it cannot start.
pid_t Spawn(std::vector<std::string> argv, int stdoutFd = -1, const std::string& stderrPath = "");

}  // namespace corvane::testing
