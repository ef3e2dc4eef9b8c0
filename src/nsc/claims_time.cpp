// Claim times: expiry tests, relative texts, dates, and the expiry and TTL
// validators of the editors.
#include <cstdio>
#include <string_view>

#include "base/strings.h"
#include "nsc/calendar.h"
#include "nsc/claims.h"

namespace corvane::nsc {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

Time fromUnix(int64_t secs) {
  return Time{seconds(secs)};
}

// "2006-01-02 15:04", and ":05" when the seconds are asked for.
std::string format(Time t, bool utc, bool withSeconds) {
  const CalendarTime c = Calendar(t.time_since_epoch().count(), utc);
  char clock[16];
  snprintf(clock, sizeof clock, " %02d:%02d", c.Hour, c.Minute);
  std::string out = DayText(c) + clock;
  if (withSeconds) {
    snprintf(clock, sizeof clock, ":%02d", c.Second);
    out += clock;
  }
  return out;
}

// The validators match by hand: std::regex recurses once per character and
// overflows the stack on a long run of digits typed or pasted into a field.
bool digit(char c) {
  return c >= '0' && c <= '9';
}

// Counts the digits at the front of t.
size_t digits(std::string_view t) {
  size_t n = 0;
  while (n < t.size() && digit(t[n])) ++n;
  return n;
}

// The number written by the n digits at t[at], or -1 when they are not all digits.
int number(std::string_view t, size_t at, size_t n) {
  if (at + n > t.size() || digits(t.substr(at, n)) < n) return -1;
  int value = 0;
  for (size_t i = at; i < at + n; ++i) value = value * 10 + (t[i] - '0');
  return value;
}

// "0", a "yyyy-mm-dd" that is on the calendar, or digits and one of the
// units m h d w M y.
bool isExpiry(std::string_view t) {
  if (t == "0") return true;
  if (t.size() == 10 && t[4] == '-' && t[7] == '-') return ExpiryDate(std::string(t)).has_value();
  const size_t n = digits(t);
  return n > 0 && n + 1 == t.size() &&
         std::string_view("mhdwMy").find(t[n]) != std::string_view::npos;
}

}  // namespace

Time ExpiresAt(const jwt::Common* claims) {
  return claims && claims->Expires != 0 ? fromUnix(claims->Expires) : Time{};
}

Time StartsAt(const jwt::Common* claims) {
  return claims && claims->NotBefore != 0 ? fromUnix(claims->NotBefore) : Time{};
}

bool Expired(const jwt::Common* claims, Time now) {
  const Time exp = ExpiresAt(claims);
  return exp != Time{} && now >= exp;
}

bool ExpiresWithin(const jwt::Common* claims, Time now, Duration window) {
  const Time exp = ExpiresAt(claims);
  return exp != Time{} && now < exp && Between(now, exp) <= window;
}

std::string HumanExpiry(const jwt::Common* claims, Time now) {
  const Time exp = ExpiresAt(claims);
  if (exp == Time{}) return "never";
  if (now < exp) return "in " + HumanDuration(Until(now, exp));
  return "expired " + HumanDuration(Between(exp, now)) + " ago";
}

Time Now() {
  return std::chrono::floor<seconds>(std::chrono::system_clock::now());
}

Duration Between(Time from, Time to) {
  Duration::rep diff = 0;
  if (__builtin_sub_overflow(to.time_since_epoch().count(), from.time_since_epoch().count(),
                             &diff)) {
    return to > from ? Duration::max() : Duration::min();
  }
  return Duration(diff);
}

Duration Until(Time now, Time t) {
  const Duration left = Between(now, t);
  return left > Duration::zero() ? left - seconds(1) : Duration::zero();
}

std::string HumanDuration(Duration d) {
  if (d < Duration::zero()) d = d == Duration::min() ? Duration::max() : -d;
  constexpr hours kDay(24);
  struct Unit {
    Duration below;
    Duration size;
    const char* word;
  };
  static constexpr Unit kUnits[] = {
      {minutes(1), seconds(1), "second"},    {hours(1), minutes(1), "minute"},
      {hours(48), hours(1), "hour"},         {kDay * 21, kDay, "day"},
      {kDay * 90, kDay * 7, "week"},         {kDay * 730, kDay * 30, "month"},
      {Duration::max(), kDay * 365, "year"},
  };
  for (const Unit& u : kUnits) {
    if (d >= u.below && u.below != Duration::max()) continue;
    const int64_t count = d / u.size;
    return std::to_string(count) + " " + u.word + (count == 1 ? "" : "s");
  }
  return {};
}

std::string Date(Time t) {
  return t == Time{} ? "" : format(t, false, false);
}

std::string TimeFlag(Time t) {
  return t == Time{} ? "" : format(t, true, true) + " UTC";
}

std::optional<Time> ExpiryDate(const std::string& text) {
  const std::string_view t = base::TrimSpace(text);
  const bool withClock =
      t.size() == 23 && t.ends_with(" UTC") && t[10] == ' ' && t[13] == ':' && t[16] == ':';
  if ((t.size() != 10 && !withClock) || t[4] != '-' || t[7] != '-') return std::nullopt;
  const int y = number(t, 0, 4), mo = number(t, 5, 2), d = number(t, 8, 2);
  if (y < 0 || mo < 0 || d < 0) return std::nullopt;
  // nsc reads the date with Go's parser, which refuses a day the month lacks.
  const std::chrono::year_month_day day{std::chrono::year(y), std::chrono::month(mo),
                                        std::chrono::day(d)};
  if (!day.ok()) return std::nullopt;
  Time at = std::chrono::sys_days(day);
  if (withClock) {
    const int h = number(t, 11, 2), mi = number(t, 14, 2), sec = number(t, 17, 2);
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 || sec > 59) return std::nullopt;
    at += hours(h) + minutes(mi) + seconds(sec);
  }
  return at;
}

