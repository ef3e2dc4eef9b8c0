// The main screen on a store of 1,000 accounts x 100 users built in memory
// (claims set directly, no files, no nsc; users signed with signing keys): one filter keystroke and
// one page down, each through Model::Update and Model::View as the event loop does it.
//
// tree_bench [benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "nsc/store.h"
#include "ui/app/messages.h"
#include "ui/app/model.h"

namespace {

using namespace corvane;

constexpr int kAccounts = 1000;
constexpr int kUsers = 100;

// The interface never runs nsc here: loads are handed to it as messages.
class NoRunner : public nsc::Runner {
 public:
  nsc::Result Run(const nsc::ArgList& args) const override {
    nsc::Result r;
    r.Args = args;
    return r;
  }
};

std::string key(char prefix, int a, int u) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%cBENCH%06dX%06d", prefix, a, u);
  std::string k = buf;
  k.resize(56, 'Q');
  return k;
}

template <typename Claims>
Claims claimsFor(const std::string& name, const std::string& sub, const std::string& iss) {
  Claims c;
  c.Claims.Name = name;
  c.Claims.Subject = sub;
  c.Claims.Issuer = iss;
  c.Claims.IssuedAt = 1700000000;
  return c;
}

void addKey(nsc::Store& s, const std::string& name, const std::string& pub) {
  nsc::KeyInfo k;
  k.Name = name;
  k.Pub = pub;
  k.KeyPath = "/keys/" + pub + ".nk";
  s.Keys.emplace(pub, std::move(k));
}

std::shared_ptr<const nsc::Store> bigStore() {
  auto s = std::make_shared<nsc::Store>();
  s->Env.StoreDir = "/bench/store";
  s->Env.Account = "acct-0000";
  s->Operators = {"bench"};
  s->Op = std::make_unique<nsc::Operator>();
  nsc::Operator& op = *s->Op;
  op.Name = "bench";
  op.Dir = "/bench/store/bench";
  op.Path = op.Dir + "/bench.jwt";
  const std::string opKey = key('O', 0, 0);
  op.Claims = claimsFor<jwt::OperatorClaims>("bench", opKey, opKey);
  op.Verified = true;
  addKey(*s, "bench", opKey);
  op.Accounts.resize(kAccounts);
  for (int a = 0; a < kAccounts; ++a) {
    char name[32];
    std::snprintf(name, sizeof name, "acct-%04d", a);
    nsc::Account& acct = op.Accounts[a];
    acct.Name = name;
    acct.Dir = op.Dir + "/accounts/" + acct.Name;
    acct.Path = acct.Dir + "/" + acct.Name + ".jwt";
    const std::string acctKey = key('A', a, 0);
    acct.Claims = claimsFor<jwt::AccountClaims>(acct.Name, acctKey, opKey);
    acct.Claims->Limits.Conn = -1;
    acct.Verified = true;
    acct.Op = &op;
    addKey(*s, acct.Name, acctKey);
    // Users are signed with a signing key, as "nsc add user -K" does, so
    // naming their issuer is not a look-up among the accounts.
    const std::string signingKey = key('A', a, 999999);
    acct.Claims->SigningKeys[signingKey] = std::nullopt;
    addKey(*s, acct.Name, signingKey);
    s->Keys[signingKey].Signing = true;
    acct.Users.resize(kUsers);
    for (int u = 0; u < kUsers; ++u) {
      std::snprintf(name, sizeof name, "user-%04d-%02d", a, u);
      nsc::User& user = acct.Users[u];
      user.Name = name;
      user.Path = acct.Dir + "/users/" + user.Name + ".jwt";
      const std::string userKey = key('U', a, u);
      user.Claims = claimsFor<jwt::UserClaims>(user.Name, userKey, signingKey);
      user.Claims->IssuerAccount = acctKey;
      user.Claims->User.Limits = {{}, {}, "", -1, -1, -1};
      user.Claims->Claims.Tags = {"team:" + std::to_string(u % 7)};
      user.Verified = true;
      user.Acct = &acct;
      addKey(*s, user.Name, userKey);
      s->Creds[userKey] = "/bench/creds/" + user.Name + ".creds";
    }
  }
  return s;
}

const std::shared_ptr<const nsc::Store>& store() {
  static const std::shared_ptr<const nsc::Store> s = bigStore();
  return s;
}

term::Msg key(const std::string& name) {
  term::KeyMsg k;
  k.key = name;
  if (name.size() == 1) k.runes = name;
  return term::Msg{k};
}

std::unique_ptr<ui::Model> loadedModel() {
  auto m = ui::New(std::make_shared<NoRunner>(), nsc::Dirs{});
  m->Update(term::Msg{term::WindowSizeMsg{120, 40}});
  auto loaded = std::make_shared<ui::LoadedMsg>();
  loaded->store = store();
  m->Update(term::Msg{std::shared_ptr<term::AppMsg>(loaded)});
  return m;
}

// One keystroke in the filter line, alternately typing the last character of
// the filter and deleting it, so every keystroke changes the rows.
void filterKeystroke(benchmark::State& state, const std::string& filter) {
  auto m = loadedModel();
  m->Update(key("/"));
  for (char c : filter.substr(0, filter.size() - 1)) m->Update(key(std::string(1, c)));
  const std::string last(1, filter.back());
  bool typed = false;
  size_t rows = 0;
  for (auto _ : state) {
    m->Update(key(typed ? "backspace" : last));
    typed = !typed;
    std::string view = m->View();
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

// A page down through the fully expanded tree (101,001 rows), back to the top
// at the end.
void BM_PageDown(benchmark::State& state) {
  auto m = loadedModel();
  m->Update(key("*"));
  const int last = static_cast<int>(m->rows.size()) - 1;
  for (auto _ : state) {
    m->Update(key(m->cursor == last ? "home" : "pgdown"));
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
    m->Update(key("*"));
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
