/*
 * Checks the time helpers used for claims and flags. These turn durations and expiries into short
 * English, decide whether a claim has expired or soon will, format dates locally and in UTC,
 * validate the expiry, TTL and window fields, and read durations as Go does. Times are built from
 * Unix seconds through at and claims through expiring; ScopedTZ fixes the zone for the tests whose
 * text depends on it. Several cases push values to both ends of the 64-bit range to show that
 * results clamp instead of wrapping.
 */
#include "nsc/claims.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "nsc/flags.h"
#include "support/scoped_env.h"

namespace corvane::nsc {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

constexpr hours kDay(24);

// Builds a Time from Unix seconds. Time{} is the epoch, which Date and TimeFlag render as empty
// text.
Time at(int64_t unix) {
  return Time{} + seconds(unix);
}

// A claim with only Expires set; an Expires of 0 means no expiry, which HumanExpiry shows as
// "never".
jwt::Common expiring(int64_t exp) {
  jwt::Common c;
  c.Expires = exp;
  return c;
}

using testing::ScopedTZ;

// HumanDuration uses one unit and truncates. Seconds are used below a minute, minutes below an
// hour, hours below 48 hours, days below 21 days, weeks below 90 days, 30-day months below 730
// days, and 365-day years after that; for example 89 days is 12 weeks and 729 days is 24 months.
// The sign is dropped, and Duration::min gives the same text as Duration::max instead of
// overflowing when it is negated.
TEST(ClaimsTimeTest, HumanDurationThresholds) {
  struct Case {
    Duration in;
    const char* want;
  } cases[] = {
      {seconds(0), "0 seconds"},
      {seconds(1), "1 second"},
      {seconds(59), "59 seconds"},
      {seconds(60), "1 minute"},
      {seconds(90), "1 minute"},
      {minutes(59), "59 minutes"},
      {hours(1), "1 hour"},
      {hours(47), "47 hours"},
      {hours(48), "2 days"},
      {kDay * 20, "20 days"},
      {kDay * 21, "3 weeks"},
      {kDay * 89, "12 weeks"},
      {kDay * 90, "3 months"},
      {kDay * 729, "24 months"},
      {kDay * 730, "2 years"},
      {kDay * 1000, "2 years"},
      {seconds(-90), "1 minute"},
      {Duration::min(), "292471208677 years"},
      {Duration::max(), "292471208677 years"},
  };
  // The expected text labels each case, so a failure shows which threshold broke.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(HumanDuration(c.in), c.want);
  }
}

