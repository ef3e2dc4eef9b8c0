// The main screen on a store of 1,000 accounts x 100 users built in memory
// (claims set directly, no files, no nsc; users signed with signing keys): one filter keystroke and
// one page down, each through Model::Update and Model::View as the event loop does it, and
// whole frames: the same keystroke drawn into an ncurses screen as the terminal draws it.
//
// tree_bench [benchmark flags]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "memory_store.h"
#include "nsc/store.h"
#include "term/draw.h"
#include "ui/app/messages.h"
#include "ui/app/model.h"

// Last: its macros (OK, ERR ...) would clash with the names above.
#include <curses.h>

namespace {

using namespace corvane;
using namespace corvane::bench;

constexpr int kAccounts = 1000;
constexpr int kUsers = 100;

std::shared_ptr<const nsc::Store> bigStore() {
  std::shared_ptr<nsc::Store> s = OperatorStore();
  s->Env.Account = "acct-0000";
  nsc::Operator& op = *s->Op;
  AddAccounts(*s, kAccounts);
  for (int a = 0; a < kAccounts; ++a) {
    nsc::Account& acct = op.Accounts[a];
    acct.Claims->Limits.Conn = -1;
    // Users are signed with a signing key, as "nsc add user -K" does, so
    // naming their issuer is not a look-up among the accounts.
    const std::string signingKey = FakeKey('A', a, 999999);
    acct.Claims->SigningKeys[signingKey] = std::nullopt;
    AddKey(*s, acct.Name, signingKey);
    s->Keys[signingKey].Signing = true;
    acct.Users.resize(kUsers);
  }
  // The users are made in a shuffled order: a real load decodes them on many
  // threads, so their texts lie scattered over the heap, not in row order,
  // and a pass over the rows pays for that.
  std::vector<std::pair<int, int>> order;
  for (int a = 0; a < kAccounts; ++a) {
    for (int u = 0; u < kUsers; ++u) order.emplace_back(a, u);
  }
  std::shuffle(order.begin(), order.end(), std::mt19937(42));
  for (const auto& [a, u] : order) {
    nsc::Account& acct = op.Accounts[a];
    char name[32];
    std::snprintf(name, sizeof name, "user-%04d-%02d", a, u);
    nsc::User& user = acct.Users[u];
    user.Name = name;
    user.Path = acct.Dir + "/users/" + user.Name + ".jwt";
    const std::string userKey = FakeKey('U', a, u);
    user.Claims = ClaimsFor<jwt::UserClaims>(user.Name, userKey, FakeKey('A', a, 999999));
    user.Claims->IssuerAccount = acct.Claims->Claims.Subject;
    user.Claims->User.Limits = {{}, {}, "", -1, -1, -1};
    user.Claims->Claims.Tags = {"team:" + std::to_string(u % 7)};
    user.Verified = true;
    user.Acct = &acct;
    AddKey(*s, user.Name, userKey);
    s->Creds[userKey] = "/bench/creds/" + user.Name + ".creds";
  }
  return s;
}

const std::shared_ptr<const nsc::Store>& store() {
  static const std::shared_ptr<const nsc::Store> s = bigStore();
  return s;
}

std::unique_ptr<ui::Model> loadedModel() {
  return LoadedModel(store());
}

// An ncurses screen of the model's size whose output goes to /dev/null: a
// frame costs what it costs on a terminal, less the terminal's own work.
class OffscreenTerminal {
 public:
  OffscreenTerminal() {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    out_ = std::fopen("/dev/null", "w");
    in_ = std::fopen("/dev/null", "r");
    screen_ = newterm("xterm-256color", out_, in_);
    if (screen_ == nullptr) return;
    resize_term(40, 120);
    start_color();
    use_default_colors();
    colors_ = COLORS;
  }
  ~OffscreenTerminal() {
    if (screen_ != nullptr) {
      endwin();
      delscreen(screen_);
    }
    std::fclose(out_);
    std::fclose(in_);
  }
  OffscreenTerminal(const OffscreenTerminal&) = delete;
  OffscreenTerminal& operator=(const OffscreenTerminal&) = delete;

