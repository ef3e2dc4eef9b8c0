/*
 * Checks the value helpers in nsc/claims.h. They format byte sizes and limits, read sizes and
 * limits typed into fields, split and join comma lists, and read time-of-day ranges. Each reader
 * returns either the value or an error whose Message() is compared word for word. Sizes are held
 * to what nsc would actually store: a size that is not whole bytes, or that a double or a signed
 * 64-bit store would change, is refused with the value nsc would keep.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "nsc/claims.h"

namespace corvane::nsc {
namespace {

// Bytes uses steps of 1000 and shows at most one decimal, dropped when it is zero, so
// 1,073,741,824 is "1.1 GB". 999,960 gives "1000 kB": it rounds to 1000 and stays in kB. TB is the
// largest unit, and any negative size is "unlimited".
TEST(ClaimsValuesTest, Bytes) {
  struct Case {
    int64_t in;
    const char* want;
  } cases[] = {
      {0, "0 B"},
      {512, "512 B"},
      {999, "999 B"},
      {1000, "1 kB"},
      {1500, "1.5 kB"},
      {999'960, "1000 kB"},
      {2'000'000, "2 MB"},
      {1'073'741'824, "1.1 GB"},
      {1'500'000'000'000, "1.5 TB"},
      {std::numeric_limits<int64_t>::max(), "9223372 TB"},
      {-1, "unlimited"},
      {-5, "unlimited"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Bytes(c.in), c.want);
  }
}

TEST(ClaimsValuesTest, TrimFloat) {
  EXPECT_EQ(trimFloat(2.0), "2");
  EXPECT_EQ(trimFloat(2.25), "2.2");
  EXPECT_EQ(trimFloat(2.35), "2.4");
  EXPECT_EQ(trimFloat(0.04), "0");
  EXPECT_EQ(trimFloat(10.05), "10.1");
  EXPECT_EQ(trimFloat(-1.5), "-1.5");
}

// Case is ignored. Blank, "unlimited" and "-1" give -1. k, m, g and t are powers of 1000, kib,
// mib, gib and tib are powers of 1024, and a trailing "b" and a space before the unit are allowed.
// A plus sign, leading zeros and a dot at either end of the number are read.
TEST(ClaimsValuesTest, ParseBytes) {
  struct Case {
    const char* in;
    int64_t want;
  } cases[] = {
      {"", -1},
      {"  ", -1},
      {"UNLIMITED", -1},
      {" -1 ", -1},
      {"5KiB", 5120},
      {"5 kb", 5000},
      {"5k", 5000},
      {"1.5k", 1500},
      {"1 GiB", 1'073'741'824},
      {"2mib", 2'097'152},
      {"1tib", 1'099'511'627'776},
      {"10m", 10'000'000},
      {"10MB", 10'000'000},
      {"3g", 3'000'000'000},
      {"2t", 2'000'000'000'000},
      {"7", 7},
      {"7b", 7},
      {"512 B", 512},
      {".5k", 500},
      {"1.k", 1000},
      {"+5", 5},
      {"0", 0},
      {"007", 7},
      // Read exactly: a fraction is fine while the size is whole bytes.
      {"1.0000000000k", 1000},
      {"1.5kib", 1536},
      {"0.0009765625kib", 1},
      {"0.000001t", 1'000'000},
      {"1.000000000001tb", 1'000'000'000'001},
      {"9007199254740992", 9'007'199'254'740'992},
      {"9223372036854774784", 9'223'372'036'854'774'784},
      {"9007199254740994", 9'007'199'254'740'994},
  };
  // The last three cases are 2^53, the largest accepted size 2^63-1024, and 2^53+2, all exact as
  // doubles and so accepted unchanged.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const auto got = ParseBytes(c.in);
    ASSERT_TRUE(got.has_value()) << got.error().Message();
    EXPECT_EQ(*got, c.want);
  }
}

// An error quotes the lowercased input with inner quotes escaped. The whole text must be one
// number and at most one unit: anything after it, a second unit, an exponent or a negative other
// than -1 is refused.
TEST(ClaimsValuesTest, ParseBytesErrors) {
  struct Case {
    const char* in;
    const char* quoted;
  } cases[] = {
      {"Lots", "\"lots\""},
      {"KB", "\"kb\""},
      {"Many MB", "\"many mb\""},
      {"inf", "\"inf\""},
      {"nan", "\"nan\""},
      {"1e30k", "\"1e30k\""},
      {"1e400", "\"1e400\""},
      {"x\"y", "\"x\\\"y\""},
      // Only the number and its unit: whatever else was typed is refused,
      // not read up to the first character that is not part of a number.
      {"1,000", "\"1,000\""},
      {"0x10", "\"0x10\""},
      {"10xb", "\"10xb\""},
      {"2mb3", "\"2mb3\""},
      {"5k5", "\"5k5\""},
      {"10 x", "\"10 x\""},
      {"1.5.3m", "\"1.5.3m\""},
      {"12abc", "\"12abc\""},
      {"1e", "\"1e\""},
      {"3bt", "\"3bt\""},
      {"5kbkb", "\"5kbkb\""},
      {"5 k b", "\"5 k b\""},
      // -1 is the only negative size: a size typed after the field's -1 is refused.
      {"-1512MiB", "\"-1512mib\""},
      {"-5", "\"-5\""},
      {"-2k", "\"-2k\""},
      {"-1.9", "\"-1.9\""},
      {"-1k", "\"-1k\""},
      // nsc refuses an exponent ("unhandled size name: e3").
      {"1e3", "\"1e3\""},
      {".", "\".\""},
      {"+", "\"+\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const auto got = ParseBytes(c.in);
    // On an unexpected success the parsed value is printed.
    ASSERT_FALSE(got.has_value()) << *got;
    EXPECT_EQ(got.error().Message(),
              std::string("not a size: ") + c.quoted + " (use a number, optionally with k/m/g/t)");
  }
}

// A size names whole bytes, and one that nsc would keep as another value
// (it reads sizes through a double, and one of 2^63 or more it stores as a
// negative size) is refused with what it would keep.
TEST(ClaimsValuesTest, ParseBytesRefusesWhatNscWouldChange) {
  // 2^53+1 is not exact as a double, so the message names 2^53, which nsc would keep. Anything
  // above 9223372036854774784, even by one, is too large. The two cases without a message are
  // checked below only by the start of their message.
  struct Case {
    std::string in;
    const char* error;  // null: only the kind of message is checked, below
  } cases[] = {
      {"0.5", "not a whole number of bytes: \"0.5\""},
      {"1.5", "not a whole number of bytes: \"1.5\""},
      {"2.9", "not a whole number of bytes: \"2.9\""},
      {"1.0000000001K", "not a whole number of bytes: \"1.0000000001k\""},
      {"0.1kib", "not a whole number of bytes: \"0.1kib\""},
      {"0.00048828125kib", "not a whole number of bytes: \"0.00048828125kib\""},
      {"1." + std::string(60, '5') + "tib", nullptr},
      {"9007199254740993",
       "a size nsc cannot store exactly: \"9007199254740993\" (it would keep 9007199254740992)"},
      {"9223372036854775806",
       "too large a size: \"9223372036854775806\" (at most 9223372036854774784 bytes)"},
      {"9223372036854775807",
       "too large a size: \"9223372036854775807\" (at most 9223372036854774784 bytes)"},
      {"9223372036854774785",
       "too large a size: \"9223372036854774785\" (at most 9223372036854774784 bytes)"},
      {"18446744073709551616",
       "too large a size: \"18446744073709551616\" (at most 9223372036854774784 bytes)"},
      {"10000000t", "too large a size: \"10000000t\" (at most 9223372036854774784 bytes)"},
      {"1" + std::string(400, '0'), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const auto got = ParseBytes(c.in);
    ASSERT_FALSE(got.has_value()) << *got;
    if (c.error != nullptr) {
      EXPECT_EQ(got.error().Message(), c.error);
    }
  }
  EXPECT_EQ(ParseBytes("1" + std::string(400, '0')).error().Message().rfind("too large a size", 0),
            0u);
  EXPECT_EQ(ParseBytes("1." + std::string(60, '5') + "tib")
                .error()
                .Message()
                .rfind("not a whole number of bytes", 0),
            0u);
}

// Limit shows any negative as "unlimited". ParseLimit is stricter than ParseBytes: it takes only
// plain decimal integers without a sign or leading zeros, with -1 as the only negative. Its range
// ends at the int64 maximum, and one more is refused. Errors quote the trimmed, lowercased text,
// as " 12ABC " shows.
TEST(ClaimsValuesTest, LimitAndParseLimit) {
  EXPECT_EQ(Limit(-1), "unlimited");
  EXPECT_EQ(Limit(-7), "unlimited");
  EXPECT_EQ(Limit(0), "0");
  EXPECT_EQ(Limit(42), "42");

  struct Case {
    const char* in;
    int64_t want;
    const char* error;  // the quoted text in the error, or null
  } cases[] = {
      {"", -1, nullptr},
      {"Unlimited", -1, nullptr},
      {"-1", -1, nullptr},
      {" 42 ", 42, nullptr},
      {"-5", 0, "\"-5\""},
      {"-1512", 0, "\"-1512\""},
      {"0", 0, nullptr},
      {"9223372036854775807", std::numeric_limits<int64_t>::max(), nullptr},
      {"007", 0, "\"007\""},
      {"+5", 0, "\"+5\""},
      {"1e3", 0, "\"1e3\""},
      {"-0", 0, "\"-0\""},
      {"1,000", 0, "\"1,000\""},
      {"9223372036854775808", 0, "\"9223372036854775808\""},
      {" 12ABC ", 0, "\"12abc\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const auto got = ParseLimit(c.in);
    if (c.error) {
      ASSERT_FALSE(got.has_value()) << *got;
      EXPECT_EQ(got.error().Message(),
                std::string("not a number: ") + c.error + " (use -1 for unlimited)");
    } else {
      ASSERT_TRUE(got.has_value()) << got.error().Message();
      EXPECT_EQ(*got, c.want);
    }
  }
}

// SplitList trims each item and drops empty ones, keeping inner spaces, order and duplicates.
// JoinList joins with ", " and keeps empty items.
TEST(ClaimsValuesTest, Lists) {
  using List = std::vector<std::string>;
  EXPECT_EQ(SplitList(" ,a, b ,,c d,, "), (List{"a", "b", "c d"}));
  EXPECT_EQ(SplitList(""), List{});
  EXPECT_EQ(SplitList(" , ,"), List{});
  EXPECT_EQ(SplitList("b,a,b"), (List{"b", "a", "b"}));
  EXPECT_EQ(JoinList({"a", "b", "c"}), "a, b, c");
  EXPECT_EQ(JoinList({}), "");
  EXPECT_EQ(JoinList({"", "a"}), ", a");
}

TEST(ClaimsValuesTest, TimeRanges) {
  // Commas separate ranges, spaces around them are trimmed, and the trailing empty item is
  // ignored.
  const auto two = ParseTimes("08:00:00-12:00:00 , 13:00:00-17:30:00,");
  ASSERT_TRUE(two.has_value()) << two.error().Message();
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[0].Start, "08:00:00");
  EXPECT_EQ((*two)[0].End, "12:00:00");
  EXPECT_EQ((*two)[1].Start, "13:00:00");
  EXPECT_EQ((*two)[1].End, "17:30:00");
  EXPECT_EQ(Times(*two), "08:00:00-12:00:00, 13:00:00-17:30:00");
  EXPECT_EQ(Times({}), "");

  const auto none = ParseTimes("  ");
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
  // An end earlier than its start is accepted, so a range may run past midnight.
  const auto latest = ParseTimes("23:59:59-00:00:00");
  ASSERT_TRUE(latest.has_value());
  EXPECT_EQ(Times(*latest), "23:59:59-00:00:00");

  // Times of day nsc refuses ("hour out of range" and so on).
  struct OutOfDay {
    const char* in;
    const char* clock;
  } late[] = {
      {"25:00:00-26:00:00", "25:00:00"}, {"24:00:00-23:00:00", "24:00:00"},
      {"08:00:00-12:60:00", "12:60:00"}, {"08:00:60-12:00:00", "08:00:60"},
      {"99:99:99-00:00:00", "99:99:99"},
  };
  for (const auto& c : late) {
    SCOPED_TRACE(c.in);
    const auto got = ParseTimes(c.in);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().Message(), std::string("time range \"") + c.in + "\": no time of day \"" +
                                         c.clock + "\" (00:00:00 to 23:59:59)");
  }

  // A malformed item, including a bare time or spaces around the dash, is named after trimming and
  // gets the format hint.
  struct Case {
    const char* in;
    const char* item;
  } bad[] = {
      {"8:00:00-12:00:00", "8:00:00-12:00:00"},    {"08:00-12:00", "08:00-12:00"},
      {"08:00:00-12:00:00, 13:00:00", "13:00:00"}, {"08:00:00 - 12:00:00", "08:00:00 - 12:00:00"},
      {"08:00:00-12:00:0a", "08:00:00-12:00:0a"},  {"08:00:00-12:00:000", "08:00:00-12:00:000"},
      {"08:00:00_12:00:00", "08:00:00_12:00:00"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.in);
    const auto got = ParseTimes(c.in);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().Message(),
              std::string("time range \"") + c.item + "\": use hh:mm:ss-hh:mm:ss");
  }
}

}  // namespace
}  // namespace corvane::nsc
