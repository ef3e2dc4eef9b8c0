#pragma once
// The interface driven as its event loop drives it, for the benchmarks that
// measure a whole Model: commands on workers of their own, their messages
// through Model::Update; and the process's resident memory as the system
// reports it.

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "nsc/runner.h"
#include "term/msg.h"
#include "ui/app/model.h"

namespace corvane::bench {

/// Reads --store=DIR, --nsc=PATH and the benchmark's one count (countFlag,
/// as "--rounds=") into dirs and count. False for any other argument or
/// without a store; count keeps its default when not given.
inline bool ReadArgs(int argc, char** argv, nsc::Dirs& dirs, const std::string& countFlag,
                     int& count) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--store=", 0) == 0) {
      dirs.All = arg.substr(8);
    } else if (arg.rfind("--nsc=", 0) == 0) {
      dirs.Binary = arg.substr(6);
    } else if (arg.rfind(countFlag, 0) == 0) {
      count = std::atoi(arg.c_str() + countFlag.size());
    } else {
      return false;
    }
  }
  return !dirs.All.empty();
}

/// VmRSS (or another field of /proc/self/status) in KiB, or -1 when /proc cannot tell.
inline long ResidentKiB(const char* field = "VmRSS:") {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(in, line)) {
    if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n);
  }
  return -1;
}

/// The bytes the program holds allocated (glibc's count, mmapped blocks
/// included) in KiB, or -1 elsewhere. Against the resident set it tells
/// growth of what is kept from pages that the allocator cannot give back.
inline long HeapInUseKiB() {
#if defined(__GLIBC__)
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
#else
  return -1;
#endif
}

/// A key message as the terminal layer sends it.
inline term::Msg KeyMsg(const std::string& name) {
  term::KeyMsg k;
  k.key = name;
  if (name.size() == 1) k.runes = name;
  return term::Msg{k};
}

/// Runs a command as the event loop does, on a worker of its own (each of a
/// batch on its own), hands its message to the model, then runs what that
/// started in turn; returns how long the model took over the message (for a
/// batch, over all of its messages), not counting what it started.
inline double RunOnWorker(ui::Model& m, term::Cmd cmd) {
  if (!cmd) return 0;
  term::Msg msg;
  std::thread([&] { msg = cmd(); }).join();
  if (const auto* batch = std::get_if<std::shared_ptr<term::BatchMsg>>(&msg)) {
    double ms = 0;
    for (const term::Cmd& each : (*batch)->cmds) ms += RunOnWorker(m, each);
    return ms;
  }
  const auto started = std::chrono::steady_clock::now();
  term::Cmd next = m.Update(msg);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  RunOnWorker(m, std::move(next));
  return ms;
}

}  // namespace corvane::bench
