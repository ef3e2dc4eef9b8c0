// The filter line: pristine preset texts, typing, the character limit.
#include "ui/editline/editline.h"

#include <gtest/gtest.h>

#include "term/width.h"
#include "ui/driver.h"

namespace corvane::ui {
namespace {

using testing::KeyOf;

TEST(EditLineTest, TypingOverAPristinePresetReplacesIt) {
  EditLine line = newEditLine("alpha");
  line.Focus();
  EXPECT_TRUE(line.pristine());
  EXPECT_TRUE(line.Update(KeyOf("b")));
  EXPECT_EQ(line.Value(), "b");
  EXPECT_FALSE(line.pristine());
  EXPECT_TRUE(line.Update(KeyOf("x")));
  EXPECT_EQ(line.Value(), "bx");
}

TEST(EditLineTest, SpaceAlsoReplacesAPristineText) {
  EditLine line = newEditLine("alpha");
  line.Focus();
  EXPECT_TRUE(line.Update(KeyOf(" ")));
  EXPECT_EQ(line.Value(), " ");
}

TEST(EditLineTest, AMovementKeyKeepsThePresetAndEndsThePristineState) {
  EditLine line = newEditLine("alpha");
  line.Focus();
  EXPECT_FALSE(line.Update(KeyOf("left")));
  EXPECT_FALSE(line.pristine());
  EXPECT_TRUE(line.Update(KeyOf("x")));
  EXPECT_EQ(line.Value(), "alphxa");
}

TEST(EditLineTest, EmptyPresetIsNotPristine) {
  EditLine line = newEditLine("");
  EXPECT_FALSE(line.pristine());
  EXPECT_TRUE(line.Empty());
}

TEST(EditLineTest, PristineTextShowsWithoutCursor) {
  EditLine line = newEditLine("alpha");
  line.Focus();
  EXPECT_EQ(term::StripEscapes(line.View()), "alpha");
  line.Update(KeyOf("end"));
  // Focused and touched: the cursor cell follows the text.
  EXPECT_EQ(term::StripEscapes(line.View()), "alpha ");
}

// Typing and pastes stop at 8192 characters: a paste that would pass them is
// refused whole rather than cut; a preset text is never cut.
TEST(EditLineTest, HoldsAtMost8192Characters) {
  EditLine line;
  line.Focus();
  line.Set(std::string(9000, 'a'));
  EXPECT_EQ(line.Value().size(), 9000u);
  line.Set(std::string(8190, 'a'));
  line.Update(KeyOf("end"));  // touched: a paste now adds to the text
  term::KeyMsg paste{"paste", std::string(100, 'b'), false, true};
  EXPECT_FALSE(line.Update(paste));
  EXPECT_EQ(line.Value(), std::string(8190, 'a'));
  paste.runes = "bb";
  EXPECT_TRUE(line.Update(paste));
  EXPECT_EQ(line.Value(), std::string(8190, 'a') + "bb");
  EXPECT_FALSE(line.Update(KeyOf("c")));
  EXPECT_EQ(line.Value().size(), 8192u);
}

}  // namespace
}  // namespace corvane::ui