// An expiry equal to now already reads as expired ("0 seconds ago"), and an expiry 90 seconds
// ahead truncates to "in 1 minute".
TEST(ClaimsTimeTest, ExpiryTexts) {
  const Time now = at(1'700'000'000);
  const jwt::Common none = expiring(0);
  const jwt::Common exact = expiring(1'700'000'000);
  const jwt::Common soon = expiring(1'700'000'090);
  const jwt::Common past = expiring(1'700'000'000 - 3 * 86400);
  EXPECT_EQ(HumanExpiry(nullptr, now), "never");
  EXPECT_EQ(HumanExpiry(&none, now), "never");
  EXPECT_EQ(HumanExpiry(&exact, now), "expired 0 seconds ago");
  EXPECT_EQ(HumanExpiry(&soon, now), "in 1 minute");
  EXPECT_EQ(HumanExpiry(&past, now), "expired 3 days ago");
  // Now lies somewhere within its second: ten whole days ahead are a fraction
  // less than ten days away, as nsc's own clock would read it.
  const jwt::Common tenDays = expiring(1'700'000'000 + 10 * 86400);
  EXPECT_EQ(HumanExpiry(&tenDays, now), "in 9 days");
  // Until takes one second off a positive gap, so 60 seconds apart gives 59, but two equal times
  // give 0, not -1.
  EXPECT_EQ(Until(now, at(1'700'000'060)), seconds(59));
  EXPECT_EQ(Until(now, now), seconds(0));
}

// Expired is true for any expiry at or before now. ExpiresWithin is true only for an expiry
// strictly after now and no further than the window, which is inclusive: exactly 30 days ahead
// counts, one second more does not. An unset expiry is neither.
TEST(ClaimsTimeTest, ExpiredAndExpiresWithin) {
  const Time now = at(1'000'000);
  struct Case {
    const char* name;
    int64_t exp;
    bool expired, within;
  } cases[] = {
      {"not set", 0, false, false},
      {"equal to now", 1'000'000, true, false},
      {"past", 999'999, true, false},
      {"exactly at the window", 1'000'000 + 30 * 86400, false, true},
      {"just past the window", 1'000'000 + 30 * 86400 + 1, false, false},
      {"one second ahead", 1'000'001, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const jwt::Common claims = expiring(c.exp);
    EXPECT_EQ(Expired(&claims, now), c.expired);
    EXPECT_EQ(ExpiresWithin(&claims, now, kDay * 30), c.within);
  }
  // Null claims are treated as never expiring.
  EXPECT_FALSE(Expired(nullptr, now));
  EXPECT_FALSE(ExpiresWithin(nullptr, now, kDay));
}

// Claim times come from files anyone can write: every 64-bit value keeps its
// own date, and relative texts hold at the ends instead of overflowing.
TEST(ClaimsTimeTest, ClaimTimesKeepTheirWholeRange) {
  // Date prints local time, so UTC is fixed to make the expected dates hold on any machine.
  ScopedTZ zone("UTC");
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  const Time now = at(1'700'000'000);
  struct Case {
    const char* name;
    int64_t secs;
    const char* date;
    const char* flag;
    const char* human;
  } cases[] = {
      {"the largest", kMax, "292277026596-12-04 15:30", "292277026596-12-04 15:30:07 UTC",
       "in 292471208623 years"},
      {"the smallest", kMin, "-292277022657-01-27 08:29", "-292277022657-01-27 08:29:52 UTC",
       "expired 292471208677 years ago"},
      {"a thousand years ahead", 33'326'236'800, "3026-01-25 08:00", "3026-01-25 08:00:00 UTC",
       "in 1002 years"},
      {"past the nanosecond clock", 9'300'000'000, "2264-09-14 21:20", "2264-09-14 21:20:00 UTC",
       "in 240 years"},
      {"before 1735", -10'000'000'000, "1653-02-10 06:13", "1653-02-10 06:13:20 UTC",
       "expired 371 years ago"},
      {"a three-digit year", -30'610'224'001, "0999-12-31 23:59", "0999-12-31 23:59:59 UTC",
       "expired 1024 years ago"},
      {"a year before year 0", -62'198'755'201, "-0002-12-31 23:59", "-0002-12-31 23:59:59 UTC",
       "expired 2026 years ago"},
      {"a second before 1970", -1, "1969-12-31 23:59", "1969-12-31 23:59:59 UTC",
       "expired 53 years ago"},
  };
  // Each case sets Expires and NotBefore to the same value. The conversions must return the exact
  // second, dates outside four-digit years must print with a sign and zero padding, and the
  // relative text must clamp at the ends.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jwt::Common claims = expiring(c.secs);
    claims.NotBefore = c.secs;
    EXPECT_EQ(ExpiresAt(&claims).time_since_epoch().count(), c.secs);
    EXPECT_EQ(StartsAt(&claims).time_since_epoch().count(), c.secs);
    EXPECT_EQ(Date(ExpiresAt(&claims)), c.date);
    EXPECT_EQ(TimeFlag(ExpiresAt(&claims)), c.flag);
    EXPECT_EQ(HumanExpiry(&claims, now), c.human);
    // No case falls on now itself, so expired here just means earlier than now.
    EXPECT_EQ(Expired(&claims, now), c.secs < 1'700'000'000);
    // Every case lies decades or more from now, far outside a 30-day window.
    EXPECT_FALSE(ExpiresWithin(&claims, now, kDay * 30));
  }
  // Far from now in either direction, the differences hold at the ends.
  EXPECT_EQ(Between(Time::min(), Time::max()), Duration::max());
  EXPECT_EQ(Between(Time::max(), Time::min()), Duration::min());
  EXPECT_EQ(Between(at(10), at(-5)), seconds(-15));
  // With now at Time::max, the oldest expiry still gives the clamped largest text and does not
  // fall within a day.
  const jwt::Common oldest = expiring(kMin);
  EXPECT_EQ(HumanExpiry(&oldest, Time::max()), "expired 292471208677 years ago");
  EXPECT_FALSE(ExpiresWithin(&oldest, Time::max(), kDay));
  const jwt::Common latest = expiring(kMax);
  // Five seconds before the end of time, the latest expiry falls within a day, so the window check
  // does not overflow when it adds the window to now.
  EXPECT_TRUE(ExpiresWithin(&latest, Time::max() - seconds(5), kDay));
  EXPECT_EQ(HumanExpiry(&latest, Time::min()), "in 292471208677 years");
}

// StartsAt reads NotBefore and gives the epoch when it is unset or the claims are null. Setting
// NotBefore leaves ExpiresAt at the epoch.
TEST(ClaimsTimeTest, StartsAtReadsNotBefore) {
  jwt::Common claims;
  EXPECT_EQ(StartsAt(&claims), Time{});
  EXPECT_EQ(StartsAt(nullptr), Time{});
  claims.NotBefore = 42;
  EXPECT_EQ(StartsAt(&claims), at(42));
  EXPECT_EQ(ExpiresAt(&claims), Time{});
}

// Date gives local time to the minute, while TimeFlag gives UTC to the second with a " UTC"
// suffix. IST-5:30 is a POSIX zone 5:30 ahead of UTC.
TEST(ClaimsTimeTest, DateIsLocalAndTimeFlagIsUTC) {
  ScopedTZ zone("IST-5:30");
  // 2023-11-14 22:13:20 UTC is already the 15th in India.
  const Time t = at(1'700'000'000);
  EXPECT_EQ(Date(t), "2023-11-15 03:43");
  EXPECT_EQ(TimeFlag(t), "2023-11-14 22:13:20 UTC");
  EXPECT_EQ(Date(Time{}), "");
  EXPECT_EQ(TimeFlag(Time{}), "");
}

// EST5 is five hours behind UTC, so 22:13 UTC shows as 17:13.
TEST(ClaimsTimeTest, DateFollowsTheZone) {
  ScopedTZ zone("EST5");
  EXPECT_EQ(Date(at(1'700'000'000)), "2023-11-14 17:13");
}

// Both validators return nullopt for a good text and a help message otherwise, and both accept
// blank text and "0". Expiry takes a date or a count with one unit from m, h, d, w, M and y. TTL
// takes Go-style durations, so "15m" passes both and "30d" passes only expiry. A date off the
// calendar gets its own message instead of the help.
TEST(ClaimsTimeTest, Validators) {
  const std::string expiryHelp =
      "use 0, yyyy-mm-dd, or a relative amount: 30d, 2w, 6M, 1y (m=minutes, h=hours)";
  const std::string ttlHelp = "use a duration like 500ms, 5s, 2m or 1h";
  struct Case {
    const char* in;
    bool expiryOK, ttlOK;
    const char* expiryErr = nullptr;  // expiryHelp when none
  } cases[] = {
      {"", true, true},
      {"  ", true, true},
      {"30d", true, false},
      {"2w", true, false},
      {"6M", true, false},
      {"1y", true, false},
      {"15m", true, true},
      {" 2h ", true, true},
      {"0", true, true},
      {"2025-01-31", true, false},
      {"30 days", false, false},
      {"1.5d", false, false},
      {"30D", false, false},
      {"2025-1-31", false, false},
      {"500ms", false, true},
      {"5s", false, true},
      // Durations as the screens write them and as nsc reads them.
      {"1m30s", false, true},
      {"1m0s", false, true},
      {"1h0m0s", false, true},
      {"1.5s", false, true},
      {"500\xC2\xB5s", false, true},
      {"1h30m", false, true},
      {" 250us ", false, true},
      {"5S", false, false},
      {"1d", true, false},
      {"1e3s", false, false},
      {"1", false, false},
      {"-0", false, false},
      {"ms", false, false},
      {"-5m", false, false},
      {"5\xd9\xa3m", false, false},
      // A date must be on the calendar, or nsc refuses it only when it runs.
      {"2027-13-01", false, false, "no such date: 2027-13-01"},
      {"2027-02-30", false, false, "no such date: 2027-02-30"},
      {"2027-00-10", false, false, "no such date: 2027-00-10"},
      {"2027-04-31", false, false, "no such date: 2027-04-31"},
      {"2027-02-29", false, false, "no such date: 2027-02-29"},
      {" 2027-02-29 ", false, false, "no such date: 2027-02-29"},
      {"2028-02-29", true, false},
      {"2027-12-31", true, false},
      {"2027-01-00", false, false, "no such date: 2027-01-00"},
      {"2027-01-3x", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    // A valid case expects nullopt; an invalid one expects its own message when it sets one, and
    // expiryHelp otherwise.
    EXPECT_EQ(ValidExpiry(c.in), c.expiryOK    ? std::nullopt
                                 : c.expiryErr ? std::optional<std::string>(c.expiryErr)
                                               : std::optional(expiryHelp));
    EXPECT_EQ(ValidTTL(c.in), c.ttlOK ? std::nullopt : std::optional(ttlHelp));
  }
}

// nsc reads --response-ttl and --response-threshold with Go's
// time.ParseDuration; the nanoseconds here are what Go gives for each text.
TEST(ClaimsTimeTest, ParseDurationReadsAsGoDoes) {
  // ParseDuration returns nanoseconds or nullopt. A sign is allowed, "0" is the only number
  // without a unit, and repeated units add up ("1h1h" is two hours). Fractions are cut to whole
  // nanoseconds, so "0.1ns" is 0. Both micro signs and "us" are read, and one nanosecond past the
  // int64 maximum is refused.
  struct Case {
    const char* in;
    std::optional<int64_t> nanos;
  } cases[] = {
      {"1m0s", 60'000'000'000},
      {"1h0m0s", 3'600'000'000'000},
      {"1m30s", 90'000'000'000},
      {"1.5s", 1'500'000'000},
      {"1h30m", 5'400'000'000'000},
      {"500ms", 500'000'000},
      {"0", 0},
      {"0s", 0},
      {"-0", 0},
      {"-5s", -5'000'000'000},
      {"+5s", 5'000'000'000},
      {"1.s", 1'000'000'000},
      {".5s", 500'000'000},
      {"1us", 1'000},
      {"1\xC2\xB5s", 1'000},
      {"1\xCE\xBCs", 1'000},
      {"1ns", 1},
      {"1h1h", 7'200'000'000'000},
      {"0.5m", 30'000'000'000},
      {"1.0000000001s", 1'000'000'000},
      {"0.1ns", 0},
      {"1.123456789123456789s", 1'123'456'789},
      {"2562047h47m16.854775807s", std::numeric_limits<int64_t>::max()},
      {"9223372036854775807ns", std::numeric_limits<int64_t>::max()},
      {"2562047h47m16.854775808s", std::nullopt},
      {"9223372036854775808ns", std::nullopt},
      {"2562048h", std::nullopt},
      {"18446744073709551616ns", std::nullopt},
      {"00", std::nullopt},
      {".s", std::nullopt},
      {"1", std::nullopt},
      {"5S", std::nullopt},
      {"5 s", std::nullopt},
      {"1e3s", std::nullopt},
      {"1d", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"1..5s", std::nullopt},
      {"1.5.5s", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ParseDuration(c.in), c.nanos);
  }
}

// Every duration the screens write reads back as itself, so an editor can
// be saved with the TTL or threshold it was opened with.
TEST(ClaimsTimeTest, DurationsAsTheScreensWriteThemReadBack) {
  // durationText writes nanoseconds the way the screens do. Each of these counts, from 1 up to the
  // int64 maximum, must read back unchanged and pass ValidTTL.
  for (int64_t nanos : {int64_t{1}, int64_t{999}, int64_t{1'000}, int64_t{1'500},
                        int64_t{500'000'000}, int64_t{1'500'000'000}, int64_t{60'000'000'000},
                        int64_t{90'000'000'000}, int64_t{3'600'000'000'000},
                        int64_t{5'400'000'000'001}, std::numeric_limits<int64_t>::max()}) {
    const std::string text = durationText(nanos);
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseDuration(text), nanos);
    EXPECT_EQ(ValidTTL(text), std::nullopt);
  }
}

// ValidWindow takes a positive amount or a date after 1970-01-01. Any amount that comes to zero,
// and any date on or before that day, gets the zero message. Blank or unreadable text gets the
// help, and a date off the calendar is named.
TEST(ClaimsTimeTest, WindowRefusesZeroAndNamesImpossibleDates) {
  const std::string help = "a date or a relative amount like 2w, 3M, 1y";
  const std::string zero =
      "a window of 0 is none to nsc (its threshold would be 1970): give a date or an amount like "
      "1d or 2w";
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"1M", std::nullopt},   {" 2w ", std::nullopt},
      {"10d", std::nullopt},  {"2099-01-01", std::nullopt},
      {"0000-01-01", zero},   {"1970-01-01", zero},
      {"1969-12-31", zero},   {"1970-01-02", std::nullopt},
      {"100y", std::nullopt}, {"0", zero},
      {"0m", zero},           {"000d", zero},
      {" 0y ", zero},         {"", help},
      {"  ", help},           {"soon", help},
      {"2027-1-01", help},    {"2027-02-30", "no such date: 2027-02-30"},
  };
  for (const auto& [in, want] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(ValidWindow(in), want);
  }
}

// A bare date is read as midnight UTC after surrounding spaces are trimmed, and a date with
// hh:mm:ss must end in " UTC". Hour 24, an impossible date, a time without its zone, "0" and a
// relative amount all give nullopt.
TEST(ClaimsTimeTest, ExpiryDateReadsDatesAsNscDoes) {
  struct Case {
    const char* in;
    std::optional<int64_t> want;  // Unix seconds
  } cases[] = {
      {"2027-01-31", 1'801'353'600},
      {" 2028-02-29 ", 1'835'395'200},
      {"2027-01-31 13:14:15 UTC", 1'801'401'255},
      {"2027-02-30", std::nullopt},
      {"2027-13-01", std::nullopt},
      {"2027-01-31 24:00:00 UTC", std::nullopt},
      {"2027-01-31 13:14:15", std::nullopt},
      {"0", std::nullopt},
      {"30d", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const std::optional<Time> got = ExpiryDate(c.in);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_EQ(got->time_since_epoch().count(), *c.want);
    }
  }
}

// The validators once matched with std::regex, which recursed per character
// and overflowed the stack on a long run of digits pasted into a field.
TEST(ClaimsTimeTest, ValidatorsReadLongDigitRunsWithoutRecursing) {
  // A million digits with "d" pass expiry, which checks only the shape. TTL refuses the same run
  // with "ms" because it exceeds 64 bits of nanoseconds, yet accepts three digits after leading
  // zeros. Bare digits have no unit and fail both.
  const std::string run(1'000'000, '7');
  EXPECT_EQ(ValidExpiry(run + "d"), std::nullopt);
  EXPECT_NE(ValidTTL(run + "ms"), std::nullopt) << "past 64 bits of nanoseconds nsc refuses it";
  EXPECT_EQ(ValidTTL("000" + run.substr(0, 3) + "ms"), std::nullopt);
  EXPECT_NE(ValidExpiry(run), std::nullopt);
  EXPECT_NE(ValidTTL(run + "d"), std::nullopt);
}

// Hand matching accepts exactly the texts of the patterns the validators
// document; short inputs keep std::regex's recursion shallow here. Every text
// of up to four characters from an alphabet of digits, units and separators,
// and dates with one character changed.
TEST(ClaimsTimeTest, ValidatorsAcceptExactlyTheirPatterns) {
  // These regexes are the reference shapes; they run only on short texts, where their recursion
  // stays shallow.
  const std::regex expiry("^(0|[0-9]{4}-[0-9]{2}-[0-9]{2}|[0-9]+[mhdwMy])$");
  const std::regex ttl("^(0|([0-9]+(ms|s|m|h))+)$");
  // Of the dates the pattern takes, only those on the calendar pass.
  const auto onCalendar = [](const std::string& t) {
    // Only a ten-character text with '-' at index 4 is a date here; any other text the pattern
    // takes passes this check.
    if (t.size() != 10 || t[4] != '-') return true;
    // The && in same runs regex_match first, so stoi only ever sees digit fields.
    const std::chrono::year_month_day day{std::chrono::year(std::stoi(t.substr(0, 4))),
                                          std::chrono::month(std::stoi(t.substr(5, 2))),
                                          std::chrono::day(std::stoi(t.substr(8, 2)))};
    return day.ok();
  };
  const auto same = [&](const std::string& t) {
    SCOPED_TRACE(t);
    // !ValidExpiry(t) is true when the validator returns nullopt, that is, when it accepts t.
    EXPECT_EQ(!ValidExpiry(t), std::regex_match(t, expiry) && onCalendar(t));
    EXPECT_EQ(!ValidTTL(t), std::regex_match(t, ttl));
  };
  // Digits, unit letters, the separators '-' and ':', and the stray letters s and x. Thirteen
  // characters give 30940 texts of one to four characters.
  const std::string alphabet = "019-mhdwMysx:";
  std::vector<std::string> texts{""};
  // Each round extends only the texts of the previous length, since texts also holds every shorter
  // one.
  for (int len = 1; len <= 4; ++len) {
    std::vector<std::string> longer;
    for (const std::string& t : texts) {
      if (static_cast<int>(t.size()) != len - 1) continue;
      for (char c : alphabet) longer.push_back(t + c);
    }
    for (const std::string& t : longer) same(t);
    texts.insert(texts.end(), longer.begin(), longer.end());
  }
  const std::string date = "2025-01-31";
  // At each position of a valid date, every alphabet character is put in its place; at the end one
  // character is appended. The second call deletes that position, and at the end it leaves the
  // date unchanged.
  for (size_t i = 0; i <= date.size(); ++i) {
    for (char c : alphabet) {
      std::string changed = date;
      if (i < date.size()) {
        changed[i] = c;
      } else {
        changed += c;
      }
      same(changed);
      same(date.substr(0, i) + date.substr(std::min(i + 1, date.size())));
    }
  }
}

}  // namespace
}  // namespace corvane::nsc
