/*
 * Checks the round trip between a JSSpec and its editor rows. jsLimitFields makes eight rows, and
 * any negative limit shows as -1. jsLimitsFromEditor reads them back over a base spec: size units
 * are parsed, an emptied row reads as -1, and Enabled is kept from the base.
 */
#include "ui/actions/js_fields.h"

#include <gtest/gtest.h>

namespace corvane::ui {
namespace {

// Positive, zero and negative limits sit together with the required-bytes flag set, so each kind
// of value goes through the round trip.
nsc::JSSpec sample() {
  nsc::JSSpec js;
  js.Enabled = true;
  js.MemStorage = 1024;
  js.DiskStorage = -1;
  js.Streams = 10;
  js.Consumers = -1;
  js.MaxAckPending = 0;
  js.MemMaxStream = -5;
  js.DiskMaxStream = 4096;
  js.MaxBytesRequired = true;
  return js;
}

TEST(JSLimitFields, ShowLimitsAndReadThemBackUnchanged) {
  const std::vector<Field> rows = jsLimitFields(sample());
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0].text, "1024");
  EXPECT_EQ(rows[1].text, "-1");
  EXPECT_EQ(rows[5].text, "-1");  // any negative limit shows as -1
  EXPECT_TRUE(rows[7].on);
  const Editor ed = newEditor("t", rows, 80, 24);
  nsc::JSSpec want = sample();
  // MemMaxStream was -5. Its row showed -1, so the spec read back holds -1 rather than -5.
  want.MemMaxStream = -1;
  EXPECT_EQ(jsLimitsFromEditor(ed, sample()), want);
}

TEST(JSLimitFields, ReadUnitsAndEmptyRowsAndKeepEnabled) {
  Editor ed = newEditor("t", jsLimitFields(nsc::JSSpec{}), 80, 24);
  for (Field& f : ed.fields) {
    if (f.key == "js_mem") f.text = "1k";
    if (f.key == "js_disk") f.text = "2KiB";
    if (f.key == "js_streams") f.text = "";
  }
  nsc::JSSpec base;
  base.Enabled = true;
  const nsc::JSSpec js = jsLimitsFromEditor(ed, base);
  EXPECT_TRUE(js.Enabled);
  // 1k is read as 1000 while 2KiB is read as 2048: a plain k counts in thousands, KiB in 1024s.
  EXPECT_EQ(js.MemStorage, 1000);
  EXPECT_EQ(js.DiskStorage, 2048);
  // The emptied streams row reads as -1, while the untouched consumers row keeps the 0 of a
  // default spec.
  EXPECT_EQ(js.Streams, -1);
  EXPECT_EQ(js.Consumers, 0);
  EXPECT_FALSE(js.MaxBytesRequired);
}

}  // namespace
}  // namespace corvane::ui
