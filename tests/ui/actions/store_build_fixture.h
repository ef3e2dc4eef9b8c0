#pragma once
// A Model over a store that each test makes with the real nsc in a temporary
// directory (the lifecycle tests start from nothing, or from a bare operator),
// driven like the event loop: every command runs to its end, plans run when
// confirmed and the store is reloaded, so a test reads nsc's result back.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/strings.h"
#include "support/temp_store.h"
#include "ui/driver.h"

namespace corvane::ui::testing {

class StoreBuildTest : public ::testing::Test {
 protected:
  /// Loads the store as nsc left it and starts a Model on it at 120 x 40.
  void Start() {
    m_ = New(std::make_shared<nsc::Exec>(temp_.Dirs()), temp_.Dirs());
    Settle(m_->Update(Size(120, 40)));
    Settle(m_->Init());
    ASSERT_TRUE(m_->store) << m_->errMsg;
  }

  /// Runs cmd and every command that follows, one at a time, as the loop would.
  void Settle(term::Cmd cmd) {
    std::vector<term::Cmd> queue;
    if (cmd) queue.push_back(std::move(cmd));
    while (!queue.empty()) {
      term::Cmd next = std::move(queue.front());
      queue.erase(queue.begin());
      const term::Msg msg = next();
      if (std::holds_alternative<std::shared_ptr<term::BatchMsg>>(msg)) {
        for (term::Cmd& c : term::BatchCmds(msg)) queue.push_back(std::move(c));
        continue;
      }
      if (std::holds_alternative<term::QuitMsg>(msg)) continue;
      if (term::Cmd more = m_->Update(msg)) queue.push_back(std::move(more));
    }
  }

  void Press(const std::string& key) { Settle(m_->Update(Key(key))); }
  void Type(const std::string& text) {
    for (const term::Msg& k : Typed(text)) Settle(m_->Update(k));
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
  /// Replaces the text of the editor row, as typing it would.
  void Set(const std::string& key, const std::string& text) {
    GoTo(key);
    Press(m_->editor->row().pick ? "e" : "enter");  // enter opens a key list there
    m_->editor->input.SetValue(text);
    Press("enter");
    ASSERT_EQ(m_->editor->errMsg, "") << key;
  }
  /// Toggles the editor row.
  void Toggle(const std::string& key) {
    GoTo(key);
    Press(" ");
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
  /// OK on the editor, then runs the previewed plan and waits for the reload.
  void SaveAndRun() {
    ASSERT_EQ(m_->scr, screenEditor);
    Press("ctrl+s");
    ASSERT_EQ(m_->scr, screenPreview) << "status: " << m_->status << " error: " << m_->errMsg;
    Press("y");
    ASSERT_EQ(m_->scr, screenResult) << m_->errMsg;
    EXPECT_EQ(m_->resultText().find("✗"), std::string::npos) << m_->resultText();
    Press("enter");
  }

  /// The store as last loaded.
  const nsc::Store& store() const { return *m_->store; }

  /// Loads the store again, as after a change made behind the Model's back.
  void Reload() { Settle(m_->load()); }

  /// Expands every account and puts the cursor on the row of that kind and
  /// name; a user row is looked for in the named account.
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
      return;
    }
    ADD_FAILURE() << "no row " << name;
  }

  /// Types text into the editor row in place of its text, as a user would:
  /// the row's check runs and its message, if any, stays on the error line.
  void TypeInto(const std::string& key, const std::string& text) {
    GoTo(key);
    Press("enter");
    Press("ctrl+u");
    Type(text);
    Press("enter");
  }

  /// The previewed plan's commands, each its arguments joined by blanks on a line.
  std::string Preview() const {
    std::string text;
    for (const nsc::Command& c : m_->plan.Cmds) text += base::Join(c.Args, " ") + "\n";
    return text;
  }

  /// Runs the previewed plan, returns the result screen's text and goes back,
  /// which reloads the store.
  std::string RunPreviewed() {
    EXPECT_EQ(m_->scr, screenPreview) << "status: " << m_->status << " error: " << m_->errMsg;
    if (m_->scr != screenPreview) return "";
    Press("y");
    const std::string result = m_->resultText();
    Press("enter");
    return result;
  }

  const nsc::Account& Account(const std::string& name) {
    const nsc::Account* a = m_->store->FindAccount(name);
    EXPECT_NE(a, nullptr) << name;
    static const nsc::Account none;
    return a ? *a : none;
  }

  /// nsc's own view of an entity: describe ... --json.
  nlohmann::json Describe(const nsc::ArgList& args) {
    nsc::ArgList all{"describe"};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back("--json");
    return nlohmann::json::parse(nsc::jsonOf(temp_.Nsc(all)));
  }

  /// The public key of a key pair nsc makes and forgets: its private key is
  /// in no keystore. kind is "account", "operator" or "user".
  std::string NewKey(const std::string& kind) {
    // nsc prints the seed, then the public key, one a line.
    const std::string out = temp_.Nsc({"generate", "nkey", "--" + kind}).Stdout;
    return std::string(base::TrimSpace(out.substr(out.find('\n') + 1, 57)));
  }

  corvane::testing::TempStore temp_;
  std::unique_ptr<Model> m_;
};

}  // namespace corvane::ui::testing
