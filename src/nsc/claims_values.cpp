// Sizes, limits, lists and connection time ranges: their texts and parsers.
// Numbers are formatted and read without the C locale, which the interface
// may have switched to the user's.
#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <string_view>

#include "base/strings.h"
#include "nsc/claims.h"
#include "nsc/quote.h"

namespace corvane::nsc {
namespace {

std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

bool digit(char c) {
  return c >= '0' && c <= '9';
}

// Removes suffix when text ends with it.
bool cut(std::string& text, std::string_view suffix) {
  if (!text.ends_with(suffix)) return false;
  text.resize(text.size() - suffix.size());
  return true;
}

// The units a size may end in, longest first so that "kib" is not read as
// "b". Each multiplier is 2^twos * 5^fives, which lets a fraction be
// checked for a whole number of bytes exactly.
struct SizeUnit {
  std::string_view suffix;
  int twos, fives;
};
constexpr SizeUnit kSizeUnits[] = {
    {"tib", 40, 0}, {"gib", 30, 0}, {"mib", 20, 0}, {"kib", 10, 0}, {"tb", 12, 12},
    {"gb", 9, 9},   {"mb", 6, 6},   {"kb", 3, 3},   {"t", 12, 12},  {"g", 9, 9},
    {"m", 6, 6},    {"k", 3, 3},    {"b", 0, 0},
};

__extension__ using Wide = unsigned __int128;

Wide power(Wide base, int exponent) {
  Wide out = 1;
  while (exponent-- > 0) out *= base;
  return out;
}

// The decimal digits as a number and the remainder left by dividing it by
// divisor (below 10^29, so that no step overflows).
std::pair<Wide, Wide> divide(std::string_view digits, Wide divisor) {
  Wide quotient = 0, rest = 0;
  for (char c : digits) {
    rest = rest * 10 + static_cast<Wide>(c - '0');
    quotient = quotient * 10 + rest / divisor;
    rest %= divisor;
  }
  return {quotient, rest};
}

// The size "whole.fraction" times unit names, read exactly, when it is a
// whole number of bytes below 2^64; none otherwise. Both parts are digits.
std::optional<Wide> exactSize(std::string_view whole, std::string_view fraction, SizeUnit unit) {
  while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  if (whole.size() > 19) return std::nullopt;
  Wide size = divide(whole, 1).first * power(2, unit.twos) * power(5, unit.fives);
  if (fraction.empty()) return size;
  // fraction / 10^k times the unit is whole only when 2^(k - twos) and
  // 5^(k - fives) divide the fraction; it ends in no 0, so they cannot both.
  const int k = static_cast<int>(fraction.size());
  const int twos = k - unit.twos, fives = k - unit.fives;
  if ((twos > 0 && fives > 0) || k > 40) return std::nullopt;
  const Wide divisor = power(2, std::max(twos, 0)) * power(5, std::max(fives, 0));
  const auto [quotient, rest] = divide(fraction, divisor);
  if (rest != 0) return std::nullopt;
  return size + quotient * power(2, std::max(-twos, 0)) * power(5, std::max(-fives, 0));
}

// "hh:mm:ss-hh:mm:ss" with any two digits in each place, matched by hand as
// the expiry texts are (std::regex recurses per character).
bool isTimeRange(std::string_view t) {
  constexpr std::string_view kShape = "00:00:00-00:00:00";
  if (t.size() != kShape.size()) return false;
  for (size_t i = 0; i < t.size(); ++i) {
    if (kShape[i] == '0' ? !digit(t[i]) : t[i] != kShape[i]) return false;
  }
  return true;
}

// nsc reads each end with Go's "15:04:05", which refuses an hour past 23
// and a minute or second past 59.
bool isTimeOfDay(std::string_view clock) {
  const auto two = [&](size_t at) { return (clock[at] - '0') * 10 + (clock[at + 1] - '0'); };
  return two(0) <= 23 && two(3) <= 59 && two(6) <= 59;
}

}  // namespace

std::string Bytes(int64_t size) {
  if (size < 0) return "unlimited";
  if (size < 1000) return std::to_string(size) + " B";
  struct Unit {
    double below, size;
    const char* name;
  };
  static constexpr Unit kUnits[] = {{1e6, 1e3, " kB"}, {1e9, 1e6, " MB"}, {1e12, 1e9, " GB"}};
  const double value = static_cast<double>(size);
  for (const Unit& u : kUnits) {
    if (value < u.below) return trimFloat(value / u.size) + u.name;
  }
  return trimFloat(value / 1e12) + " TB";
}

std::string trimFloat(double number) {
  char buf[400];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, number, std::chars_format::fixed, 1);
  std::string text = ec == std::errc{} ? std::string(buf, end) : std::to_string(number);
  cut(text, ".0");
  return text;
}

