#pragma once
// What the in-memory benchmarks share: fake keys, claims set directly, a
// runner that never runs nsc, and a Model with a store loaded the way the
// event loop hands it one; key messages come with the driven model.

#include <cstdio>
#include <memory>
#include <string>

#include "nsc/store.h"
#include "term/msg.h"
#include "ui/app/messages.h"
#include "ui/app/model.h"

#include "driven_model.h"

namespace corvane::bench {

/// The interface never runs nsc here: loads are handed to it as messages.
class NoRunner : public nsc::Runner {
 public:
  nsc::Result Run(const nsc::ArgList& args) const override {
    nsc::Result r;
    r.Args = args;
    return r;
  }
};

/// A 56-character key with the prefix letter, unique for each (a, u).
inline std::string FakeKey(char prefix, int a, int u) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%cBENCH%06dX%06d", prefix, a, u);
  std::string k = buf;
  k.resize(56, 'Q');
  return k;
}

/// Claims of that name, subject and issuer, issued at a fixed time.
template <typename Claims>
Claims ClaimsFor(const std::string& name, const std::string& sub, const std::string& iss) {
  Claims c;
  c.Claims.Name = name;
  c.Claims.Subject = sub;
  c.Claims.Issuer = iss;
  c.Claims.IssuedAt = 1700000000;
  return c;
}

/// Lists the key under the name, with a key file.
inline void AddKey(nsc::Store& s, const std::string& name, const std::string& pub) {
  nsc::KeyInfo k;
  k.Name = name;
  k.Pub = pub;
  k.KeyPath = "/keys/" + pub + ".nk";
  s.Keys.emplace(pub, std::move(k));
}

/// A store of one operator "bench" (its key listed) and no accounts yet.
inline std::shared_ptr<nsc::Store> OperatorStore() {
  auto s = std::make_shared<nsc::Store>();
  s->Env.StoreDir = "/bench/store";
  s->Operators = {"bench"};
  s->Op = std::make_unique<nsc::Operator>();
  nsc::Operator& op = *s->Op;
  op.Name = "bench";
  op.Dir = "/bench/store/bench";
  op.Path = op.Dir + "/bench.jwt";
  const std::string opKey = FakeKey('O', 0, 0);
  op.Claims = ClaimsFor<jwt::OperatorClaims>("bench", opKey, opKey);
  op.Verified = true;
  AddKey(*s, "bench", opKey);
  return s;
}

/// Gives the operator n accounts "acct-0000", "acct-0001" …, account a with
/// the key FakeKey('A', a, 0), issued by the operator and listed; their
/// users are left to the caller.
inline void AddAccounts(nsc::Store& s, int n) {
  nsc::Operator& op = *s.Op;
  op.Accounts.resize(n);
  for (int a = 0; a < n; ++a) {
    char name[32];
    std::snprintf(name, sizeof name, "acct-%04d", a);
    nsc::Account& acct = op.Accounts[a];
    acct.Name = name;
    acct.Dir = op.Dir + "/accounts/" + acct.Name;
    acct.Path = acct.Dir + "/" + acct.Name + ".jwt";
    acct.Claims =
        ClaimsFor<jwt::AccountClaims>(acct.Name, FakeKey('A', a, 0), op.Claims->Claims.Subject);
    acct.Verified = true;
    acct.Op = &op;
    AddKey(s, acct.Name, FakeKey('A', a, 0));
  }
}

/// A Model of 120 x 40 cells with the store loaded.
inline std::unique_ptr<ui::Model> LoadedModel(std::shared_ptr<const nsc::Store> store) {
  auto m = ui::New(std::make_shared<NoRunner>(), nsc::Dirs{});
  m->Update(term::Msg{term::WindowSizeMsg{120, 40}});
  auto loaded = std::make_shared<ui::LoadedMsg>();
  loaded->store = std::move(store);
  m->Update(term::Msg{std::shared_ptr<term::AppMsg>(loaded)});
  return m;
}

}  // namespace corvane::bench
