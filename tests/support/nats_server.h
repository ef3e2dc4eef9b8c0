#pragma once
// A real nats-server for one test, started from a configuration file that
// corvane wrote (nsc generate config), listening on a free port of the
// loopback address, and stopped with the test: also when the test fails, and
// by the kernel when the test process dies first.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace corvane::testing {

class NatsServer {
 public:
  /// Starts nats-server from the PATH with the configuration, working in dir
  /// (where the resolver's relative directory lands), on 127.0.0.1 and a port
  /// the server picks, and waits until it answers a client. On failure the
  /// current test fails with the server's log, and Port() is 0.
  NatsServer(const std::filesystem::path& config, const std::filesystem::path& dir);
  /// Stops the server and waits for it to end.
  ~NatsServer();
  NatsServer(const NatsServer&) = delete;
  NatsServer& operator=(const NatsServer&) = delete;

  /// The client port; 0 when the server did not start.
  int Port() const { return port_; }
  /// "nats://127.0.0.1:PORT", as an operator's account server URL takes it.
  std::string URL() const;
  /// What the server wrote on its standard output and error so far.
  std::string Log() const;

 private:
  void stop();

  std::filesystem::path dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace corvane::testing
