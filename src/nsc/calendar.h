#pragma once
// The calendar date and clock time of a Unix time, for every 64-bit value:
// claim times come from files anyone can write, and no value may overflow
// or lose its date on the way to the screen or the dump.

#include <cstdint>
#include <string>

namespace corvane::nsc {

/// A Unix time read on the calendar; Offset is the zone's offset from UTC in seconds.
struct CalendarTime {
  int64_t Year = 1970;
  int Month = 1;  // 1 to 12
  int Day = 1;    // 1 to 31
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int64_t Offset = 0;
};

/// The time in the local zone, or in UTC; a time whose local year the
/// system cannot hold is read in UTC.
CalendarTime Calendar(int64_t unixSeconds, bool utc);

/// The year padded to four digits as dates write it, a minus sign before a
/// year before year 0: "0999", "2262", "-0044", "292277026596".
std::string YearText(int64_t year);

/// "2006-01-02" of a calendar time.
std::string DayText(const CalendarTime& t);

}  // namespace corvane::nsc
