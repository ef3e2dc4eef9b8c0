#pragma once
// A Model over a fresh store made by the real nsc for each test: operator
// "acme" with a system account, account "A" with user "u". Commands run
// synchronously the way the event loop would run them, reloads included.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/temp_store.h"
#include "term/cmd.h"
#include "ui/driver.h"

namespace corvane::ui::testing {

class LiveModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.Nsc({"add", "operator", "-n", "acme", "--sys"});
    temp_.Nsc({"add", "account", "-n", "A"});
    temp_.Nsc({"add", "user", "-a", "A", "-n", "u"});
    m_ = New(std::make_shared<nsc::Exec>(temp_.Dirs()), temp_.Dirs());
    m_->Update(Size(140, 50));
    Reload();
  }

  /// Runs cmd and every command that follows from its messages.
  void Drive(term::Cmd cmd) {
    while (cmd) {
      const term::Msg msg = cmd();
      if (std::vector<term::Cmd> batch = term::BatchCmds(msg); !batch.empty()) {
        for (term::Cmd& c : batch) Drive(std::move(c));
        return;
      }
      cmd = m_->Update(msg);
    }
  }

  /// Loads the store again, as after a change made behind the Model's back.
  void Reload() { Drive(m_->load()); }

  void Press(const std::vector<std::string>& keys) {
    for (const std::string& k : keys) Drive(m_->Update(Key(k)));
  }

  void Type(const std::string& text) {
    for (const term::Msg& k : Typed(text)) Drive(m_->Update(k));
  }

  /// Puts the cursor on the row of that kind and name (accounts expanded).
  void Select(nsc::Kind kind, const std::string& name) {
    m_->expandAll(true);
    m_->rebuildRows();
    for (size_t i = 0; i < m_->rows.size(); ++i) {
      if (m_->rows[i].kind == kind && m_->rows[i].name() == name) {
        m_->cursor = static_cast<int>(i);
        m_->clampCursor();
        return;
      }
    }
    FAIL() << "no row " << name;
  }

  /// Moves the open picker's cursor to the entry with that value and chooses it.
  void Choose(const std::string& value) {
    ASSERT_EQ(m_->scr, screenPicker);
    for (size_t i = 0; i < m_->pk->items.size() && m_->pk->Value() != value; ++i) Press({"down"});
    ASSERT_EQ(m_->pk->Value(), value);
    Press({"enter"});
  }

  /// The editor row with that key.
  Field& Row(const std::string& key) {
    for (Field& f : m_->editor->fields) {
      if (f.key == key) return f;
    }
    ADD_FAILURE() << "no row " << key;
    return m_->editor->fields.back();
  }

  /// nsc's own account of the user, as JSON.
  nlohmann::json DescribeUser(const std::string& account, const std::string& user) {
    const nsc::Result r = temp_.Nsc({"describe", "user", "-a", account, "-n", user, "--json"});
    return nlohmann::json::parse(r.Stdout, nullptr, false);
  }

  const nsc::User& UserOf(const std::string& account, const std::string& name) {
    const nsc::Account* acct = m_->store->FindAccount(account);
    const nsc::User* user = acct ? acct->FindUser(name) : nullptr;
    if (user == nullptr) {
      ADD_FAILURE() << "no user " << name;
      static const nsc::User none;
      return none;
    }
    return *user;
  }

  std::string Screen() { return Plain(*m_); }

  /// The first line of a file; empty when it cannot be read.
  static std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string first;
    std::getline(in, first);
    return first;
  }

  corvane::testing::TempStore temp_;
  std::unique_ptr<Model> m_;
};

}  // namespace corvane::ui::testing
