// Sizes, limits, lists and connection time ranges: their texts and parsers.
// Numbers are formatted and read without the C locale, which the interface
// may have switched to the user's.
#include <charconv>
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

// s read whole as a non-negative decimal number (digits with an optional
// fraction and exponent); none when anything else is there, so that a typo
// such as "1,000", "0x10" or "1.5.3" is refused rather than read in part.
std::optional<double> wholeNumber(const std::string& s) {
  size_t i = 0;
  if (i < s.size() && s[i] == '+') ++i;
  const size_t start = i;
  size_t digits = 0;
  while (i < s.size() && digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && digit(s[j])) {
      while (j < s.size() && digit(s[j])) ++j;
      i = j;
    }
  }
  if (i != s.size()) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(s.data() + start, s.data() + i, value);
  if (ec != std::errc{} || end != s.data() + i) return std::nullopt;
  return value;
}

// Removes suffix when text ends with it.
bool cut(std::string& text, std::string_view suffix) {
  if (!text.ends_with(suffix)) return false;
  text.resize(text.size() - suffix.size());
  return true;
}

// The units a size may end in, longest first so that "kib" is not read as "b".
struct SizeUnit {
  std::string_view suffix;
  double multiplier;
};
constexpr SizeUnit kSizeUnits[] = {
    {"tib", 1099511627776.0},
    {"gib", 1073741824.0},
    {"mib", 1048576.0},
    {"kib", 1024.0},
    {"tb", 1e12},
    {"gb", 1e9},
    {"mb", 1e6},
    {"kb", 1e3},
    {"t", 1e12},
    {"g", 1e9},
    {"m", 1e6},
    {"k", 1e3},
    {"b", 1},
};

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
  std::string t(base::TrimSpace(lower(text)));
  if (t.empty() || t == "unlimited" || t == "-1") return -1;
  double multiplier = 1;
  for (const SizeUnit& unit : kSizeUnits) {
    if (cut(t, unit.suffix)) {
      multiplier = unit.multiplier;
      break;
    }
  }
  t = std::string(base::TrimSpace(t));
  // Only -1 stands for unlimited: any other negative size is a typo, such
  // as a size typed after the -1 the field started with.
  const auto number = wholeNumber(t);
  const double size = number ? *number * multiplier : 0;
  // A size the 64-bit value cannot hold is refused rather than wrapped.
  if (!number || !(size < 9223372036854775808.0)) {
    return std::unexpected(
        Error("not a size: " + Quote(t) + " (use a number, optionally with k/m/g/t)"));
  }
  return static_cast<int64_t>(size);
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
