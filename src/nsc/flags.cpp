/*
 * Builds nsc command-line arguments. flagSet appends flag words to Args. The diff helpers compare
 * old and new permissions, limits and JetStream settings, so that only flags for what changed are
 * sent. permFlags and permLimitFlags turn list differences into add flags plus one shared remove
 * list. jsLimitFlags compares the numeric limits, and newPermFlags states every permission of a
 * new entity. List values go through csvField quoting and csvLines packing; durationText writes
 * nanoseconds in Go's duration form.
 */
#include "nsc/flags.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "nsc/arg_limits.h"
#include "nsc/letter_case.h"

namespace corvane::nsc {

void flagSet::str(const std::string& flag, const std::string& value) {
  // An empty value means unset, and no flag is emitted.
  if (!value.empty()) Args.insert(Args.end(), {flag, value});
}

void flagSet::boolean(const std::string& flag, bool on) {
  if (on) Args.push_back(flag);
}

void flagSet::setBool(const std::string& flag, bool on) {
  // Always emits, so a false value is sent explicitly, as in "--bearer=false".
  Args.push_back(on ? flag : flag + "=false");
}

void flagSet::list(const std::string& flag, const StringList& values) {
  // nsc's list flags add up when repeated, so a list longer than one
  // argument may hold goes over several.
  for (std::string& line : csvLines(values, kMaxArgBytes)) {
    // Each packed line becomes its own flag-and-value pair.
    Args.insert(Args.end(), {flag, std::move(line)});
  }
}

void flagSet::each(const std::string& flag, const StringList& values) {
  // One pair per value, with no CSV quoting, for flags that take a single value each.
  for (const std::string& value : values) Args.insert(Args.end(), {flag, value});
}

void flagSet::num(const std::string& flag, int64_t value) {
  Args.insert(Args.end(), {flag, std::to_string(value)});
}

void flagSet::raw(const ArgList& words) {
  Args.insert(Args.end(), words.begin(), words.end());
}

void flagSet::positional(const ArgList& words) {
  // If any word starts with "-", one "--" goes before all the words so they are read as
  // positional.
  const bool flagLike = std::any_of(words.begin(), words.end(),
                                    [](const std::string& w) { return w.starts_with("-"); });
  if (flagLike) Args.push_back("--");
  raw(words);
}

std::string joinComma(const StringList& values) {
  std::string out;
  for (const std::string& value : values) {
    // Unlike csvList, values are not quoted, so a comma inside a value splits it.
    if (!out.empty()) out += ',';
    out += value;
  }
  return out;
}

namespace {

// One CSV field: quoted (its quotes doubled) when it holds a comma, a double
// quote or a line break.
std::string csvField(const std::string& value) {
  // Plain values pass unchanged; a"b becomes "a""b".
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

}  // namespace

std::string csvList(const StringList& values) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    out += csvField(values[i]);
  }
  return out;
}

std::vector<std::string> csvLines(const StringList& values, size_t maxBytes) {
  std::vector<std::string> lines;
  for (const std::string& value : values) {
    std::string field = csvField(value);
    // Greedy packing with maxBytes 5 and values a, b, ccc: "a", then "a,b" (3 bytes), then "ccc"
    // on a new line because "a,b,ccc" is 7. A field longer than maxBytes stays whole on a line of
    // its own.
    if (!lines.empty() && lines.back().size() + 1 + field.size() <= maxBytes) {
      lines.back() += ',';
      lines.back() += field;
    } else {
      lines.push_back(std::move(field));
    }
  }
  return lines;
}

namespace {

// As nsc stores tags and connection types.
std::string lower(const std::string& text) {
  // Used as a comparison key, so values that differ only in case are the same.
  return ToLower(text);
}

std::string upper(const std::string& text) {
  return ToUpper(text);
}

// Items of `from` whose key is not among the keys of `other`, each once.
template <typename Key>
StringList missing(const StringList& from, const StringList& other, Key key) {
  std::set<std::string> others;
  for (const std::string& item : other) others.insert(key(item));
  std::set<std::string> seen;
  StringList out;
  for (const std::string& item : from) {
    const std::string k = key(item);
    // seen keeps the first item of each key, in the order of from: tags ["A","a"] against [] give
    // ["A"].
    if (others.count(k) == 0 && seen.insert(k).second) out.push_back(item);
  }
  return out;
}

}  // namespace

