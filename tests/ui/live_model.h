#pragma once
// A Model over a sample store made by the real nsc, driven the way the event
// loop drives it: every command runs at once and its message goes straight
// back, so a key press ends with the store reloaded when it ran a plan.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/sample_store.h"
#include "support/temp_store.h"
#include "term/cmd.h"
#include "ui/driver.h"

namespace corvane::ui::testing {

/// The row of the open editor with that key (the buttons row, after a
/// failure, when there is none).
inline Field& EditorRow(Model& m, const std::string& key) {
  for (Field& f : m.editor->fields) {
    if (f.key == key) return f;
  }
  ADD_FAILURE() << "no row " << key;
  return m.editor->fields.back();
}

class LiveModel {
 public:
  LiveModel() : sample(corvane::testing::MakeSampleStore(temp)) {
    m = New(std::make_shared<nsc::Exec>(temp.Dirs()), temp.Dirs());
    m->Update(Size(120, 40));
    Run(m->Init());
  }

  /// Runs cmd and every command that the messages it brings back lead to.
  void Run(term::Cmd cmd) {
    if (!cmd) return;
    const term::Msg msg = cmd();
    const std::vector<term::Cmd> batch = term::BatchCmds(msg);
    if (!batch.empty()) {
      for (const term::Cmd& c : batch) Run(c);
      return;
    }
    Run(m->Update(msg));
  }

  void Press(const std::string& key) { Run(m->Update(Key(key))); }
  void Type(const std::string& text) {
    for (const term::Msg& k : Typed(text)) Run(m->Update(k));
  }
  /// Runs the previewed plan and leaves its result, which reloads the store.
  void Confirm() {
    ASSERT_EQ(m->scr, screenPreview) << Plain(*m);
    Press("y");
    ASSERT_EQ(m->scr, screenResult) << Plain(*m);
    ASSERT_FALSE(nsc::Failed(m->results)) << Plain(*m);
    Press("enter");
  }
  /// Puts the cursor of the main screen on the row of that name.
  void Select(const std::string& name) {
    for (int i = 0; i < static_cast<int>(m->rows.size()); ++i) {
      if (m->rows[i].name() == name) {
        m->cursor = i;
        return;
      }
    }
    ADD_FAILURE() << "no row " << name;
  }
  std::string Screen() { return Plain(*m); }

  corvane::testing::TempStore temp;
  corvane::testing::SampleStore sample;
  std::unique_ptr<Model> m;
};

}  // namespace corvane::ui::testing
