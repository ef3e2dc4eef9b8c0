#pragma once
// A Model wired to the real nsc over a store in a temporary directory, driven
// the way the event loop drives it: commands run synchronously to their end,
// plans are confirmed through the preview and result screens and the store is
// reloaded, so a test reads nsc's result back. LiveTest leaves the store to the
// test (it makes one with temp_.Nsc, then Start()s); the fixtures below it make
// the store they are named for.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/strings.h"
#include "nsc/runner.h"
#include "support/sample_store.h"
#include "support/temp_store.h"
#include "term/cmd.h"
#include "ui/driver.h"

namespace corvane::ui::testing {

class LiveTest : public ::testing::Test {
 protected:
  /// Loads the store as nsc left it and starts a Model on it.
  void Start(int width = 120, int height = 40) { Start(temp_.Dirs(), width, height); }
  /// The same with other flags, such as a -K of the session.
  void Start(const nsc::Dirs& dirs, int width = 120, int height = 40) {
    m_ = New(std::make_shared<nsc::Exec>(dirs), dirs);
    Drive(m_->Update(Size(width, height)));
    Drive(m_->Init());
    ASSERT_TRUE(m_->store) << m_->errMsg;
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

  void Press(const std::string& key) { Drive(m_->Update(Key(key))); }
  void Press(std::initializer_list<std::string> keys) {
    for (const std::string& k : keys) Press(k);
  }
  void Type(const std::string& text) {
    for (const term::Msg& k : Typed(text)) Drive(m_->Update(k));
  }

  /// Expands every account and puts the cursor on the row of that kind and
  /// name; a user row is looked for in the named account when one is given.
  void Select(nsc::Kind kind, const std::string& name, const std::string& account = "") {
    m_->expandAll(true);
    m_->rebuildRows();
    for (size_t i = 0; i < m_->rows.size(); ++i) {
      const Node& row = m_->rows[i];
      if (row.kind != kind || row.name() != name) continue;
      if (!account.empty() && (row.account() == nullptr || row.account()->Name != account)) {
        continue;
      }
      m_->cursor = static_cast<int>(i);
      m_->clampCursor();
      return;
    }
    ADD_FAILURE() << "no row " << name;
  }

  /// Moves the open table's cursor to the first row whose cell holds text.
  void Select(size_t column, const std::string& text) {
    for (size_t i = 0; i < m_->tbl->rows.size(); ++i) {
      if (m_->tbl->rows[i].cells.at(column) == text) {
        m_->tbl->cursor = static_cast<int>(i);
        m_->tbl->clamp();
        return;
      }
    }
    ADD_FAILURE() << "no table row with " << text;
  }

  /// Chooses the open picker's entry with this value.
  void Choose(const std::string& value) {
    ASSERT_TRUE(m_->pk && m_->scr == screenPicker);
    for (size_t i = 0; i < m_->pk->vis.size(); ++i) {
      if (m_->pk->items[m_->pk->vis[i]].value == value) {
        m_->pk->cursor = static_cast<int>(i);
        Press("enter");
        return;
      }
    }
    FAIL() << "no entry " << value;
  }

  /// The open editor's row with this key.
  Field& Row(const std::string& key) {
    for (Field& f : m_->editor->fields) {
      if (f.key == key) return f;
    }
    ADD_FAILURE() << "no editor row " << key;
    throw std::runtime_error("no editor row " + key);
  }
  /// Sets a row directly, without its checks.
  void SetText(const std::string& key, const std::string& text) { Row(key).text = text; }
  void SetOn(const std::string& key, bool on) { Row(key).on = on; }
  /// Selects the choice of the editor row.
  void Choose(const std::string& key, const std::string& choice) {
    Field& f = Row(key);
    for (size_t i = 0; i < f.choices.size(); ++i) {
      if (f.choices[i] == choice) {
        f.choice = static_cast<int>(i);
        return;
      }
    }
    ADD_FAILURE() << "no choice " << choice << " in " << key;
  }

  /// Moves the open editor's cursor to the row with this key.
  void GoTo(const std::string& key) {
    ASSERT_TRUE(m_->editor);
    for (size_t i = 0; i < m_->editor->fields.size(); ++i) {
      if (m_->editor->fields[i].key == key) {
        m_->editor->cursor = static_cast<int>(i);
        return;
      }
    }
    FAIL() << "no row " << key;
  }
  /// Replaces the text of the editor row as typing it would, through its checks.
  void Set(const std::string& key, const std::string& text) {
    GoTo(key);
    Press(m_->editor->row().pick ? "e" : "enter");  // enter opens a key list there
    m_->editor->input.SetValue(text);
    Press("enter");
    ASSERT_EQ(m_->editor->errMsg, "") << key;
  }
  /// Types text into the editor row in place of its text, key by key: the
  /// row's check runs and its message, if any, stays on the error line.
  void TypeInto(const std::string& key, const std::string& text) {
    GoTo(key);
    Press("enter");
    Press("ctrl+u");
    Type(text);
    Press("enter");
  }
  void Toggle(const std::string& key) {
    GoTo(key);
    Press(" ");
  }

  /// The preview's commands as shell lines, one per line.
  std::string Previewed() const {
    std::string out;
    for (const nsc::Command& c : m_->plan.Cmds) out += m_->commandLine(c) + "\n";
    return out;
  }
  /// The preview's commands, each its arguments joined by blanks on a line.
  std::string Preview() const {
    std::string text;
    for (const nsc::Command& c : m_->plan.Cmds) text += base::Join(c.Args, " ") + "\n";
    return text;
  }

  /// The previewed plan of an output written to target: its nsc command,
  /// which writes into the private directory that the first step makes,
  /// with that file's path given as target; the steps around it are checked
  /// to be the ones that make the directory, move the file to target and
  /// remove the directory.
  nsc::ArgList OutputWrite(const std::string& target) const {
    const std::vector<nsc::Command>& cmds = m_->plan.Cmds;
    EXPECT_EQ(cmds.size(), 4u) << Previewed();
    if (cmds.size() != 4) return {};
    const std::string dir = cmds[0].Args.back();
    const std::string file = dir + "/" + std::filesystem::path(target).filename().string();
    EXPECT_EQ(cmds[0].Args, (nsc::ArgList{"mkdir", "-m", "700", dir}));
    EXPECT_EQ(cmds[2].Args, (nsc::ArgList{"mv", "-T", file, target}));
    EXPECT_EQ(cmds[3].Args, (nsc::ArgList{"rmdir", dir}));
    nsc::ArgList args = cmds[1].Args;
    std::replace(args.begin(), args.end(), file, target);
    return args;
  }

  /// Runs the previewed plan, checks that every command succeeded, and
  /// leaves the result screen, which reloads the store.
  void Confirm() {
    ASSERT_EQ(m_->scr, screenPreview) << "status: " << m_->status << " error: " << m_->errMsg;
    Press("y");
    ASSERT_EQ(m_->scr, screenResult) << m_->errMsg;
    for (const nsc::Result& r : m_->results) {
      EXPECT_TRUE(r.OK()) << "nsc " << base::Join(r.Args, " ") << "\n" << r.Output();
    }
    Press("enter");
  }
  /// OK on the editor, then the previewed plan run and the store reloaded.
  void SaveAndRun() {
    ASSERT_EQ(m_->scr, screenEditor);
    Press("ctrl+s");
    Confirm();
  }
  /// Runs the previewed plan, returns the result screen's text and goes back,
  /// which reloads the store; for plans that are expected to fail.
  std::string RunPreviewed() {
    EXPECT_EQ(m_->scr, screenPreview) << "status: " << m_->status << " error: " << m_->errMsg;
    if (m_->scr != screenPreview) return "";
    Press("y");
    const std::string result = m_->resultText();
    Press("enter");
    return result;
  }

  /// The store as last loaded.
  const nsc::Store& store() const { return *m_->store; }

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
  const nsc::User& UserOf(const std::string& account, const std::string& name) const {
    static const nsc::User none;
    const nsc::User* user = Acct(account).FindUser(name);
    if (user == nullptr) ADD_FAILURE() << "no user " << name;
    return user != nullptr ? *user : none;
  }
  /// The public key of the account, or of its user, in the current store.
  std::string KeyOf(const std::string& account, const std::string& user = "") const {
    const nsc::Account& a = Acct(account);
    if (user.empty()) return a.Claims ? a.Claims->Claims.Subject : "";
    const nsc::User* u = a.FindUser(user);
    return u != nullptr && u->Claims ? u->Claims->Claims.Subject : "";
  }

  /// nsc's own view of an entity: describe ... --json.
  nlohmann::json Describe(const nsc::ArgList& args) {
    nsc::ArgList all{"describe"};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back("--json");
    return nlohmann::json::parse(nsc::jsonOf(temp_.Nsc(all)));
  }
  nlohmann::json DescribeUser(const std::string& account, const std::string& user) {
    const nsc::Result r = temp_.Nsc({"describe", "user", "-a", account, "-n", user, "--json"});
    return nlohmann::json::parse(r.Stdout, nullptr, false);
  }

  /// The public key of a key pair nsc makes and forgets: its private key is
  /// in no keystore. kind is "account", "operator" or "user".
  std::string NewKey(const std::string& kind) {
    // nsc prints the seed, then the public key, one a line.
    const std::string out = temp_.Nsc({"generate", "nkey", "--" + kind}).Stdout;
    return std::string(base::TrimSpace(out.substr(out.find('\n') + 1, 57)));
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

/// Operator "acme" with a system account, account "A" with user "u".
class LiveModelTest : public LiveTest {
 protected:
  void SetUp() override {
    temp_.Nsc({"add", "operator", "-n", "acme", "--sys"});
    temp_.Nsc({"add", "account", "-n", "A"});
    temp_.Nsc({"add", "user", "-a", "A", "-n", "u"});
    Start(140, 50);
  }
};

/// LiveModelTest's store with two more accounts for the tables: "alpha"
/// (users "alice" and "revoked", the latter revoked) and "beta" (user "bob").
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
};

/// The sample store of support/sample_store.h.
class SampleModelTest : public LiveTest {
 protected:
  void SetUp() override {
    sample_ = corvane::testing::MakeSampleStore(temp_);
    Start(140, 40);
    ASSERT_TRUE(m_->store->Op) << m_->errMsg;
  }

  corvane::testing::SampleStore sample_;
};

}  // namespace corvane::ui::testing
