#include "nsc/calendar.h"

#include <time.h>

#include <cstdio>

namespace corvane::nsc {
namespace {

constexpr int64_t kDaySeconds = 86400;

// The proleptic Gregorian date of a day count from 1970-01-01, exact over
// the whole range that a day count of a 64-bit second count spans.
CalendarTime fromDays(int64_t days) {
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  CalendarTime t;
  t.Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.Year = yoe + era * 400 + (t.Month <= 2 ? 1 : 0);
  return t;
}

CalendarTime utcOf(int64_t s) {
  // Floor division without a multiplication that could leave the range.
  int64_t days = s / kDaySeconds;
  int64_t rest = s % kDaySeconds;
  if (rest < 0) {
    rest += kDaySeconds;
    --days;
  }
  CalendarTime t = fromDays(days);
  t.Hour = static_cast<int>(rest / 3600);
  t.Minute = static_cast<int>(rest % 3600 / 60);
  t.Second = static_cast<int>(rest % 60);
  return t;
}

}  // namespace

CalendarTime Calendar(int64_t unixSeconds, bool utc) {
  if (utc) return utcOf(unixSeconds);
  const time_t secs = static_cast<time_t>(unixSeconds);
  tm parts{};
  if (localtime_r(&secs, &parts) == nullptr) return utcOf(unixSeconds);
  CalendarTime t;
  t.Year = static_cast<int64_t>(parts.tm_year) + 1900;
  t.Month = parts.tm_mon + 1;
  t.Day = parts.tm_mday;
  t.Hour = parts.tm_hour;
  t.Minute = parts.tm_min;
  t.Second = parts.tm_sec;
  t.Offset = parts.tm_gmtoff;
  return t;
}

std::string YearText(int64_t year) {
  const bool negative = year < 0;
  // Counted as unsigned, so the smallest year has a magnitude too.
  const uint64_t magnitude =
      negative ? 0 - static_cast<uint64_t>(year) : static_cast<uint64_t>(year);
  std::string digits = std::to_string(magnitude);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return negative ? "-" + digits : digits;
}

std::string DayText(const CalendarTime& t) {
  char rest[16];
  snprintf(rest, sizeof rest, "-%02d-%02d", t.Month, t.Day);
  return YearText(t.Year) + rest;
}

}  // namespace corvane::nsc