ListDiff diffList(const StringList& oldList, const StringList& newList) {
  auto same = [](const std::string& s) { return s; };
  // Added holds new items missing from the old list; Removed holds old items missing from the new
  // list.
  return {missing(newList, oldList, same), missing(oldList, newList, same)};
}

ListDiff diffTags(const StringList& oldList, const StringList& newList) {
  // Case is ignored, so renaming "Prod" to "prod" is no change.
  return {missing(newList, oldList, lower), missing(oldList, newList, lower)};
}

ListDiff diffConnTypes(const StringList& oldList, const StringList& newList) {
  return {missing(newList, oldList, upper), missing(oldList, newList, upper)};
}

namespace {

// Go's fraction formatting: digits of v below `prec` decimals, trailing zeros
// dropped; returns the remaining integer part.
uint64_t fracText(std::string& out, uint64_t v, int prec) {
  std::string digits;
  bool print = false;
  for (int i = 0; i < prec; ++i) {
    // Digits come off the low end, and printing starts at the first nonzero one, which drops
    // trailing zeros. For 1500000 with prec 6, the digits 0,0,0,0,0,5 give ".5", leaving 1, so the
    // result is "1.5ms".
    const uint64_t digit = v % 10;
    print = print || digit != 0;
    if (print) digits.insert(digits.begin(), static_cast<char>('0' + digit));
    v /= 10;
  }
  if (print) out = "." + digits + out;
  return v;
}

}  // namespace

std::string durationText(int64_t nanos) {
  if (nanos == 0) return "0s";
  const bool negative = nanos < 0;
  // Subtracting in unsigned arithmetic gives the magnitude even for the most negative int64.
  uint64_t u = negative ? 0 - static_cast<uint64_t>(nanos) : static_cast<uint64_t>(nanos);
  std::string out;
  // Under one second a single unit is used, with a fraction.
  if (u < 1000000000ULL) {
    int prec = 0;
    std::string unit;
    if (u < 1000ULL) {
      unit = "ns";
    } else if (u < 1000000ULL) {
      prec = 3;
      unit = "\xC2\xB5s";  // µs, as Go writes it
    } else {
      prec = 6;
      unit = "ms";
    }
    out = unit;
    u = fracText(out, u, prec);
    out = std::to_string(u) + out;
  } else {
    out = "s";
    // For 90.5 s (90500000000 ns) the fraction is ".5" and 90 s remain. That gives "30.5s", then 1
    // minute, so the result is "1m30.5s".
    u = fracText(out, u, 9);
    out = std::to_string(u % 60) + out;
    u /= 60;
    if (u > 0) {
      out = std::to_string(u % 60) + "m" + out;
      u /= 60;
      // Hours are not reduced further: 25 hours give "25h0m0s".
      if (u > 0) out = std::to_string(u) + "h" + out;
    }
  }
  return negative ? "-" + out : out;
}

bool operator==(const PermLimits& a, const PermLimits& b) {
  auto sameTimes = [](const std::vector<jwt::TimeRange>& x, const std::vector<jwt::TimeRange>& y) {
    return std::equal(x.begin(), x.end(), y.begin(), y.end(),
                      [](const jwt::TimeRange& l, const jwt::TimeRange& r) {
                        // Time ranges count as equal when their start and end texts match.
                        return l.Start == r.Start && l.End == r.End;
                      });
  };
  return static_cast<const Perms&>(a) == static_cast<const Perms&>(b) && a.Bearer == b.Bearer &&
         a.Payload == b.Payload && a.Data == b.Data && a.Subs == b.Subs && a.Src == b.Src &&
         sameTimes(a.Times, b.Times) && a.Locale == b.Locale && a.ConnTypes == b.ConnTypes;
}

bool JSSpec::Set() const {
  // MaxBytesRequired alone, with every number at 0, still counts as set.
  return MemStorage != 0 || DiskStorage != 0 || Streams != 0 || Consumers != 0 ||
         MaxAckPending != 0 || MemMaxStream != 0 || DiskMaxStream != 0 || MaxBytesRequired;
}

