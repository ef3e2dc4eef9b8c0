// The real corvane binary in tmux against a store made by the real nsc: it
// loads, shows the help, quits and gives the terminal back; with an nsc whose
// env fails it ends with "corvane: nsc env: ..." and status 1. Each test runs
// its own tmux server and kills it whatever happens.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "nsc/runner.h"
#include "support/sample_store.h"
#include "support/temp_store.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrompt = "e2e-ready> ";

// A tmux server of our own on a socket in a temporary directory.
class Tmux {
 public:
  Tmux() {
    std::string pattern = (fs::temp_directory_path() / "corvane-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    dir_ = pattern;
    nsc::Dirs tmux;
    tmux.Binary = "tmux";
    exec_ = nsc::Exec(tmux);
  }
  ~Tmux() {
    exec_.Run({"-S", socket(), "kill-server"});
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  const fs::path& Dir() const { return dir_; }

  // Starts the server with a 256-colour terminal and a plain shell whose
  // prompt we know; TERM inside is left to tmux.
  bool Start() {
    const nsc::Result r = exec_.Run({"-S",
                                     socket(),
                                     "-f",
                                     "/dev/null",
                                     "start-server",
                                     ";",
                                     "set",
                                     "-g",
                                     "default-terminal",
                                     "tmux-256color",
                                     ";",
                                     "set-environment",
                                     "-g",
                                     "-u",
                                     "NO_COLOR",
                                     ";",
                                     "new-session",
                                     "-d",
                                     "-s",
                                     "e2e",
                                     "-x",
                                     "100",
                                     "-y",
                                     "30",
                                     "env",
                                     std::string("PS1=") + kPrompt,
                                     "/bin/sh"});
    EXPECT_TRUE(r.OK()) << r.Output();
    return r.OK() &&
           WaitFor([](const std::string& s) { return s.find("e2e-ready>") != std::string::npos; });
  }

  // Types a line into the shell and presses enter.
  void Line(const std::string& text) {
    exec_.Run({"-S", socket(), "send-keys", "-t", "e2e", "-l", text});
    exec_.Run({"-S", socket(), "send-keys", "-t", "e2e", "Enter"});
  }

  void Keys(const std::string& key) { exec_.Run({"-S", socket(), "send-keys", "-t", "e2e", key}); }

  std::string Capture() const {
    return exec_.Run({"-S", socket(), "capture-pane", "-p", "-t", "e2e"}).Stdout;
  }

  // Polls the pane until pred holds, for at most ten seconds.
  bool WaitFor(const std::function<bool(const std::string&)>& pred) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      last_ = Capture();
      if (pred(last_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  bool WaitForText(const std::string& text) {
    return WaitFor([&](const std::string& s) { return s.find(text) != std::string::npos; });
  }

  const std::string& Last() const { return last_; }

 private:
  std::string socket() const { return (dir_ / "tmux.sock").string(); }

  fs::path dir_;
  nsc::Exec exec_;
  std::string last_;
};

// The last line of the pane that is not blank.
std::string LastLine(const std::string& pane) {
  std::string last;
  size_t start = 0;
  while (start < pane.size()) {
    size_t nl = pane.find('\n', start);
    if (nl == std::string::npos) nl = pane.size();
    const std::string line = pane.substr(start, nl - start);
    if (line.find_first_not_of(' ') != std::string::npos) last = line;
    start = nl + 1;
  }
  return last;
}

std::string Binary() {
  const char* binary = getenv("CORVANE_BINARY");
  return binary ? binary : "";
}

TEST(InterfaceE2ETest, LoadsShowsHelpQuitsAndRestoresTheTerminal) {
  ASSERT_FALSE(Binary().empty()) << "CORVANE_BINARY is not set";
  testing::TempStore store;
  testing::MakeSampleStore(store);
  Tmux tmux;
  ASSERT_TRUE(tmux.Start()) << tmux.Last();

  tmux.Line(Binary() + " -H " + store.Dir().string());
  ASSERT_TRUE(tmux.WaitForText("NATS security settings for operator acme")) << tmux.Last();
  EXPECT_TRUE(tmux.WaitForText("alpha")) << tmux.Last();

  tmux.Keys("?");
  ASSERT_TRUE(tmux.WaitForText("corvane — Help")) << tmux.Last();
  EXPECT_NE(tmux.Last().find("esc/q back"), std::string::npos);

  tmux.Keys("q");
  ASSERT_TRUE(tmux.WaitFor([](const std::string& s) {
    return s.find("corvane — Help") == std::string::npos &&
           s.find("NATS security settings") != std::string::npos;
  })) << tmux.Last();

  tmux.Keys("q");
  ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return LastLine(s) == "e2e-ready>"; }))
      << tmux.Last();
  const std::string pane = tmux.Last();
  EXPECT_EQ(pane.find("NATS security settings"), std::string::npos) << pane;
  EXPECT_EQ(pane.find('\x1b'), std::string::npos) << pane;
  EXPECT_EQ(pane.find("^["), std::string::npos) << pane;
  EXPECT_EQ(pane.find("[?"), std::string::npos) << pane;
}

TEST(InterfaceE2ETest, UnreadableEnvironmentEndsWithTheErrorAndStatusOne) {
  ASSERT_FALSE(Binary().empty()) << "CORVANE_BINARY is not set";
  Tmux tmux;
  const fs::path nsc = tmux.Dir() / "bad-nsc";
  std::ofstream(nsc) << "#!/bin/sh\necho 'Error: no environment here' >&2\nexit 1\n";
  fs::permissions(nsc, fs::perms::owner_all);
  const fs::path err = tmux.Dir() / "stderr.txt";
  ASSERT_TRUE(tmux.Start()) << tmux.Last();

  tmux.Line(Binary() + " -nsc " + nsc.string() + " 2>" + err.string() + "; echo \"exit-$?-\"");
  // The typed line holds "exit-$?-"; only the shell's echo starts a line with it.
  ASSERT_TRUE(tmux.WaitForText("\nexit-")) << tmux.Last();
  EXPECT_NE(tmux.Last().find("\nexit-1-\n"), std::string::npos) << tmux.Last();
  EXPECT_TRUE(tmux.WaitFor([](const std::string& s) { return LastLine(s) == "e2e-ready>"; }))
      << tmux.Last();

  std::ifstream in(err);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.rfind("corvane: nsc env: ", 0), 0u) << text;
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

}  // namespace
}  // namespace corvane
