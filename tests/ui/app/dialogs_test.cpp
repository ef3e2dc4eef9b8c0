// The dialogs through the Model: each returns to the screen it was opened
// from before its continuation runs, and reports OK, cancel or abort.
#include <gtest/gtest.h>

#include "support/fake_runner.h"
#include "ui/driver.h"

namespace corvane::ui {
namespace {

using namespace testing;

// A model over a runner that prints nothing for any argument list, sized 90 by 30 and loaded with
// SmallStore, so each dialog can be driven without a real nsc.
class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_ = New(std::make_shared<corvane::testing::FakeRunner>(
                 [](const nsc::ArgList&) { return corvane::testing::Printed(""); }),
             nsc::Dirs{});
    m_->Update(Size(90, 30));
    m_->Update(Loaded(SmallStore()));
  }

  // Passes each message to Update in order, as for the keys that Typed gives.
  void Feed(const std::vector<term::Msg>& msgs) {
    for (const term::Msg& msg : msgs) m_->Update(msg);
  }

  std::unique_ptr<Model> m_;
};

// Returns the error text for an empty value and nullopt, meaning accepted, for any other.
Validator NameRequired() {
  return [](const std::string& s) -> std::optional<std::string> {
    if (s.empty()) return "a name is required";
    return std::nullopt;
  };
}

// A required name and a subscriptions count that starts at -1, sized like the window.
Editor AddUser() {
  return newEditor("Add user to account alpha",
                   {textField("name", "Name", "", "the user's name", "", NameRequired()),
                    intField("subs", "Max subscriptions", -1, "")},
                   90, 30);
}

TEST_F(DialogsTest, EditorOkRunsTheSaveContinuationOnTheOpeningScreen) {
  m_->scr = screenDetails;
  std::string saved;
  Screen seen = screenEditor;
  // The continuation records the values and the screen it sees, then returns runPlan, which the
  // test expects to leave on the preview.
  m_->openEditor(AddUser(), [&](Model& m, Editor& e) -> term::Cmd {
    saved = e.str("name") + "/" + std::to_string(*e.int64("subs"));
    seen = m.scr;
    nsc::Plan p;
    p.Title = "Add user bob";
    p.Add("add the user", {"add", "user", "--name", e.str("name")});
    return m.runPlan(p);
  });
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_NE(Plain(*m_).find(" Add user to account alpha"), std::string::npos);

  // OK with an empty name stays, shows the check and keeps the editor.
  m_->Update(Key("ctrl+s"));
  EXPECT_EQ(m_->scr, screenEditor);
  EXPECT_NE(Plain(*m_).find(" Name: a name is required"), std::string::npos);

  // Enter edits the name, tab moves to the count, enter edits it, ctrl+u clears it; "abc" is then
  // rejected with "not a number" before "5" is typed.
  m_->Update(Key("enter"));
  Feed(Typed("bob"));
  m_->Update(Key("tab"));
  m_->Update(Key("enter"));
  m_->Update(Key("ctrl+u"));
  Feed(Typed("abc"));
  m_->Update(Key("enter"));
  EXPECT_NE(Plain(*m_).find("not a number"), std::string::npos);
  m_->Update(Key("ctrl+u"));
  Feed(Typed("5"));
  m_->Update(Key("ctrl+s"));
  // "bob" from the name and 5 from the count give "bob/5".
  EXPECT_EQ(saved, "bob/5");
  // The continuation saw the details screen, so the editor had closed back to its opener before it
  // ran, and the plan returns there too.
  EXPECT_EQ(seen, screenDetails);
  EXPECT_EQ(m_->scr, screenPreview);
  EXPECT_EQ(m_->planBack, screenDetails);
  EXPECT_NE(Plain(*m_).find("nsc add user --name bob"), std::string::npos);
}

TEST_F(DialogsTest, EditorCancelReturnsWithCancelled) {
  // Both keys must cancel the same way, without calling the continuation.
  for (const char* key : {"esc", "q"}) {
    SCOPED_TRACE(key);
    bool called = false;
    m_->scr = screenMain;
    m_->openEditor(AddUser(), [&](Model&, Editor&) -> term::Cmd {
      called = true;
      return nullptr;
    });
    m_->Update(Key(key));
    EXPECT_EQ(m_->scr, screenMain);
    EXPECT_EQ(m_->status, "Cancelled");
    EXPECT_FALSE(called);
    EXPECT_NE(Plain(*m_).find(" Cancelled"), std::string::npos);
  }
}

