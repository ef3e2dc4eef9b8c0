#pragma once
// A Model wired to the real nsc over the sample store of support/sample_store.h:
// commands run synchronously as the event loop would run them, plans are
// confirmed through the preview and result screens, and the editor's rows are
// set by key.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "nsc/runner.h"
#include "support/sample_store.h"
#include "support/temp_store.h"
#include "term/cmd.h"
#include "ui/driver.h"

namespace corvane::ui::testing {

class SampleModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sample_ = corvane::testing::MakeSampleStore(temp_);
    m_ = New(std::make_shared<nsc::Exec>(temp_.Runner()), temp_.Dirs());
    m_->Update(Size(140, 40));
    Drive(m_->load());
    ASSERT_TRUE(m_->store && m_->store->Op) << m_->errMsg;
  }

  /// Runs cmd and every command that follows from it, one after the other.
  void Drive(term::Cmd cmd) {
    while (cmd) {
      const term::Msg msg = cmd();
      const std::vector<term::Cmd> batch = term::BatchCmds(msg);
      if (!batch.empty()) {
        for (const term::Cmd& c : batch) Drive(c);
        return;
      }
      cmd = m_->Update(msg);
    }
  }

  void Press(const std::string& key) { Drive(m_->Update(Key(key))); }

  void Type(const std::string& text) {
    for (const term::Msg& k : Typed(text)) Drive(m_->Update(k));
  }

  /// Runs the previewed plan, checks that every command succeeded, and
  /// leaves the result screen, which reloads the store.
  void Confirm() {
    ASSERT_EQ(m_->scr, screenPreview) << "status: " << m_->status << " error: " << m_->errMsg;
    Press("y");
    ASSERT_EQ(m_->scr, screenResult);
    for (const nsc::Result& r : m_->results) {
      std::string line;
      for (const std::string& a : r.Args) line += " " + a;
      EXPECT_TRUE(r.OK()) << "nsc" << line << "\n" << r.Output();
    }
    Press("enter");
  }

  /// The preview's commands as shell lines, one per line.
  std::string Previewed() const {
    std::string out;
    for (const nsc::Command& c : m_->plan.Cmds) out += m_->commandLine(c) + "\n";
    return out;
  }

  const nsc::Account& Acct(const std::string& name) const {
    const nsc::Account* a = m_->store->FindAccount(name);
    if (a == nullptr) throw std::runtime_error("no account " + name);
    return *a;
  }

  /// The decoded claims of the account in the Model's current store.
  const jwt::AccountClaims& Claims(const std::string& name) const {
    const nsc::Account& a = Acct(name);
    if (!a.Claims) throw std::runtime_error("no claims for " + name);
    return *a.Claims;
  }

  Field& Row(const std::string& key) {
    for (Field& f : m_->editor->fields) {
      if (f.key == key) return f;
    }
    throw std::runtime_error("no editor row " + key);
  }
  void SetText(const std::string& key, const std::string& text) { Row(key).text = text; }
  void SetOn(const std::string& key, bool on) { Row(key).on = on; }
  void Choose(const std::string& key, const std::string& choice) {
    Field& f = Row(key);
    for (size_t i = 0; i < f.choices.size(); ++i) {
      if (f.choices[i] == choice) {
        f.choice = static_cast<int>(i);
        return;
      }
    }
    throw std::runtime_error("no choice " + choice + " in " + key);
  }

  /// Moves the cursor of the open table to the first row whose cell holds text.
  void Select(size_t column, const std::string& text) {
    for (size_t i = 0; i < m_->tbl->rows.size(); ++i) {
      if (m_->tbl->rows[i].cells.at(column) == text) {
        m_->tbl->cursor = static_cast<int>(i);
        m_->tbl->clamp();
        return;
      }
    }
    throw std::runtime_error("no row with " + text);
  }

  corvane::testing::TempStore temp_;
  corvane::testing::SampleStore sample_;
  std::unique_ptr<Model> m_;
};

}  // namespace corvane::ui::testing
