/*
 * Records each argument list passed to Run under a mutex, then answers with the Result the stored
 * handler returns for those arguments, stamped with them. Calls returns a copy of that record.
 * Printed, Failed and Ran build Results for handlers to return, and EnvTable builds text laid out
 * like the table nsc env prints.
 */
#include "support/fake_runner.h"

namespace corvane::testing {

nsc::Result FakeRunner::Run(const nsc::ArgList& args) const {
  {
    // Only the append is locked, so the handler runs unlocked and Runs from several threads can
    // overlap.
    std::lock_guard<std::mutex> lock(mu_);
    calls_.push_back(args);
  }
  nsc::Result r = handler_(args);
  // Stamped here, so a handler never needs to fill in Args itself.
  r.Args = args;
  return r;
}

std::vector<nsc::ArgList> FakeRunner::Calls() const {
  std::lock_guard<std::mutex> lock(mu_);
  // A copy is returned, so a caller may read it while other Runs keep appending.
  return calls_;
}

nsc::Result Printed(const std::string& out) {
  nsc::Result r;
  r.Stdout = out;
  return r;
}

nsc::Result Failed(const std::string& err) {
  nsc::Result r;
  r.Stderr = err;
  r.ExitCode = 1;
  r.Err = Error("exit status 1");
  return r;
}

// A null why leaves the Result a success, with code ignored; otherwise code and an Error carrying
// why are set together.
nsc::Result Ran(std::string out, std::string err, const char* why, int code) {
  nsc::Result r;
  r.Stdout = std::move(out);
  r.Stderr = std::move(err);
  if (why) {
    r.ExitCode = code;
    r.Err = Error(why);
  }
  return r;
}

std::string EnvTable(const std::string& storeDir, const std::string& op,
                     const std::string& account) {
  // Each row puts the key and value in separate cells, with an empty cell between them.
  auto row = [](const std::string& key, const std::string& value) {
    return "| " + key + " |     | " + value + " |\n";
  };
  return "+------+\n| NSC Environment |\n+------+\n" + row("Current Store Dir", storeDir) +
         row("Current Operator", op) + row("Current Account", account) + "+------+\n";
}

}  // namespace corvane::testing