Perms permsFrom(const jwt::Permissions& perms) {
  Perms out;
  out.PubAllow = perms.Pub.Allow;
  out.PubDeny = perms.Pub.Deny;
  out.SubAllow = perms.Sub.Allow;
  out.SubDeny = perms.Sub.Deny;
  if (perms.Resp) {
    // A response permission with MaxMsgs 0 becomes 1, so RespMax 0 always means there is no
    // response permission.
    out.RespMax = perms.Resp->MaxMsgs == 0 ? 1 : perms.Resp->MaxMsgs;
    // A TTL of 0 or less leaves RespTTL empty.
    if (perms.Resp->TTLNanos > 0) out.RespTTL = durationText(perms.Resp->TTLNanos);
  }
  return out;
}

PermLimits permLimitsFrom(const jwt::UserPermissionLimits& user) {
  PermLimits out;
  static_cast<Perms&>(out) = permsFrom(user.Perms);
  out.Bearer = user.BearerToken;
  out.Payload = user.Limits.Payload;
  out.Data = user.Limits.Data;
  out.Subs = user.Limits.Subs;
  out.Src = user.Limits.Src;
  out.Times = user.Limits.Times;
  out.Locale = user.Limits.Locale;
  out.ConnTypes = user.AllowedConnectionTypes;
  return out;
}

PermFlagsResult permFlags(const Perms& oldPerms, const Perms& newPerms) {
  struct Pair {
    const char* flag;
    const StringList& before;
    const StringList& after;
  };
  const Pair pairs[] = {{"--allow-pub", oldPerms.PubAllow, newPerms.PubAllow},
                        {"--deny-pub", oldPerms.PubDeny, newPerms.PubDeny},
                        {"--allow-sub", oldPerms.SubAllow, newPerms.SubAllow},
                        {"--deny-sub", oldPerms.SubDeny, newPerms.SubDeny}};
  // Removals from all four lists merge into one set because nsc's --rm is not tied to one list.
  std::set<std::string> removed;
  std::vector<ListDiff> diffs;
  for (const Pair& pair : pairs) {
    diffs.push_back(diffList(pair.before, pair.after));
    removed.insert(diffs.back().Removed.begin(), diffs.back().Removed.end());
  }
  PermFlagsResult out;
  // The set puts removed subjects in sorted order, each once.
  out.Remove.assign(removed.begin(), removed.end());
  // nsc's "--rm" drops a subject from every list, so a subject removed from
  // one list but kept in another is added again to the one that keeps it.
  flagSet add;
  for (size_t i = 0; i < diffs.size(); ++i) {
    StringList values = diffs[i].Added;
    // Example: "a.b" in both allow-pub and deny-pub, then dropped from deny-pub only. "a.b" lands
    // in removed, and allow-pub adds it again.
    for (const std::string& subject : pairs[i].after) {
      if (removed.count(subject) != 0 &&
          std::find(values.begin(), values.end(), subject) == values.end()) {
        values.push_back(subject);
      }
    }
    // An empty values list gives no lines and therefore no flag.
    add.list(pairs[i].flag, values);
  }
  out.Add = std::move(add.Args);
  // A response permission that goes away is removed; if RespMax is 0 in both, nothing is sent.
  if (oldPerms.RespMax != 0 && newPerms.RespMax == 0) {
    out.Response = {"--rm-response-perms"};
  } else if (newPerms.RespMax != 0 &&
             (newPerms.RespMax != oldPerms.RespMax || newPerms.RespTTL != oldPerms.RespTTL)) {
    flagSet resp;
    // The count is joined to the flag with "=" in a single word.
    resp.Args.push_back("--allow-pub-response=" + std::to_string(newPerms.RespMax));
    resp.str("--response-ttl", newPerms.RespTTL);
    // nsc keeps the stored time to live unless given one, so a cleared one
    // is sent as zero, which nsc stores as none.
    if (newPerms.RespTTL.empty() && !oldPerms.RespTTL.empty()) resp.str("--response-ttl", "0s");
    out.Response = std::move(resp.Args);
  }
  return out;
}

std::string timeRangeText(const jwt::TimeRange& range) {
  return range.Start + "-" + range.End;
}