  bool ok() const { return screen_ != nullptr; }
  void Draw(const std::string& view) const { term::DrawView(view, colors_); }

 private:
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  SCREEN* screen_ = nullptr;
  int colors_ = 0;
};

// One keystroke in the filter line, alternately typing the last character of
// the filter and deleting it, so every keystroke changes the rows; with a
// terminal, each frame is also drawn into it.
void filterKeystroke(benchmark::State& state, const std::string& filter,
                     const OffscreenTerminal* terminal = nullptr) {
  if (terminal != nullptr && !terminal->ok()) {
    state.SkipWithError("ncurses cannot set up an xterm-256color screen");
    return;
  }
  auto m = loadedModel();
  m->Update(KeyMsg("/"));
  for (char c : filter.substr(0, filter.size() - 1)) m->Update(KeyMsg(std::string(1, c)));
  const std::string last(1, filter.back());
  bool typed = false;
  size_t rows = 0;
  for (auto _ : state) {
    m->Update(KeyMsg(typed ? "backspace" : last));
    typed = !typed;
    std::string view = m->View();
    if (terminal != nullptr) terminal->Draw(view);
    benchmark::DoNotOptimize(view);
    rows += m->rows.size();
  }
  state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}

// "user-": every user matches, 101,001 rows.
void BM_FilterKeystrokeAllUsers(benchmark::State& state) {
  filterKeystroke(state, "user-");
}
BENCHMARK(BM_FilterKeystrokeAllUsers)->Unit(benchmark::kMillisecond);

// "user-0042-0": the users of one account, 12 rows.
void BM_FilterKeystrokeFewUsers(benchmark::State& state) {
  filterKeystroke(state, "user-0042-0");
}
BENCHMARK(BM_FilterKeystrokeFewUsers)->Unit(benchmark::kMillisecond);

// The same keystrokes as whole frames: key, update, view and drawing.
void BM_FrameFilterKeystrokeAllUsers(benchmark::State& state) {
  const OffscreenTerminal terminal;
  filterKeystroke(state, "user-", &terminal);
}
BENCHMARK(BM_FrameFilterKeystrokeAllUsers)->Unit(benchmark::kMillisecond);

void BM_FrameFilterKeystrokeFewUsers(benchmark::State& state) {
  const OffscreenTerminal terminal;
  filterKeystroke(state, "user-0042-0", &terminal);
}
BENCHMARK(BM_FrameFilterKeystrokeFewUsers)->Unit(benchmark::kMillisecond);

// A page down through the fully expanded tree (101,001 rows), back to the top
// at the end.
void BM_PageDown(benchmark::State& state) {
  auto m = loadedModel();
  m->Update(KeyMsg("*"));
  const int last = static_cast<int>(m->rows.size()) - 1;
  for (auto _ : state) {
    m->Update(KeyMsg(m->cursor == last ? "home" : "pgdown"));
    std::string view = m->View();
    benchmark::DoNotOptimize(view);
  }
  state.counters["rows"] = static_cast<double>(m->rows.size());
}
BENCHMARK(BM_PageDown)->Unit(benchmark::kMicrosecond);

// Expanding or collapsing every account: a rebuild of all rows.
void BM_ExpandAll(benchmark::State& state) {
  auto m = loadedModel();
  for (auto _ : state) {
    m->Update(KeyMsg("*"));
    std::string view = m->View();
    benchmark::DoNotOptimize(view);
  }
}
BENCHMARK(BM_ExpandAll)->Unit(benchmark::kMillisecond);

// The first load's message: the rows and the tree cache built from scratch.
void BM_LoadedMessage(benchmark::State& state) {
  for (auto _ : state) {
    auto m = loadedModel();
    std::string view = m->View();
    benchmark::DoNotOptimize(view);
  }
}
BENCHMARK(BM_LoadedMessage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
