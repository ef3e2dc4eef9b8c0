#pragma once
// A Runner for tests: answers each nsc run with a function of its arguments
// and records the argument lists it was asked to run.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "nsc/runner.h"

namespace corvane::testing {

class FakeRunner : public nsc::Runner {
 public:
  using Handler = std::function<nsc::Result(const nsc::ArgList&)>;
  explicit FakeRunner(Handler handler) : handler_(std::move(handler)) {}

  /// The handler's answer, with Args set to the arguments; safe from any thread.
  nsc::Result Run(const nsc::ArgList& args) const override;
  /// Every argument list run so far, in order.
  std::vector<nsc::ArgList> Calls() const;

 private:
  Handler handler_;
  mutable std::mutex mu_;
  mutable std::vector<nsc::ArgList> calls_;
};

/// A successful run that printed the given standard output.
nsc::Result Printed(const std::string& out);
/// A failed run (exit status 1) that printed the given standard error.
nsc::Result Failed(const std::string& err);
/// A run that printed both streams; with a reason it failed with that error
/// and exit code, otherwise it succeeded.
nsc::Result Ran(std::string out, std::string err, const char* why = nullptr, int code = 1);

/// The rows of an `nsc env` table that name the store directory and the
/// current operator and account (empty ones are printed empty, as nsc does).
std::string EnvTable(const std::string& storeDir, const std::string& op = "",
                     const std::string& account = "");

}  // namespace corvane::testing
