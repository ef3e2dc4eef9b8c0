// The keys table ("K") on a store of 1,000 accounts x 100 users built in
// memory (claims set directly, no files, no nsc): 101,001 keys. One iteration
// opens the table from the main screen, draws it and leaves it, through
// Model::Update and Model::View as the event loop does: a frame is 16 ms.
// The first opening after a load is measured apart from the later ones, and
// so are an opening before the worker built the table and what building the
// table costs the worker that does it after a load.
//
// keys_bench [benchmark flags]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "memory_store.h"
#include "nsc/store.h"
#include "term/cmd.h"
#include "term/msg.h"
#include "ui/app/model.h"
#include "ui/tables/table.h"

namespace {

using namespace corvane;
using namespace corvane::bench;

constexpr int kAccounts = 1000;
constexpr int kUsers = 100;

// Every key listed with the kind nsc gives it, from its prefix letter.
std::shared_ptr<const nsc::Store> bigStore() {
  std::shared_ptr<nsc::Store> s = OperatorStore();
  nsc::Operator& op = *s->Op;
  AddAccounts(*s, kAccounts);
  for (int a = 0; a < kAccounts; ++a) {
    nsc::Account& acct = op.Accounts[a];
    acct.Users.resize(kUsers);
    for (int u = 0; u < kUsers; ++u) {
      nsc::User& user = acct.Users[u];
      char name[32];
      std::snprintf(name, sizeof name, "user-%04d-%02d", a, u);
      user.Name = name;
      user.Path = acct.Dir + "/users/" + user.Name + ".jwt";
      user.Claims = ClaimsFor<jwt::UserClaims>(user.Name, FakeKey('U', a, u), FakeKey('A', a, 0));
      user.Verified = true;
      user.Acct = &acct;
      AddKey(*s, user.Name, FakeKey('U', a, u));
    }
  }
  for (auto& [pub, key] : s->Keys) {
    key.ExpectedKind = pub[0] == 'O' ? "operator" : pub[0] == 'A' ? "account" : "user";
  }
  s->KeysListed = true;
  return s;
}

const std::shared_ptr<const nsc::Store>& store() {
  static const std::shared_ptr<const nsc::Store> s = bigStore();
  return s;
}

// VmRSS of this process in MiB, or -1 when /proc cannot tell.
double residentMiB() {
  const long kib = bench::ResidentKiB();
  return kib < 0 ? -1 : static_cast<double>(kib) / 1024;
}

// A model loaded as the event loop loads it: the commands the load hands
// back (the keys table built on a worker) run, their messages come back, and
// the screen is drawn after each message.
std::unique_ptr<ui::Model> LoadedAsTheLoopDoes(std::shared_ptr<const nsc::Store> s) {
  auto m = ui::New(std::make_shared<NoRunner>(), nsc::Dirs{});
  m->Update(term::Msg{term::WindowSizeMsg{120, 40}});
  auto loaded = std::make_shared<ui::LoadedMsg>();
  loaded->store = std::move(s);
  term::Cmd cmd = m->Update(term::Msg{std::shared_ptr<term::AppMsg>(loaded)});
  benchmark::DoNotOptimize(m->View());
  if (!cmd) return m;
  const term::Msg msg = cmd();
  std::vector<term::Cmd> each = term::BatchCmds(msg);
  if (each.empty()) each.push_back([msg] { return msg; });
  for (const term::Cmd& c : each) {
    m->Update(c());
    benchmark::DoNotOptimize(m->View());
  }
  return m;
}

// Opens the keys table, draws it and leaves it; false when it did not open.
bool openDrawLeave(ui::Model& m) {
  m.Update(KeyMsg("K"));
  std::string view = m.View();
  benchmark::DoNotOptimize(view);
  const bool opened = m.scr == ui::screenTable;
  m.Update(KeyMsg("esc"));
  return opened;
}

// What the worker spends after each load building the table, off the
// interface's thread, and what the resident set grows by for it. Registered
// first: a table built before would leave memory for this one to reuse.
void BM_KeysTableBuiltAfterTheLoad(benchmark::State& state) {
  store();  // made before the first measure
  double grown = -1;
  std::optional<ui::Table> t;
  for (auto _ : state) {
    state.PauseTiming();
    t.reset();
    const double before = residentMiB();
    state.ResumeTiming();
    t = ui::KeysTableOf(store());
    state.PauseTiming();
    // Only the first table shows what one holds: a later one reuses the
    // memory the one before it let go of.
    if (grown < 0) grown = residentMiB() - before;
    benchmark::DoNotOptimize(t);
    state.ResumeTiming();
  }
  state.counters["MiB_held"] = grown;
}
BENCHMARK(BM_KeysTableBuiltAfterTheLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

// Opening the table again on the same loaded store.
void BM_KeysTable(benchmark::State& state) {
  auto m = LoadedModel(store());
  openDrawLeave(*m);
  for (auto _ : state) {
    if (!openDrawLeave(*m)) {
      state.SkipWithError("the table did not open");
      return;
    }
  }
  state.counters["keys"] = static_cast<double>(store()->Keys.size());
}
BENCHMARK(BM_KeysTable)->Unit(benchmark::kMillisecond);

// The first opening after a load: each iteration on a model just loaded,
// its keys table built on the worker the load hands it to.
void BM_KeysTableFirstOpen(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto m = LoadedAsTheLoopDoes(store());
    state.ResumeTiming();
    if (!openDrawLeave(*m)) {
      state.SkipWithError("the table did not open");
      return;
    }
    state.PauseTiming();
    m.reset();
    state.ResumeTiming();
  }
  state.counters["keys"] = static_cast<double>(store()->Keys.size());
}
BENCHMARK(BM_KeysTableFirstOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

// "K" pressed before the worker that builds the table after the load got to
// it (it first frees the store the load replaced): the table is built on the
// interface's thread then, and the worker brings that same one.
void BM_KeysTableOpenedBeforeItIsBuilt(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto m = ui::New(std::make_shared<NoRunner>(), nsc::Dirs{});
    m->Update(term::Msg{term::WindowSizeMsg{120, 40}});
    auto loaded = std::make_shared<ui::LoadedMsg>();
    loaded->store = store();
    const term::Cmd build = m->Update(term::Msg{std::shared_ptr<term::AppMsg>(loaded)});
    benchmark::DoNotOptimize(m->View());
    state.ResumeTiming();
    if (!openDrawLeave(*m)) {
      state.SkipWithError("the table did not open");
      return;
    }
    state.PauseTiming();
    if (build) m->Update(build());
    m.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_KeysTableOpenedBeforeItIsBuilt)->Unit(benchmark::kMillisecond)->Iterations(5);

// What the resident set grows by over the first opening, and over each later
// one (the table left each time, as a user does).
void BM_KeysTableResidentGrowth(benchmark::State& state) {
  auto m = LoadedAsTheLoopDoes(store());
  const double loaded = residentMiB();
  openDrawLeave(*m);
  const double before = residentMiB();
  for (auto _ : state) {
    if (!openDrawLeave(*m)) {
      state.SkipWithError("the table did not open");
      return;
    }
  }
  state.counters["MiB_first_opening"] = before - loaded;
  state.counters["MiB_per_opening"] =
      (residentMiB() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_KeysTableResidentGrowth)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