PermLimitFlagsResult permLimitFlags(const PermLimits& oldPL, const PermLimits& newPL) {
  PermFlagsResult perms = permFlags(oldPL, newPL);
  PermLimitFlagsResult out;
  out.Remove = std::move(perms.Remove);
  flagSet f(std::move(perms.Add));
  // Removal is reported through rmResp, not Args; any other response words go into Args.
  if (perms.Response == ArgList{"--rm-response-perms"}) {
    out.rmResp = true;
  } else {
    f.raw(perms.Response);
  }
  if (oldPL.Bearer != newPL.Bearer) f.setBool("--bearer", newPL.Bearer);
  if (oldPL.Payload != newPL.Payload) f.num("--payload", newPL.Payload);
  if (oldPL.Data != newPL.Data) f.num("--data", newPL.Data);
  if (oldPL.Subs != newPL.Subs) f.num("--subs", newPL.Subs);
  // nsc keeps source networks in lower case, like tags.
  ListDiff src = diffTags(oldPL.Src, newPL.Src);
  f.list("--source-network", src.Added);
  f.list("--rm-source-network", src.Removed);
  auto texts = [](const std::vector<jwt::TimeRange>& ranges) {
    StringList out;
    for (const jwt::TimeRange& range : ranges) out.push_back(timeRangeText(range));
    return out;
  };
  ListDiff times = diffList(texts(oldPL.Times), texts(newPL.Times));
  f.each("--time", times.Added);
  for (const std::string& range : times.Removed) {
    // --rm-time takes only the start: "08:00:00-17:00:00" gives "08:00:00".
    f.str("--rm-time", range.substr(0, range.find('-')));
  }
  // A locale cleared to empty sends no flag, because str skips empty values.
  if (oldPL.Locale != newPL.Locale) f.str("--locale", newPL.Locale);
  ListDiff conns = diffConnTypes(oldPL.ConnTypes, newPL.ConnTypes);
  f.list("--conn-type", conns.Added);
  f.list("--rm-conn-type", conns.Removed);
  out.Args = std::move(f.Args);
  return out;
}

JSLimitFlagsResult jsLimitFlags(const JSSpec& oldJS, const JSSpec& newJS, bool creating) {
  struct Limit {
    const char* flag;
    int64_t before;
    int64_t after;
  };
  const Limit limits[] = {{"--js-mem-storage", oldJS.MemStorage, newJS.MemStorage},
                          {"--js-disk-storage", oldJS.DiskStorage, newJS.DiskStorage},
                          {"--js-streams", oldJS.Streams, newJS.Streams},
                          {"--js-consumer", oldJS.Consumers, newJS.Consumers},
                          {"--js-max-ack-pending", oldJS.MaxAckPending, newJS.MaxAckPending},
                          {"--js-max-mem-stream", oldJS.MemMaxStream, newJS.MemMaxStream},
                          {"--js-max-disk-stream", oldJS.DiskMaxStream, newJS.DiskMaxStream}};
  JSLimitFlagsResult out;
  flagSet f;
  // New limits are written whole by nsc, and an unsent limit becomes -1 for
  // several of them, so creating states every value, 0 included.
  for (const Limit& limit : limits) {
    // When editing, only changed limits are sent.
    if (creating || limit.before != limit.after) f.num(limit.flag, limit.after);
  }
  if (oldJS.MaxBytesRequired != newJS.MaxBytesRequired) {
    if (creating) {
      f.setBool("--js-max-bytes-required", newJS.MaxBytesRequired);
    } else {
      // When editing, a changed MaxBytesRequired emits no flag; the caller learns of it through
      // maxBytesSkipped.
      out.maxBytesSkipped = true;
    }
  }
  out.Args = std::move(f.Args);
  return out;
}

void newPermFlags(flagSet& flags, const Perms& perms) {
  flags.list("--allow-pub", perms.PubAllow);
  flags.list("--deny-pub", perms.PubDeny);
  flags.list("--allow-sub", perms.SubAllow);
  flags.list("--deny-sub", perms.SubDeny);
  // Without a response permission, no response flags are sent; the TTL is also left out when it is
  // empty.
  if (perms.RespMax != 0) {
    flags.Args.push_back("--allow-pub-response=" + std::to_string(perms.RespMax));
    flags.str("--response-ttl", perms.RespTTL);
  }
}

}  // namespace corvane::nsc
