// corvane -tree and -json as processes on stores that hang nsc: a FIFO among
// the files nsc reads is seen and the nsc that would read it not run, and an
// nsc that hangs where corvane cannot foresee it is ended with corvane.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "nsc/store.h"
#include "support/bounded_run.h"
#include "support/processes.h"
#include "support/scratch_dir.h"
#include "support/temp_store.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class HostileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* binary = getenv("CORVANE_BINARY");
    ASSERT_NE(binary, nullptr) << "CORVANE_BINARY is not set";
    corvane_.Binary = binary;
    temp_.Nsc({"add", "operator", "-n", "acme"});
    temp_.Nsc({"add", "account", "-n", "A"});
    temp_.Nsc({"add", "user", "-a", "A", "-n", "u"});
  }

  nsc::Dirs corvane_;
  testing::TempStore temp_;
};

TEST_F(HostileStoreTest, DumpsOfAStoreWithAFifoEndAndSayWhichFileStopsNsc) {
  const fs::path fifo = temp_.Dir() / "acme" / "accounts" / "A" / "users" / "evil.jwt";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string warning = "list keys: not run: nsc would block reading " + fifo.string() +
                              ", which is not a regular file; remove it";
  const nsc::Exec corvane(corvane_);
  const std::string dir = temp_.Dir().string();

  const testing::BoundedRun tree = testing::RunBounded(corvane, {"-tree", "-H", dir}, 60s);
  ASSERT_FALSE(tree.blocked) << "corvane -tree hung";
  EXPECT_EQ(tree.result.ExitCode, 0);
  EXPECT_EQ(tree.result.Stderr, "corvane: warning: " + warning + "\n");
  EXPECT_NE(tree.result.Stdout.find("user      evil"), std::string::npos) << tree.result.Stdout;
  EXPECT_EQ(tree.result.Stdout.find("no key"), std::string::npos) << tree.result.Stdout;

  const testing::BoundedRun json = testing::RunBounded(corvane, {"-json", "-H", dir}, 60s);
  ASSERT_FALSE(json.blocked) << "corvane -json hung";
  EXPECT_EQ(json.result.ExitCode, 0);
  EXPECT_EQ(json.result.Stderr, "");
  EXPECT_NE(json.result.Stdout.find("\"warnings\": [\n    \"" + warning + "\"\n  ]"),
            std::string::npos)
      << json.result.Stdout.substr(json.result.Stdout.size() - 400);
}

// nsc reads its configuration and the operator's JWT on every run, nsc env
// first: a FIFO in either place is named before any nsc starts. The
// operator, which the configuration names, is shown refused.
TEST_F(HostileStoreTest, AFifoEveryNscRunReadsStopsTheLoadBeforeNscStarts) {
  const nsc::Exec corvane(corvane_);
  const std::string dir = temp_.Dir().string();
  for (const fs::path& file : {temp_.Dir() / "acme" / "acme.jwt", temp_.Dir() / "nsc.json"}) {
    SCOPED_TRACE(file.string());
    const fs::path kept = file.string() + ".kept";
    fs::rename(file, kept);
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    const testing::BoundedRun tree = testing::RunBounded(corvane, {"-tree", "-H", dir}, 60s);
    ASSERT_FALSE(tree.blocked) << "corvane -tree hung";
    const std::string blocked = "nsc env not run: nsc would block reading " + file.string() +
                                ", which is not a regular file; remove it\n";
    if (file.filename() == "nsc.json") {
      EXPECT_EQ(tree.result.ExitCode, 1);
      EXPECT_EQ(tree.result.Stderr, "corvane: " + blocked);
    } else {
      EXPECT_EQ(tree.result.ExitCode, 0);
      EXPECT_EQ(tree.result.Stderr, "corvane: warning: operator acme: open " + file.string() +
                                        ": not a regular file\ncorvane: warning: " + blocked);
      EXPECT_EQ(tree.result.Stdout, "operator  acme                       never  [UNVERIFIED]\n");
    }
    fs::remove(file);
    fs::rename(kept, file);
  }
  // Put back, the store loads again.
  const testing::BoundedRun tree = testing::RunBounded(corvane, {"-tree", "-H", dir}, 60s);
  ASSERT_FALSE(tree.blocked) << "corvane -tree hung";
  EXPECT_EQ(tree.result.ExitCode, 0) << tree.result.Stderr;
}

// An nsc list keys that never ends, for a reason corvane cannot foresee (an
// nsc on the search path that hangs there): a signal that ends corvane ends
// that nsc too.
TEST_F(HostileStoreTest, ASignalThatEndsADumpEndsItsNsc) {
  const auto real = nsc::Dirs{}.Available();
  ASSERT_TRUE(real.has_value()) << real.error().Message();
  testing::ScratchDir bin("corvane-bin");
  bin.Script("nsc", "case \" $* \" in *\" list keys \"*) while :; do sleep 1; done ;; esac\n"
                    "exec '" + *real + "' \"$@\"\n");
  struct SearchPath {
    std::string kept = getenv("PATH") != nullptr ? getenv("PATH") : "";
    ~SearchPath() { setenv("PATH", kept.c_str(), 1); }
  } searchPath;
  ASSERT_EQ(setenv("PATH", (bin.Path().string() + ":" + searchPath.kept).c_str(), 1), 0);

  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    const pid_t pid = testing::Spawn({corvane_.Binary, "-tree", "-H", temp_.Dir().string()});
    ASSERT_GT(pid, 0);
    // The load runs nsc env, then nsc list keys, which hangs.
    std::vector<pid_t> nsc;
    for (int i = 0; i < 1000 && nsc.empty(); ++i) {
      std::this_thread::sleep_for(20ms);
      for (pid_t child : testing::ChildrenOf(pid)) {
        std::ifstream cmd("/proc/" + std::to_string(child) + "/cmdline");
        const std::string line((std::istreambuf_iterator<char>(cmd)), {});
        if (line.find(std::string("list") + '\0' + "keys") != std::string::npos) {
          nsc.push_back(child);
        }
      }
    }
    ASSERT_EQ(nsc.size(), 1u) << "nsc list keys never started";
    ASSERT_EQ(kill(pid, sig), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    bool gone = false;
    for (int i = 0; i < 250 && !gone; ++i) {
      gone = testing::Ended(nsc[0]);
      if (!gone) std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(gone) << "nsc " << nsc[0] << " outlived corvane";
    if (!gone) kill(nsc[0], SIGKILL);
  }
}

}  // namespace
}  // namespace corvane
