#pragma once
// The live Model with two more accounts for the tables: "alpha" (users
// "alice" and "revoked", the latter revoked) and "beta" (user "bob"), plus
// what the table tests do again and again: confirm a previewed plan, read an
// account's claims, set editor rows and put the table's cursor on a row.

#include <gtest/gtest.h>

#include <string>

#include "ui/actions/live_model.h"

namespace corvane::ui::testing {

class LiveTablesTest : public LiveModelTest {
 protected:
  void SetUp() override {
    LiveModelTest::SetUp();
    temp_.Nsc({"add", "account", "-n", "alpha"});
    temp_.Nsc({"add", "user", "-a", "alpha", "-n", "alice"});
    temp_.Nsc({"add", "user", "-a", "alpha", "-n", "revoked"});
    temp_.Nsc({"revocations", "add-user", "-a", "alpha", "-n", "revoked"});
    temp_.Nsc({"add", "account", "-n", "beta"});
    temp_.Nsc({"add", "user", "-a", "beta", "-n", "bob"});
    Reload();
    ASSERT_TRUE(m_->store && m_->store->Op) << m_->errMsg;
  }

  /// Runs the previewed plan, checks that every command succeeded, and
  /// leaves the result screen, which reloads the store.
  void Confirm() {
    ASSERT_EQ(m_->scr, screenPreview) << "status: " << m_->status << " error: " << m_->errMsg;
    Press({"y"});
    ASSERT_EQ(m_->scr, screenResult);
    for (const nsc::Result& r : m_->results) {
      std::string line;
      for (const std::string& a : r.Args) line += " " + a;
      EXPECT_TRUE(r.OK()) << "nsc" << line << "\n" << r.Output();
    }
    Press({"enter"});
  }

  /// The preview's commands as shell lines, one per line.
  std::string Previewed() const {
    std::string out;
    for (const nsc::Command& c : m_->plan.Cmds) out += m_->commandLine(c) + "\n";
    return out;
  }

  const nsc::Account& Acct(const std::string& name) const {
    static const nsc::Account none;
    const nsc::Account* a = m_->store->FindAccount(name);
    if (a == nullptr) ADD_FAILURE() << "no account " << name;
    return a != nullptr ? *a : none;
  }

  /// The decoded claims of the account in the Model's current store.
  const jwt::AccountClaims& Claims(const std::string& name) const {
    static const jwt::AccountClaims none;
    const nsc::Account& a = Acct(name);
    if (!a.Claims) ADD_FAILURE() << "no claims for " << name;
    return a.Claims ? *a.Claims : none;
  }

  /// The public key of the account, or of its user, in the current store.
  std::string KeyOf(const std::string& account, const std::string& user = "") const {
    const nsc::Account& a = Acct(account);
    if (user.empty()) return a.Claims ? a.Claims->Claims.Subject : "";
    const nsc::User* u = a.FindUser(user);
    return u != nullptr && u->Claims ? u->Claims->Claims.Subject : "";
  }

  void SetText(const std::string& key, const std::string& text) { Row(key).text = text; }
  void SetOn(const std::string& key, bool on) { Row(key).on = on; }
  /// Selects the choice of the editor row.
  void SetChoice(const std::string& key, const std::string& choice) {
    Field& f = Row(key);
    for (size_t i = 0; i < f.choices.size(); ++i) {
      if (f.choices[i] == choice) {
        f.choice = static_cast<int>(i);
        return;
      }
    }
    ADD_FAILURE() << "no choice " << choice << " in " << key;
  }

  /// Moves the open table's cursor to the first row whose cell holds text.
  void SelectRow(size_t column, const std::string& text) {
    for (size_t i = 0; i < m_->tbl->rows.size(); ++i) {
      if (m_->tbl->rows[i].cells.at(column) == text) {
        m_->tbl->cursor = static_cast<int>(i);
        m_->tbl->clamp();
        return;
      }
    }
    ADD_FAILURE() << "no row with " << text;
  }
};

}  // namespace corvane::ui::testing
