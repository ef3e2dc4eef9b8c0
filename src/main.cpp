// corvane's entry: reads the flags, prints the version, makes sure nsc can be
// run, then prints the store (-json, -tree) or starts the interface.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/printable.h"
#include "nsc/children.h"
#include "nsc/command_line.h"
#include "nsc/dump.h"
#include "nsc/runner.h"
#include "nsc/signer.h"
#include "ui/app/model.h"

namespace {

constexpr const char* kVersion = "corvane 1.0.3";
constexpr const char* kNscProject = "https://github.com/nats-io/nsc";

}  // namespace

int main(int argc, char** argv) {
  corvane::nsc::CommandLine cmd;
  if (const auto status = corvane::nsc::ParseCommandLine({argv + (argc > 0 ? 1 : 0), argv + argc},
                                                         cmd, std::cerr)) {
    return *status;
  }
  const corvane::nsc::Dirs& dirs = cmd.dirs;
  if (cmd.version) {
    std::cout << kVersion << "\n";
    return 0;
  }
  if (const auto why = corvane::nsc::UserSeedGiven(dirs.Key)) {
    std::cerr << "corvane: " << corvane::base::Printable(*why) << "\n";
    return 1;
  }
  if (const auto found = dirs.Available(); !found) {
    std::cerr << "corvane: " << corvane::base::Printable(found.error().Message())
              << " (install nsc: " << kNscProject << ")\n";
    return 1;
  }
  const corvane::nsc::Exec exec(dirs);
  if (cmd.json || cmd.tree) {
    // A reader that goes away is a failed write, reported with status 1, not
    // a signal that ends corvane without a word.
    std::signal(SIGPIPE, SIG_IGN);
    corvane::nsc::EndRunsOnSignals();
    std::unique_ptr<corvane::nsc::Store> store;
    const int status = corvane::nsc::dump(exec, cmd.json, std::cout, std::cerr, &store);
    // Everything is written: end without taking the store apart piece by piece.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
  }
  const auto ran = corvane::ui::Run(std::make_shared<corvane::nsc::Exec>(exec), dirs, cmd.mouse);
  if (!ran) {
    std::cerr << "corvane: " << corvane::base::Printable(ran.error().Message()) << "\n";
    return 1;
  }
  return *ran;
}
