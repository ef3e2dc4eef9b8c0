// The screens that name every revoked key of an account, on the large stores
// users reported them slow on, built in memory (claims set directly, no files,
// no nsc): an account of 20,000 users with 5,000 of them revoked, and the last
// account of a 1,000 x 100 store revoking 1,121 keys of users all over it. One
// iteration opens the screen from the account's row ("R": the revoked users
// table, "enter": the details), draws it and leaves it, through Model::Update
// and Model::View as the event loop does: a frame is 16 ms.
//
// revocations_bench [benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "memory_store.h"
#include "nsc/store.h"
#include "term/msg.h"
#include "ui/app/messages.h"
#include "ui/app/model.h"

namespace {

using namespace corvane;
using namespace corvane::bench;

// accounts x users, every user's key listed; revoke(store) then fills in the revocations.
template <typename Revoke>
std::shared_ptr<const nsc::Store> makeStore(int accounts, int users, Revoke revoke) {
  std::shared_ptr<nsc::Store> s = OperatorStore();
  nsc::Operator& op = *s->Op;
  AddAccounts(*s, accounts);
  for (int a = 0; a < accounts; ++a) {
    nsc::Account& acct = op.Accounts[a];
    acct.Users.resize(users);
    for (int u = 0; u < users; ++u) {
      nsc::User& user = acct.Users[u];
      char uname[32];
      std::snprintf(uname, sizeof uname, "user-%04d-%05d", a, u);
      user.Name = uname;
      user.Path = acct.Dir + "/users/" + user.Name + ".jwt";
      user.Claims = ClaimsFor<jwt::UserClaims>(user.Name, FakeKey('U', a, u), FakeKey('A', a, 0));
      user.Verified = true;
      user.Acct = &acct;
      AddKey(*s, user.Name, FakeKey('U', a, u));
    }
  }
  revoke(op.Accounts.back());
  return s;
}

// One account of 20,000 users, 5,000 of them (every fourth) revoked.
std::shared_ptr<const nsc::Store> bigAccount() {
  static const auto s = makeStore(1, 20000, [](nsc::Account& acct) {
    for (int u = 0; u < 20000; u += 4)
      acct.Claims->Revocations[FakeKey('U', 0, u)] = 1700000000 + u;
  });
  return s;
}

// 1,000 accounts x 100 users; the last account revokes 1,121 keys: users of
// accounts all over the store, and 21 keys of no entity.
std::shared_ptr<const nsc::Store> bigStore() {
  static const auto s = makeStore(1000, 100, [](nsc::Account& acct) {
    for (int i = 0; i < 1100; ++i) {
      acct.Claims->Revocations[FakeKey('U', (i * 37) % 1000, i % 97)] = 1700000000 + i;
    }
    for (int i = 0; i < 21; ++i) acct.Claims->Revocations[FakeKey('U', 5000, i)] = 1700000000;
  });
  return s;
}

// A model on the store with the cursor on its last account's row.
std::unique_ptr<ui::Model> onLastAccount(const std::shared_ptr<const nsc::Store>& store) {
  auto m = LoadedModel(store);
  m->Update(KeyMsg("end"));
  return m;
}

// Opens the screen with the key, draws it and leaves it again with "esc".
void openAndLeave(benchmark::State& state, const std::shared_ptr<const nsc::Store>& store,
                  const std::string& open, ui::Screen expected) {
  auto m = onLastAccount(store);
  for (auto _ : state) {
    m->Update(KeyMsg(open));
    std::string view = m->View();
    benchmark::DoNotOptimize(view);
    if (m->scr != expected) {
      state.SkipWithError("the screen did not open");
      return;
    }
    m->Update(KeyMsg("esc"));
  }
  state.counters["revoked"] =
      static_cast<double>(m->store->Op->Accounts.back().Claims->Revocations.size());
}

void BM_RevocationsTable20kUsers(benchmark::State& state) {
  openAndLeave(state, bigAccount(), "R", ui::screenTable);
}
BENCHMARK(BM_RevocationsTable20kUsers)->Unit(benchmark::kMillisecond);

void BM_AccountDetails20kUsers(benchmark::State& state) {
  openAndLeave(state, bigAccount(), "enter", ui::screenDetails);
}
BENCHMARK(BM_AccountDetails20kUsers)->Unit(benchmark::kMillisecond);

void BM_RevocationsTable100kStore(benchmark::State& state) {
  openAndLeave(state, bigStore(), "R", ui::screenTable);
}
BENCHMARK(BM_RevocationsTable100kStore)->Unit(benchmark::kMillisecond);

void BM_AccountDetails100kStore(benchmark::State& state) {
  openAndLeave(state, bigStore(), "enter", ui::screenDetails);
}
BENCHMARK(BM_AccountDetails100kStore)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
