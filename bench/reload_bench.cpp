// Resident memory of the interface over reloads of a store made by make_store,
// driven as the event loop drives it: each load runs on a worker thread of
// its own and its message goes through Model::Update. After the first load
// the keys table ("K") and an account's revoked users table ("R") are opened
// and left, and an account's details opened and left, so whatever they keep
// shows in the figures. Prints the resident set after each step (with
// --reloads=0, after the first load and the tables alone), and beside it the
// heap in use: resident memory that grows while that stays flat is pages the
// allocator cannot give back, not more kept.
//
// reload_bench --store=DIR [--nsc=PATH] [--reloads=N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "nsc/runner.h"
#include "term/msg.h"
#include "ui/app/model.h"

#include "driven_model.h"

namespace {

using namespace corvane;

void report(const std::string& step, double updateMs = -1) {
  const long kib = bench::ResidentKiB();
  std::printf("%-24s %8.1f MiB", step.c_str(), static_cast<double>(kib) / 1024);
  if (const long heap = bench::HeapInUseKiB(); heap >= 0) {
    std::printf("   (heap in use %.1f MiB)", static_cast<double>(heap) / 1024);
  }
  if (updateMs >= 0) std::printf("   (load message handled in %.0f ms)", updateMs);
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  nsc::Dirs dirs;
  int reloads = 5;
  if (!bench::ReadArgs(argc, argv, dirs, "--reloads=", reloads) || reloads < 0) {
    std::fprintf(stderr, "usage: reload_bench --store=DIR [--nsc=PATH] [--reloads=N]\n");
    return 2;
  }
  std::unique_ptr<ui::Model> m = ui::New(std::make_shared<nsc::Exec>(dirs), dirs);
  m->Update(term::Msg{term::WindowSizeMsg{120, 40}});
  report("start");
  const double firstMs = bench::RunOnWorker(*m, m->Init());
  if (!m->store || !m->store->Op) {
    std::fprintf(stderr, "reload_bench: the store did not load: %s\n", m->errMsg.c_str());
    return 1;
  }
  report("first load", firstMs);
  m->Update(bench::KeyMsg("K"));
  m->Update(bench::KeyMsg("q"));
  m->Update(bench::KeyMsg("down"));
  m->Update(bench::KeyMsg("R"));
  m->Update(bench::KeyMsg("q"));
  m->Update(bench::KeyMsg("enter"));
  m->Update(bench::KeyMsg("esc"));
  report("tables and details left");
  for (int i = 1; i <= reloads; ++i) {
    const double ms = bench::RunOnWorker(*m, m->Update(bench::KeyMsg("r")));
    if (!m->store || !m->store->Op) {
      std::fprintf(stderr, "reload_bench: reload %d failed: %s\n", i, m->errMsg.c_str());
      return 1;
    }
    report("after reload " + std::to_string(i), ms);
  }
  std::printf("%-24s %8.1f MiB\n", "peak",
              static_cast<double>(bench::ResidentKiB("VmHWM:")) / 1024);
  return 0;
}
