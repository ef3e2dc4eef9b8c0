#pragma once
// A Model on a scratch nsc store driven by the real nsc: load, open a dialog
// from a tree row, fill its fields, confirm the preview, run the plan and
// reload, the way the event loop would but synchronously.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/strings.h"
#include "nsc/store.h"
#include "support/temp_store.h"
#include "ui/driver.h"

namespace corvane::ui::testing {

class LiveModel : public ::testing::Test {
 protected:
  void SetUp() override {
    m_ = New(std::make_shared<nsc::Exec>(temp_.Dirs()), temp_.Dirs());
    m_->Update(Size(120, 40));
  }

  /// Loads the store as the interface does and hands it to the Model.
  void Reload() { Deliver(m_->load()); }

  /// Runs cmd as the event loop would and hands its message back.
  void Deliver(const term::Cmd& cmd) {
    ASSERT_TRUE(cmd);
    term::Cmd next = m_->Update(cmd());
    EXPECT_FALSE(next);
  }

  /// Expands every account and puts the cursor on the row of that kind and
  /// name (the account's name for users too when account is given).
  void Select(nsc::Kind kind, const std::string& name, const std::string& account = "") {
    m_->expandAll(true);
    m_->rebuildRows();
    for (size_t i = 0; i < m_->rows.size(); ++i) {
      const Node& row = m_->rows[i];
      if (row.kind != kind || row.name() != name) continue;
      if (!account.empty() && (row.account() == nullptr || row.account()->Name != account))
        continue;
      m_->cursor = static_cast<int>(i);
      return;
    }
    ADD_FAILURE() << "no row " << name;
  }

  /// Replaces the text of the editor row with this key by typing it.
  void Type(const std::string& key, const std::string& text) {
    ASSERT_TRUE(m_->editor);
    Editor& ed = *m_->editor;
    for (size_t i = 0; i < ed.fields.size(); ++i) {
      if (ed.fields[i].key != key) continue;
      ed.cursor = static_cast<int>(i);
      m_->Update(Key("enter"));
      m_->Update(Key("ctrl+u"));
      for (const term::Msg& k : Typed(text)) m_->Update(k);
      m_->Update(Key("enter"));
      return;
    }
    ADD_FAILURE() << "no field " << key;
  }

  /// Flips the toggle with this key.
  void Toggle(const std::string& key) {
    ASSERT_TRUE(m_->editor);
    Editor& ed = *m_->editor;
    for (size_t i = 0; i < ed.fields.size(); ++i) {
      if (ed.fields[i].key != key) continue;
      ed.cursor = static_cast<int>(i);
      m_->Update(Key(" "));
      return;
    }
    ADD_FAILURE() << "no field " << key;
  }

  /// ctrl+s in the open editor; returns what its save handler returned.
  term::Cmd Save() { return m_->Update(Key("ctrl+s")); }

  /// From the preview: runs the plan, returns the result screen's text, then
  /// leaves it and reloads.
  std::string Confirm() {
    EXPECT_EQ(m_->scr, screenPreview) << m_->status << m_->errMsg;
    if (m_->scr != screenPreview) return "";
    const term::Cmd run = m_->Update(Key("y"));
    EXPECT_TRUE(run);
    if (!run) return "";
    m_->Update(run());
    const std::string result = Plain(*m_);
    Deliver(m_->Update(Key("enter")));
    return result;
  }

  /// The previewed plan's commands, each its arguments joined by blanks on a line.
  std::string Preview() {
    std::string text;
    for (const nsc::Command& c : m_->plan.Cmds) text += base::Join(c.Args, " ") + "\n";
    return text;
  }

  const nsc::Store& store() const { return *m_->store; }

  corvane::testing::TempStore temp_;
  std::unique_ptr<Model> m_;
};

}  // namespace corvane::ui::testing