std::optional<std::string> ValidExpiry(const std::string& text) {
  const std::string t(base::TrimSpace(text));
  if (t.empty() || isExpiry(t)) return std::nullopt;
  // Written as a date, but one the calendar lacks: the format is not the fault.
  if (t.size() == 10 && t[4] == '-' && t[7] == '-' && number(t, 0, 4) >= 0 &&
      number(t, 5, 2) >= 0 && number(t, 8, 2) >= 0) {
    return "no such date: " + t;
  }
  return "use 0, yyyy-mm-dd, or a relative amount: 30d, 2w, 6M, 1y (m=minutes, h=hours)";
}

std::optional<int64_t> ParseDuration(std::string_view s) {
  // Go's time.ParseDuration step by step, its overflow checks and its
  // rounding of fractions included, so that what passes here nsc takes.
  constexpr uint64_t kMax = uint64_t{1} << 63;
  struct Unit {
    std::string_view name;
    uint64_t nanos;
  };
  static constexpr Unit kUnits[] = {
      {"ns", 1},
      {"us", 1'000},
      {"\xC2\xB5s", 1'000},
      {"\xCE\xBCs", 1'000},  // µs (micro sign) and μs (Greek mu)
      {"ms", 1'000'000},
      {"s", 1'000'000'000},
      {"m", 60'000'000'000},
      {"h", 3'600'000'000'000},
  };
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s == "0") return 0;
  if (s.empty()) return std::nullopt;
  uint64_t total = 0;
  while (!s.empty()) {
    if (s[0] != '.' && !digit(s[0])) return std::nullopt;
    uint64_t whole = 0;
    const size_t pre = digits(s);
    for (size_t i = 0; i < pre; ++i) {
      if (whole > kMax / 10) return std::nullopt;
      whole = whole * 10 + static_cast<uint64_t>(s[i] - '0');
      if (whole > kMax) return std::nullopt;
    }
    s.remove_prefix(pre);
    uint64_t fraction = 0;
    double scale = 1;
    size_t post = 0;
    if (!s.empty() && s[0] == '.') {
      s.remove_prefix(1);
      post = digits(s);
      bool overflow = false;
      for (size_t i = 0; i < post && !overflow; ++i) {
        const uint64_t next = fraction * 10 + static_cast<uint64_t>(s[i] - '0');
        overflow = fraction > (kMax - 1) / 10 || next > kMax;
        if (!overflow) {
          fraction = next;
          scale *= 10;
        }
      }
      s.remove_prefix(post);
    }
    if (pre == 0 && post == 0) return std::nullopt;
    size_t n = 0;
    while (n < s.size() && s[n] != '.' && !digit(s[n])) ++n;
    const Unit* unit = nullptr;
    for (const Unit& u : kUnits) {
      if (u.name == s.substr(0, n)) unit = &u;
    }
    if (unit == nullptr) return std::nullopt;
    s.remove_prefix(n);
    if (whole > kMax / unit->nanos) return std::nullopt;
    whole *= unit->nanos;
    if (fraction > 0) {
      whole += static_cast<uint64_t>(static_cast<double>(fraction) *
                                     (static_cast<double>(unit->nanos) / scale));
      if (whole > kMax) return std::nullopt;
    }
    total += whole;
    if (total > kMax) return std::nullopt;
  }
  if (negative) return static_cast<int64_t>(0 - total);
  if (total > kMax - 1) return std::nullopt;
  return static_cast<int64_t>(total);
}

std::optional<std::string> ValidWindow(const std::string& text) {
  const std::string t(base::TrimSpace(text));
  if (auto bad = ValidExpiry(t); bad && bad->starts_with("no such date")) return bad;
  if (t.empty() || ValidExpiry(t)) return "a date or a relative amount like 2w, 3M, 1y";
  // nsc reads an amount of 0, or a date no later than 1970-01-01 (its Unix
  // time not above 0), as no window and reports against 1970. A valid text
  // that is not a date is "0" or digits and one unit.
  const size_t n = digits(t);
  const bool amount = t == "0" || n + 1 == t.size();
  const std::optional<Time> date = ExpiryDate(t);
  if ((amount && t.substr(0, n).find_first_not_of('0') == std::string::npos) ||
      (date && *date <= Time{})) {
    return "a window of 0 is none to nsc (its threshold would be 1970): give a date or an amount "
           "like 1d or 2w";
  }
  return std::nullopt;
}

std::optional<std::string> ValidTTL(const std::string& text) {
  const std::string t(base::TrimSpace(text));
  // Every duration nsc reads, as the screens write them (1m30s, 1.5s) or
  // typed (1h30m); a negative one means nothing for a time to live.
  if (t.empty() || (!t.starts_with('-') && ParseDuration(t))) return std::nullopt;
  return "use a duration like 500ms, 5s, 2m or 1h";
}

}  // namespace corvane::nsc