TEST_F(DialogsTest, PickHookOpensAPickerOverTheEditorAndComesBack) {
  Field keys = listField("keys", "Auth users", {}, "");
  // The pick hook opens a picker whose choice is appended to the editor's current row.
  keys.pick = [](Model& m, Field&) -> term::Cmd {
    m.openPicker("Keys", "pick a key", "", {{"UAAA (alice)", "UAAA"}, {"UBBB (bob)", "UBBB"}},
                 [](Model& mm, const std::string& v) -> term::Cmd {
                   appendField(mm.editor->row(), v);
                   return nullptr;
                 });
    return nullptr;
  };
  m_->openEditor(newEditor("Callout", {keys}, 90, 30), nullptr);
  m_->Update(Key("enter"));
  ASSERT_EQ(m_->scr, screenPicker);
  // "bob" filters the entries down to "UBBB (bob)", so enter chooses UBBB.
  Feed(Typed("bob"));
  m_->Update(Key("enter"));
  EXPECT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->str("keys"), "UBBB");
  m_->Update(Key("enter"));
  m_->Update(Key("esc"));  // the filter is empty: cancels
  EXPECT_EQ(m_->scr, screenEditor);
}

TEST_F(DialogsTest, FormCompletesWithItsValueOrAbortsToItsOpener) {
  std::string got;
  m_->formVals.str = "1M";
  m_->openForm(inputForm("Expirations", "window", "1M", m_->formVals.str), [&](Model& m) {
    got = m.formVals.str + " on " + std::to_string(m.scr);
    return term::Cmd{};
  });
  ASSERT_EQ(m_->scr, screenForm);
  const std::vector<std::string> lines = Lines(*m_);
  EXPECT_EQ(lines[0].rfind(" corvane — operator acme", 0), 0u);
  EXPECT_EQ(lines[1], "");
  // Backspace drops the "M" of "1M" and typing "w" gives "1w"; the continuation then runs on the
  // opening screen, whose number is 0.
  m_->Update(Key("backspace"));
  Feed(Typed("w"));
  m_->Update(Key("enter"));
  EXPECT_EQ(got, "1w on 0");
  EXPECT_FALSE(m_->form.has_value());

  bool aborted = false;
  m_->scr = screenDetails;
  // No continuation here; esc runs the abort and returns to the details screen.
  m_->openForm(inputForm("Name", "", "", ""), nullptr, [&](Model&) { aborted = true; });
  m_->Update(Key("esc"));
  EXPECT_TRUE(aborted);
  EXPECT_EQ(m_->scr, screenDetails);
}

TEST_F(DialogsTest, CtrlCInAFormEndsTheProgram) {
  m_->openForm(inputForm("Name", "", "", ""));
  EXPECT_TRUE(Quits(m_->Update(Key("ctrl+c"))));
}

TEST_F(DialogsTest, PickerCancelRunsItsAbortOnTheOpeningScreen) {
  bool aborted = false;
  m_->openPickerHelp(
      "Operators", "", {}, "", {{"acme", "acme"}},
      [](Model&, const std::string&) { return term::Cmd{}; },
      [&](Model& m) { aborted = m.scr == screenMain; });
  m_->Update(Key("esc"));
  EXPECT_TRUE(aborted);
}

TEST_F(DialogsTest, AWindowSizeResizesTheOpenDialogs) {
  m_->openEditor(AddUser(), nullptr);
  // The editor stays held while the main screen is shown, so the resize below still reaches it.
  m_->scr = screenMain;
  m_->openForm(inputForm("Name", "", "", ""));
  m_->Update(Size(200, 50));
  EXPECT_EQ(m_->editor->width, 200);
  EXPECT_EQ(m_->editor->height, 50);
  // The form gets 110 columns of the 200, while the editor takes the whole window.
  EXPECT_EQ(m_->form->width, 110);
}

}  // namespace
}  // namespace corvane::ui
