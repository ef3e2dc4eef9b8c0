/*
 * Runs a nats-server child process for one test and takes it down again. The constructor finds the
 * executable on PATH and forks. The child ties its life to the parent, sends its output to
 * nats-server.log in dir, and execs the server with port -1 and a ports-file directory. The parent
 * polls until one of three things happens: the child exits early, the port is read from the ports
 * file and a client is greeted, or the time runs out. stop asks with SIGTERM, escalates to
 * SIGKILL, and resets pid_ and port_, so a second call does nothing.
 */
#include "support/nats_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "support/nats_client.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The failure message of the start loop spells out the same ten seconds.
constexpr auto kStartLimit = 10s;
constexpr auto kStopLimit = 5s;

// The executable of that name on the PATH; empty when there is none.
std::string onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  // An unset PATH gives no directory. An empty entry, as in "a::b", stands for the working
  // directory.
  std::stringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The client port of the ports file the server writes once it listens; 0
// until the file is there and whole.
int portOf(const fs::path& portsDir) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(portsDir, ec)) {
    const nlohmann::json ports = nlohmann::json::parse(readFile(entry.path()), nullptr, false);
    if (!ports.is_object() || !ports.contains("nats") || ports["nats"].empty()) continue;
    const std::string url = ports["nats"][0].get<std::string>();
    return std::atoi(url.substr(url.rfind(':') + 1).c_str());
  }
  return 0;
}

}  // namespace

NatsServer::NatsServer(const fs::path& config, const fs::path& dir) : dir_(dir) {
  const std::string exe = onPath("nats-server");
  if (exe.empty()) {
    ADD_FAILURE() << "nats-server is not on the PATH (scripts/setup builds it into .tools/bin)";
    return;
  }
  const fs::path portsDir = dir_ / "ports";
  fs::create_directories(portsDir);
  const std::string log = (dir_ / "nats-server.log").string();
  // Everything the child needs is made before fork: after it only
  // async-signal-safe calls are allowed in a threaded process.
  std::vector<std::string> args = {exe,
                                   "-c",
                                   config.string(),
                                   "-a",
                                   "127.0.0.1",
                                   "-p",
                                   "-1",
                                   "--ports_file_dir",
                                   portsDir.string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Taken before fork so that the child can tell whether its parent is already gone.
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return;
  }
  if (pid_ == 0) {
    // The server dies with the test process, however that ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died between fork and prctl, the death signal would never come, so the child
    // quits instead of outliving the test.
    if (::getppid() != parent) ::_exit(127);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0 || ::chdir(dir_.c_str()) != 0) ::_exit(127);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  int port = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // An exited server is reaped here and pid_ cleared, so stop does not wait on it again.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      ADD_FAILURE() << "nats-server ended at start:\n" << Log();
      return;
    }
    // Once the port is read it is kept; the loop then only retries the greeting every 20 ms.
    if (port == 0) port = portOf(portsDir);
    if (port != 0 && ServerGreets(port)) {
      port_ = port;
      return;
    }
    std::this_thread::sleep_for(20ms);
  }
  ADD_FAILURE() << "nats-server did not listen within 10 s:\n" << Log();
  stop();
}

NatsServer::~NatsServer() {
  stop();
}

std::string NatsServer::URL() const {
  return "nats://127.0.0.1:" + std::to_string(port_);
}

std::string NatsServer::Log() const {
  return readFile(dir_ / "nats-server.log");
}

void NatsServer::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + kStopLimit;
  int status = 0;
  // waitpid returns 0 while the child still runs; any other return ends the wait.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  pid_ = -1;
  port_ = 0;
}

}  // namespace corvane::testing
