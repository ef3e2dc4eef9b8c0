#include "support/stand_in_nsc.h"

#include <chrono>
#include <thread>

#include "nsc/runner.h"
#include "support/fake_runner.h"

namespace corvane::testing {

std::string SlowNsc(const ScratchDir& dir, const std::filesystem::path& slow,
                    const std::string& more) {
  // The env table and the slow path are shell-quoted. more is pasted unquoted between the slow
  // clause and the default clause, so it must consist of whole case clauses.
  return dir.Script("nsc", "case \"$1\" in env) printf %s " +
                               nsc::ShellQuote(EnvTable("/tmp/store", "acme")) + " ;; slow) : > " +
                               nsc::ShellQuote(slow.string()) + "; exec sleep 60 ;; " + more +
                               " *) echo ok ;; esac");
}

bool WaitForFile(const std::filesystem::path& path) {
  // 3000 checks 10 ms apart make the thirty-second wait; one last check follows the loop.
  for (int i = 0; i < 3000; ++i) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::filesystem::exists(path);
}

}  // namespace corvane::testing
