// Screens that draw one very long value: a user allowed to publish to 6,000
// subjects (a size users have), built in memory. One
// iteration draws the user editor with the cursor moved once, or opens, draws
// and leaves the user's details, through Model::Update and Model::View as the
// event loop does: a frame is 16 ms. BM_FitLongList fits the list's text
// alone, as each of those screens does for the row that shows it.
//
// long_text_bench [benchmark flags]
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "memory_store.h"
#include "nsc/claims.h"
#include "nsc/store.h"
#include "ui/app/model.h"
#include "ui/styles/fit.h"

namespace {

using namespace corvane;
using namespace corvane::bench;

constexpr int kSubjects = 6000;

std::vector<std::string> subjects() {
  std::vector<std::string> out;
  for (int i = 0; i < kSubjects; ++i) out.push_back("orders.region" + std::to_string(i) + ".>");
  return out;
}

// One account with one user whose publish allow list holds kSubjects subjects.
std::shared_ptr<const nsc::Store> store() {
  static const std::shared_ptr<const nsc::Store> s = [] {
    std::shared_ptr<nsc::Store> s = OperatorStore();
    AddAccounts(*s, 1);
    nsc::Account& acct = s->Op->Accounts[0];
    acct.Users.resize(1);
    nsc::User& user = acct.Users[0];
    user.Name = "wide";
    user.Path = acct.Dir + "/users/wide.jwt";
    user.Claims = ClaimsFor<jwt::UserClaims>("wide", FakeKey('U', 0, 0), FakeKey('A', 0, 0));
    user.Claims->User.Perms.Pub.Allow = subjects();
    user.Verified = true;
    user.Acct = &acct;
    AddKey(*s, "wide", FakeKey('U', 0, 0));
    return std::shared_ptr<const nsc::Store>(std::move(s));
  }();
  return s;
}

// A model with the cursor on the user's row.
std::unique_ptr<ui::Model> onUser() {
  auto m = LoadedModel(store());
  for (const char* key : {"down", "right", "down"}) m->Update(KeyMsg(key));
  return m;
}

void BM_UserEditorFrame(benchmark::State& state) {
  auto m = onUser();
  m->Update(KeyMsg("e"));
  if (m->scr != ui::screenEditor) {
    state.SkipWithError("the editor did not open");
    return;
  }
  bool down = true;
  for (auto _ : state) {
    // Up and down between the rows, so that the list's row is drawn both
    // under the cursor and not.
    m->Update(KeyMsg(down ? "down" : "up"));
    down = !down;
    std::string view = m->View();
    benchmark::DoNotOptimize(view);
  }
}
BENCHMARK(BM_UserEditorFrame)->Unit(benchmark::kMillisecond);

void BM_UserDetails(benchmark::State& state) {
  auto m = onUser();
  for (auto _ : state) {
    m->Update(KeyMsg("enter"));
    std::string view = m->View();
    benchmark::DoNotOptimize(view);
    if (m->scr != ui::screenDetails) {
      state.SkipWithError("the details did not open");
      return;
    }
    m->Update(KeyMsg("esc"));
  }
}
BENCHMARK(BM_UserDetails)->Unit(benchmark::kMillisecond);

void BM_FitLongList(benchmark::State& state) {
  const std::string text = nsc::JoinList(subjects());
  for (auto _ : state) {
    std::string fitted = ui::fitLeft(text, 80);
    benchmark::DoNotOptimize(fitted);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_FitLongList)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