Expected<int64_t> ParseBytes(const std::string& text) {
  const std::string typed(base::TrimSpace(lower(text)));
  if (typed.empty() || typed == "unlimited" || typed == "-1") return -1;
  std::string t = typed;
  SizeUnit unit = kSizeUnits[std::size(kSizeUnits) - 1];
  for (const SizeUnit& u : kSizeUnits) {
    if (cut(t, u.suffix)) {
      unit = u;
      break;
    }
  }
  t = std::string(base::TrimSpace(t));
  // Digits with an optional fraction and nothing else, so that a typo such as
  // "1,000", "0x10", "1e3" or "1.5.3" is refused rather than read in part.
  // Only -1 stands for unlimited: any other negative size is a typo, such as
  // a size typed after the -1 the field started with.
  std::string_view number = t;
  if (number.starts_with('+')) number.remove_prefix(1);
  const size_t dot = number.find('.');
  const std::string_view whole = number.substr(0, dot);
  const std::string_view fraction =
      dot == std::string_view::npos ? std::string_view() : number.substr(dot + 1);
  const auto digits = [](std::string_view d) { return std::ranges::all_of(d, digit); };
  if (whole.size() + fraction.size() == 0 || !digits(whole) || !digits(fraction)) {
    return std::unexpected(
        Error("not a size: " + Quote(typed) + " (use a number, optionally with k/m/g/t)"));
  }
  const std::optional<Wide> size = exactSize(whole, fraction, unit);
  if (!size && exactSize(whole, "", unit).has_value()) {
    return std::unexpected(Error("not a whole number of bytes: " + Quote(typed)));
  }
  // nsc reads a size through a double: past 2^53 it keeps the nearest one,
  // and a double of 2^63 or more it stores as a negative size.
  constexpr int64_t kLargest = (int64_t{1} << 62) + ((int64_t{1} << 62) - 1024);
  if (!size || *size > static_cast<Wide>(kLargest)) {
    return std::unexpected(Error("too large a size: " + Quote(typed) + " (at most " +
                                 std::to_string(kLargest) + " bytes)"));
  }
  const auto value = static_cast<int64_t>(*size);
  if (const auto kept = static_cast<int64_t>(static_cast<double>(value)); kept != value) {
    return std::unexpected(Error("a size nsc cannot store exactly: " + Quote(typed) +
                                 " (it would keep " + std::to_string(kept) + ")"));
  }
  return value;
}

std::string Limit(int64_t value) {
  return value < 0 ? "unlimited" : std::to_string(value);
}

Expected<int64_t> ParseLimit(const std::string& text) {
  const std::string t(base::TrimSpace(lower(text)));
  if (t.empty() || t == "unlimited" || t == "-1") return -1;
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // Only -1 stands for unlimited; another negative value is refused.
  if (ec != std::errc{} || end != t.data() + t.size() || std::to_string(value) != t || value < 0) {
    return std::unexpected(Error("not a number: " + Quote(t) + " (use -1 for unlimited)"));
  }
  return value;
}

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  std::string_view rest = text;
  while (true) {
    const size_t comma = rest.find(',');
    if (const auto item = base::TrimSpace(rest.substr(0, comma)); !item.empty()) {
      items.emplace_back(item);
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return items;
}

std::string JoinList(const std::vector<std::string>& items) {
  return base::Join(items, ", ");
}

std::string Times(const std::vector<jwt::TimeRange>& ranges) {
  std::vector<std::string> items;
  for (const auto& r : ranges) items.push_back(r.Start + "-" + r.End);
  return JoinList(items);
}

Expected<std::vector<jwt::TimeRange>> ParseTimes(const std::string& text) {
  std::vector<jwt::TimeRange> ranges;
  for (const auto& item : SplitList(text)) {
    if (!isTimeRange(item)) {
      return std::unexpected(Error("time range " + Quote(item) + ": use hh:mm:ss-hh:mm:ss"));
    }
    const size_t dash = item.find('-');
    std::string start = item.substr(0, dash), end = item.substr(dash + 1);
    for (const std::string* clock : {&start, &end}) {
      if (!isTimeOfDay(*clock)) {
        return std::unexpected(Error("time range " + Quote(item) + ": no time of day " +
                                     Quote(*clock) + " (00:00:00 to 23:59:59)"));
      }
    }
    ranges.push_back({std::move(start), std::move(end)});
  }
  return ranges;
}

}  // namespace corvane::nsc
