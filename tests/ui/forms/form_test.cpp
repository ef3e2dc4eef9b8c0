// The one-input form: preset value, validation keeps it open, enter and esc end it.
#include "ui/forms/form.h"

#include <gtest/gtest.h>

#include "term/width.h"
#include "ui/driver.h"

namespace corvane::ui {
namespace {

using testing::Key;

Validator Required() {
  return [](const std::string& s) -> std::optional<std::string> {
    if (s.empty()) return "a value is required";
    return std::nullopt;
  };
}

TEST(FormTest, RejectedValueKeepsTheFormOpenWithTheMessage) {
  Form f = inputForm("Output file", "where to write it", "path", "", Required());
  f.Update(Key("enter"));
  EXPECT_EQ(f.state, FormState::kNormal);
  EXPECT_EQ(f.err, "a value is required");
  EXPECT_NE(term::StripEscapes(f.View()).find("a value is required"), std::string::npos);
  for (const term::Msg& k : testing::Typed("x")) f.Update(k);
  EXPECT_EQ(f.err, "");  // checked again as it is corrected
  f.Update(Key("enter"));
  EXPECT_EQ(f.state, FormState::kCompleted);
  EXPECT_EQ(f.Value(), "x");
}

TEST(FormTest, PresetValueIsEditedAndSubmitted) {
  Form f = inputForm("Window", "", "1M", "3M");
  f.Update(Key("backspace"));
  for (const term::Msg& k : testing::Typed("w")) f.Update(k);
  f.Update(Key("enter"));
  EXPECT_EQ(f.state, FormState::kCompleted);
  EXPECT_EQ(f.Value(), "3w");
}

// A paste that would pass the input's limit is refused whole with a message,
// which goes at the next change even in a form without a check.
TEST(FormTest, APastePastTheLimitIsRefusedWithAMessage) {
  Form f = inputForm("Path", "", "", "abc");
  f.Update(term::KeyMsg{"paste", std::string(4096, 'x'), false, true});
  EXPECT_EQ(f.Value(), "abc");
  EXPECT_EQ(f.err, "not added: the field holds at most 4096 characters");
  EXPECT_NE(term::StripEscapes(f.View()).find(f.err), std::string::npos);
  f.Update(Key("backspace"));
  EXPECT_EQ(f.err, "");
  EXPECT_EQ(f.Value(), "ab");
  f.Update(Key("enter"));
  EXPECT_EQ(f.state, FormState::kCompleted);
}

TEST(FormTest, EscAndCtrlCAbort) {
  for (const char* key : {"esc", "ctrl+c"}) {
    SCOPED_TRACE(key);
    Form f = inputForm("t", "d", "", "v", Required());
    f.Update(Key(key));
    EXPECT_EQ(f.state, FormState::kAborted);
  }
}

TEST(FormTest, ViewShowsTitleDescriptionInputAndHelp) {
  Form f = inputForm("Replicas", "how many copies", "3", "");
  f.resize(40);
  const std::string view = term::StripEscapes(f.View());
  EXPECT_NE(view.find("Replicas"), std::string::npos);
  EXPECT_NE(view.find("how many copies"), std::string::npos);
  EXPECT_NE(view.find("> "), std::string::npos);
  EXPECT_NE(view.find("esc cancel"), std::string::npos);
  EXPECT_EQ(f.width, 40);
  EXPECT_EQ(f.height, 5);  // title, description, input, blank, help
}

}  // namespace
}  // namespace corvane::ui
