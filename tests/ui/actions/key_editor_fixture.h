#pragma once
// The live Model of the table tests over a store that each test makes itself
// with the real nsc, and the steps of the key editors' tests: rows set by
// typing, toggles, picks in a key list, and nsc's own view of the result.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "base/strings.h"
#include "ui/tables/live_model.h"

namespace corvane::ui::testing {

class KeyEditorTest : public SampleLiveTest {
 protected:
  /// No sample store: each test makes its own with temp_.Nsc, then Start()s.
  void SetUp() override {}

  /// Loads the store as nsc left it and starts a Model on it at 120 x 40.
  void Start() {
    m_ = New(std::make_shared<nsc::Exec>(temp_.Dirs()), temp_.Dirs());
    Drive(m_->Update(Size(120, 40)));
    Drive(m_->Init());
    ASSERT_TRUE(m_->store) << m_->errMsg;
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
  void Toggle(const std::string& key) {
    GoTo(key);
    Press(" ");
  }
  /// Chooses the open picker's entry with this value.
  void Pick(const std::string& value) {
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
  /// OK on the editor, then the previewed plan run and the store reloaded.
  void SaveAndRun() {
    ASSERT_EQ(m_->scr, screenEditor);
    Press("ctrl+s");
    Confirm();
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
};

}  // namespace corvane::ui::testing
