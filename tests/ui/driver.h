#pragma once
// Drives a Model the way the event loop does: messages in, commands run
// synchronously, the view read back as plain text.

#include <memory>
#include <string>
#include <vector>

#include "nsc/store.h"
#include "term/cmd.h"
#include "term/msg.h"
#include "term/utf8.h"
#include "term/width.h"
#include "ui/app/model.h"

namespace corvane::ui::testing {

/// A key message as the terminal layer sends it: a single character carries
/// itself as the typed text, named keys carry none.
inline term::Msg Key(const std::string& name) {
  term::KeyMsg k;
  k.key = name;
  if (term::RuneCount(name) == 1) k.runes = name;
  return term::Msg{k};
}

inline term::KeyMsg KeyOf(const std::string& name) {
  return std::get<term::KeyMsg>(Key(name));
}

/// Keys typed one character at a time.
inline std::vector<term::Msg> Typed(const std::string& text) {
  std::vector<term::Msg> keys;
  for (char32_t r : term::ToRunes(text)) keys.push_back(Key(term::FromRune(r)));
  return keys;
}

inline term::Msg Click(int x, int y, term::MouseButton b = term::MouseButton::kLeft) {
  term::MouseMsg m;
  m.x = x;
  m.y = y;
  m.button = b;
  m.action = term::MouseAction::kPress;
  return term::Msg{m};
}

inline term::Msg Size(int width, int height) {
  return term::Msg{term::WindowSizeMsg{width, height}};
}

template <typename T>
term::Msg App(std::shared_ptr<T> msg) {
  return term::Msg{std::shared_ptr<term::AppMsg>(std::move(msg))};
}

/// A successful load of store.
inline term::Msg Loaded(std::shared_ptr<const nsc::Store> store) {
  auto msg = std::make_shared<LoadedMsg>();
  msg->store = std::move(store);
  return App(msg);
}

/// A failed load, with or without a store of its own.
inline term::Msg LoadFailed(const std::string& err, std::shared_ptr<const nsc::Store> store = {}) {
  auto msg = std::make_shared<LoadedMsg>();
  msg->store = std::move(store);
  msg->err = Error(err);
  return App(msg);
}

/// The view without escape sequences.
inline std::string Plain(Model& m) {
  return term::StripEscapes(m.View());
}

/// The lines of the plain view.
inline std::vector<std::string> Lines(Model& m) {
  std::vector<std::string> lines;
  const std::string text = Plain(m);
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    lines.push_back(text.substr(start, nl == std::string::npos ? nl : nl - start));
    if (nl == std::string::npos) return lines;
    start = nl + 1;
  }
}

/// Whether cmd, run now, asks the loop to quit.
inline bool Quits(const term::Cmd& cmd) {
  return cmd && std::holds_alternative<term::QuitMsg>(cmd());
}

/// A hand-made store: operator "acme" with account "alpha" (users "alice",
/// "amy") and account "beta" (no users); no claims, so no public keys.
inline std::shared_ptr<const nsc::Store> SmallStore(const std::string& opName = "acme") {
  auto s = std::make_shared<nsc::Store>();
  s->Env.StoreDir = "/tmp/store";
  s->KeysListed = true;  // a whole key listing: a key not in Keys is not stored
  s->Operators = {opName};
  s->Op = std::make_unique<nsc::Operator>();
  s->Op->Name = opName;
  nsc::Account alpha;
  alpha.Name = "alpha";
  for (const char* u : {"alice", "amy"}) {
    nsc::User user;
    user.Name = u;
    alpha.Users.push_back(user);
  }
  nsc::Account beta;
  beta.Name = "beta";
  s->Op->Accounts = {std::move(alpha), std::move(beta)};
  for (nsc::Account& a : s->Op->Accounts) {
    a.Op = s->Op.get();
    for (nsc::User& u : a.Users) u.Acct = &a;
  }
  return s;
}

}  // namespace corvane::ui::testing
