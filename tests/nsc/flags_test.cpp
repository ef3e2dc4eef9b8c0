/*
 * Tests the helpers that turn edits into nsc arguments. flagSet collects Args; each method appends
 * a flag only when its value calls for one, and list writes values as CSV, repeating the flag when
 * the text would pass kMaxArgBytes. The diff helpers compare old and new lists in the form nsc
 * stores them. permFlags, permLimitFlags and jsLimitFlags build on them and emit removals,
 * additions and response flags in a fixed order. durationText writes nanoseconds as Go duration
 * text, which permsFrom uses for response TTLs.
 */
#include "nsc/flags.h"

#include <gtest/gtest.h>

#include "nsc/arg_limits.h"
#include "nsc/claims.h"

namespace corvane::nsc {
namespace {

// From the expected list: an empty string, a false boolean and an empty list emit nothing, and a
// true boolean emits the bare flag. setBool writes both values, false as "--f=false". list joins
// with commas, each repeats the flag once per value, and num writes -1 too. The leading "edit"
// comes from the constructor.
TEST(FlagSet, WritesEachOperationAsNscTakesIt) {
  flagSet f({"edit"});
  f.str("--a", "");
  f.str("--b", "x");
  f.boolean("--c", false);
  f.boolean("--d", true);
  f.setBool("--e", true);
  f.setBool("--f", false);
  f.list("--g", {});
  f.list("--h", {"p", "q"});
  f.each("--i", {"1", "2"});
  f.num("--j", -1);
  EXPECT_EQ(f.Args, (ArgList{"edit", "--b", "x", "--d", "--e", "--f=false", "--h", "p,q", "--i",
                             "1", "--i", "2", "--j", "-1"}));
}

TEST(FlagSet, ListQuotesValuesThatCSVWouldSplit) {
  struct Case {
    const char* name;
    StringList values;
    std::string arg;
  };
  // A value holding a comma, a quote or a line break is wrapped in double quotes, with any inner
  // quote doubled, so q"x becomes "q""x". A space alone leaves the value bare.
  const Case cases[] = {
      {"plain", {"a", "b c"}, "a,b c"},
      {"comma", {"a,b"}, "\"a,b\""},
      {"comma among others", {"a", "a,b", "b"}, "a,\"a,b\",b"},
      {"quote doubled", {"q\"x"}, "\"q\"\"x\""},
      {"line break", {"x\ny"}, "\"x\ny\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    flagSet f;
    f.list("--n", c.values);
    EXPECT_EQ(f.Args, (ArgList{"--n", c.arg}));
  }
}

// nsc's list flags add up when repeated: a list longer than one argument may
// hold goes over several, cut between values; one that fits is unchanged.
TEST(FlagSet, ListGoesOverTheFlagRepeatedPastOneArgument) {
  // big leaves exactly 4 bytes of room: big plus ",abc" is kMaxArgBytes, while ",abcd" is one byte
  // over, so the list is cut before "abcd".
  const std::string big(kMaxArgBytes - 4, 'x');
  struct Case {
    const char* name;
    StringList values;
    ArgList args;
  };
  // In the third case, "a," plus big is kMaxArgBytes - 2 bytes, so the quoted "b,c", five bytes
  // with its quotes, starts a new argument whole. In the last case, a value longer than the limit
  // still goes out as one argument of its own, and the values after it pack together again.
  const Case cases[] = {
      {"fits exactly", {big, "abc"}, {"--n", big + ",abc"}},
      {"one byte over", {big, "abcd"}, {"--n", big, "--n", "abcd"}},
      {"a quoted value is not cut", {"a", big, "b,c"}, {"--n", "a," + big, "--n", "\"b,c\""}},
      {"a value past the limit stands alone",
       {"a", big + "yyyyy", "b", "c"},
       {"--n", "a", "--n", big + "yyyyy", "--n", "b,c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    flagSet f;
    f.list("--n", c.values);
    EXPECT_EQ(f.Args, c.args);
  }
  // 30000 short values force several lines. Splitting every line with SplitList and concatenating
  // must return the original list in order, which shows cuts fall only between values. No line may
  // pass the limit, and an empty list yields no lines at all.
  StringList many;
  for (int i = 0; i < 30000; ++i) many.push_back("orders." + std::to_string(i) + ".>");
  const std::vector<std::string> lines = csvLines(many, kMaxArgBytes);
  ASSERT_GT(lines.size(), 2u);
  StringList back;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), kMaxArgBytes);
    for (const std::string& v : SplitList(line)) back.push_back(v);
  }
  EXPECT_EQ(back, many);
  EXPECT_EQ(csvLines({}, kMaxArgBytes), std::vector<std::string>{});
}

// Each kind of list compares as nsc stores it: exactly, lower-cased (tags) or
// upper-cased (connection types), by Unicode's rules.
TEST(ListDiffs, CompareValuesAsNscStoresThem) {
  using Diff = ListDiff (*)(const StringList&, const StringList&);
  struct Case {
    const char* name;
    Diff diff;
    StringList before, after, added, removed;
  };
  // diffList compares bytes exactly and reports a repeated value once. Added keeps the order of
  // the new list and Removed the order of the old one. diffTags lowers both sides and
  // diffConnTypes raises both before comparing, but results keep their original spelling, as
  // "GREEN" and "MQTT" show. "standard" and "Standard" therefore match, leaving only MQTT and
  // websocket.
  const Case cases[] = {
      {"equal", diffList, {"a", "b"}, {"b", "a"}, {}, {}},
      {"added in new order", diffList, {"a"}, {"c", "a", "b"}, {"c", "b"}, {}},
      {"removed in old order", diffList, {"c", "a", "b"}, {"a"}, {}, {"c", "b"}},
      {"repeats once", diffList, {"x", "x"}, {"y", "y"}, {"y"}, {"x"}},
      {"case counts", diffList, {"Red"}, {"red"}, {"red"}, {"Red"}},
      {"white space counts", diffList, {"a"}, {" a"}, {" a"}, {"a"}},
      {"tags: ascii", diffTags, {"red", "blue"}, {"Red", "GREEN"}, {"GREEN"}, {"blue"}},
      {"tags: accented capitals", diffTags, {"\xC3\xA9lan"}, {"\xC3\x89LAN"}, {}, {}},
      {"tags: greek",
       diffTags,
       {"\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1"},
       {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x8A\xCE\x91"},
       {},
       {}},
      {"tags: capital sharp s lowers to sharp s", diffTags, {"\xC3\x9F"}, {"\xE1\xBA\x9E"}, {}, {}},
      // nsc lower-cases, it does not fold: "ss" is another tag than a sharp s.
      {"tags: no full folding", diffTags, {"ss"}, {"\xC3\x9F"}, {"\xC3\x9F"}, {"ss"}},
      {"tags: bad utf-8 kept, the rest lowered",
       diffTags,
       {"\xff"
        "a"},
       {"\xff"
        "A"},
       {},
       {}},
      {"connection types: retyped", diffConnTypes, {"STANDARD"}, {"standard"}, {}, {}},
      {"connection types: changed",
       diffConnTypes,
       {"standard", "MQTT"},
       {"Standard", "websocket"},
       {"websocket"},
       {"MQTT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListDiff d = c.diff(c.before, c.after);
    EXPECT_EQ(d.Added, c.added);
    EXPECT_EQ(d.Removed, c.removed);
  }
}

TEST(DurationText, WritesGoDurations) {
  struct Case {
    int64_t nanos;
    const char* text;
  };
  // Whole hours still print zero minutes and seconds ("1h0m0s"), and hours never roll into days
  // (26h3m4s). Values under a second switch to smaller units with decimal fractions (1.5ms), and a
  // negative value takes a leading minus.
  const Case cases[] = {{0, "0s"},
                        {5'000'000'000, "5s"},
                        {90'000'000'000, "1m30s"},
                        {3'600'000'000'000, "1h0m0s"},
                        {500'000'000, "500ms"},
                        {1'500'000'000, "1.5s"},
                        {1'500'000, "1.5ms"},
                        {2'000, "2\xC2\xB5s"},
                        {7, "7ns"},
                        {-5'000'000'000, "-5s"},
                        {93'784'000'000'000, "26h3m4s"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(durationText(c.nanos), c.text);
  }
}

// A response maximum of 0 reads as 1, and a zero TTL as the empty string. A TTL of 90,000,000,000
// ns becomes "1m30s" through durationText. With no response permission at all, RespMax stays 0,
// which permFlags treats as response permissions off.
TEST(PermsFrom, ReadsAZeroResponseMaximumAsOne) {
  jwt::Permissions claims;
  claims.Pub.Allow = {"a"};
  claims.Pub.Deny = {"b"};
  claims.Sub.Allow = {"c"};
  claims.Sub.Deny = {"d"};
  claims.Resp = jwt::ResponsePermission{0, 0};
  Perms p = permsFrom(claims);
  EXPECT_EQ(p.PubAllow, StringList{"a"});
  EXPECT_EQ(p.PubDeny, StringList{"b"});
  EXPECT_EQ(p.SubAllow, StringList{"c"});
  EXPECT_EQ(p.SubDeny, StringList{"d"});
  EXPECT_EQ(p.RespMax, 1);
  EXPECT_EQ(p.RespTTL, "");

  claims.Resp = jwt::ResponsePermission{5, 90'000'000'000};
  p = permsFrom(claims);
  EXPECT_EQ(p.RespMax, 5);
  EXPECT_EQ(p.RespTTL, "1m30s");

  claims.Resp.reset();
  EXPECT_EQ(permsFrom(claims).RespMax, 0);
}

// Builds a Perms in the aggregate's field order; respMax 0 means no response permission.
Perms perms(StringList pubAllow, StringList pubDeny, StringList subAllow, StringList subDeny,
            int64_t respMax = 0, std::string respTTL = "") {
  return {std::move(pubAllow), std::move(pubDeny), std::move(subAllow), std::move(subDeny), respMax,
          std::move(respTTL)};
}

TEST(PermFlags, TranslatesChangesOfTheFourListsAndTheResponse) {
  struct Case {
    const char* name;
    Perms before, after;
    StringList remove;
    ArgList add, response;
  };
  // Remove is one list not tied to any of the four, so a subject dropped from one list but kept in
  // another is removed and then added back where it stays. Removals appear once each, sorted by
  // byte ("B" before "a"). Additions follow allow-pub, deny-pub, allow-sub, deny-sub. Any response
  // change repeats the maximum, adding the TTL when it is set or cleared; a cleared TTL is sent as
  // "0s". Turning the response off emits only --rm-response-perms.
  const Case cases[] = {
      {"nothing", {}, {}, {}, {}, {}},
      {"removed subject kept elsewhere is added again",
       perms({"x", "y"}, {}, {"x"}, {}),
       perms({"y"}, {}, {"x"}, {}),
       {"x"},
       {"--allow-sub", "x"},
       {}},
      {"replaced subject",
       perms({"a"}, {}, {}, {}),
       perms({"b"}, {}, {}, {}),
       {"a"},
       {"--allow-pub", "b"},
       {}},
      {"two lists drop one subject once",
       perms({"s"}, {"s", "t"}, {}, {}),
       perms({}, {"t"}, {}, {}),
       {"s"},
       {},
       {}},
      {"removals sorted in byte order",
       perms({"b", "B", "a"}, {}, {}, {}),
       {},
       {"B", "a", "b"},
       {},
       {}},
      {"lists in fixed order",
       {},
       perms({"1"}, {"2"}, {"3"}, {"4", "5"}),
       {},
       {"--allow-pub", "1", "--deny-pub", "2", "--allow-sub", "3", "--deny-sub", "4,5"},
       {}},
      {"response added without ttl",
       {},
       perms({}, {}, {}, {}, 1),
       {},
       {},
       {"--allow-pub-response=1"}},
      {"only ttl changed repeats maximum",
       perms({}, {}, {}, {}, 3, "1s"),
       perms({}, {}, {}, {}, 3, "2s"),
       {},
       {},
       {"--allow-pub-response=3", "--response-ttl", "2s"}},
      {"cleared ttl is sent as zero",
       perms({}, {}, {}, {}, 3, "1s"),
       perms({}, {}, {}, {}, 3),
       {},
       {},
       {"--allow-pub-response=3", "--response-ttl", "0s"}},
      {"response off", perms({}, {}, {}, {}, 3, "1s"), {}, {}, {}, {"--rm-response-perms"}},
      {"response unchanged",
       perms({}, {}, {}, {}, 3, "1s"),
       perms({}, {}, {}, {}, 3, "1s"),
       {},
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PermFlagsResult r = permFlags(c.before, c.after);
    EXPECT_EQ(r.Remove, c.remove);
    EXPECT_EQ(r.Add, c.add);
    EXPECT_EQ(r.Response, c.response);
  }
}

// A PermLimits holding only the given time ranges.
PermLimits limitsOf(std::initializer_list<jwt::TimeRange> times) {
  PermLimits pl;
  pl.Times = times;
  return pl;
}

TEST(PermLimitFlags, TranslatesLimitsInNscsOrder) {
  PermLimits before;
  before.RespMax = 2;
  before.Bearer = true;
  before.Src = {"10.0.0.0/8"};
  before.ConnTypes = {"STANDARD"};
  before.Times = {{"08:00:00", "12:00:00"}};
  before.Locale = "UTC";
  PermLimits after;
  after.PubAllow = {"a"};
  after.Payload = 0;
  after.Data = 100;
  after.Subs = 5;
  after.Src = {"192.168.0.0/16"};
  after.Times = {{"13:00:00", "14:00:00"}, {"15:00:00", "16:00:00"}};
  after.Locale = "Europe/Berlin";
  after.ConnTypes = {"WEBSOCKET"};
  // Only changed fields appear. RespMax going from 2 to unset sets rmResp instead of adding a
  // flag, and Bearer turning off writes "--bearer=false". Payload set to 0 is still written. New
  // networks and times come before the removed ones, and --rm-time names only the start of a
  // removed range.
  PermLimitFlagsResult r = permLimitFlags(before, after);
  EXPECT_TRUE(r.Remove.empty());
  EXPECT_TRUE(r.rmResp);
  EXPECT_EQ(r.Args, (ArgList{"--allow-pub",
                             "a",
                             "--bearer=false",
                             "--payload",
                             "0",
                             "--data",
                             "100",
                             "--subs",
                             "5",
                             "--source-network",
                             "192.168.0.0/16",
                             "--rm-source-network",
                             "10.0.0.0/8",
                             "--time",
                             "13:00:00-14:00:00",
                             "--time",
                             "15:00:00-16:00:00",
                             "--rm-time",
                             "08:00:00",
                             "--locale",
                             "Europe/Berlin",
                             "--conn-type",
                             "WEBSOCKET",
                             "--rm-conn-type",
                             "STANDARD"}));
}

TEST(PermLimitFlags, EdgeCasesOfTimesLocaleAndResponse) {
  struct Case {
    const char* name;
    PermLimits before, after;
    bool rmResp;
    ArgList args;
  };
  PermLimits withLocale;
  withLocale.Locale = "UTC";
  PermLimits response;
  response.RespMax = 1;
  response.RespTTL = "5s";
  PermLimits bearer;
  bearer.Bearer = true;
  PermLimits ipv6;
  ipv6.Src = {"fe80::/10"};
  PermLimits ipv6Upper;
  ipv6Upper.Src = {"FE80::/10"};
  // A cleared locale emits nothing. A removed range with an empty start is skipped, because
  // --rm-time names the start. A response added here goes into Args with its TTL and leaves rmResp
  // false. Source networks compare without case, so an upper-cased prefix is no change.
  const Case cases[] = {
      {"equal", bearer, bearer, false, {}},
      {"cleared locale gives nothing", withLocale, PermLimits{}, false, {}},
      {"removed range with empty start is skipped",
       limitsOf({{"", "10:00:00"}}),
       PermLimits{},
       false,
       {}},
      {"response joins the flags",
       PermLimits{},
       response,
       false,
       {"--allow-pub-response=1", "--response-ttl", "5s"}},
      {"bearer on", PermLimits{}, bearer, false, {"--bearer"}},
      {"source network differing only in case", ipv6, ipv6Upper, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PermLimitFlagsResult r = permLimitFlags(c.before, c.after);
    EXPECT_EQ(r.rmResp, c.rmResp);
    EXPECT_EQ(r.Args, c.args);
  }
}

// Set stays false for an empty spec and for Enabled alone. It turns true once a limit such as
// MaxAckPending is nonzero, even -1, or once MaxBytesRequired is on.
TEST(JSSpec, SetWhenAnyLimitOrMaxBytesRequired) {
  EXPECT_FALSE(JSSpec{}.Set());
  JSSpec js;
  js.Enabled = true;
  EXPECT_FALSE(js.Set());
  js.MaxAckPending = -1;
  EXPECT_TRUE(js.Set());
  JSSpec required;
  required.MaxBytesRequired = true;
  EXPECT_TRUE(required.Set());
}

TEST(JSLimitFlags, SendsChangesOrEverythingWhenCreating) {
  JSSpec before;
  before.MemStorage = -1;
  before.DiskStorage = 1024;
  JSSpec after = before;
  after.DiskStorage = 2048;
  after.Consumers = 4;
  after.MaxBytesRequired = true;

  // For an existing account only changed limits are sent. MaxBytesRequired turning on is left out,
  // and maxBytesSkipped reports that omission.
  JSLimitFlagsResult existing = jsLimitFlags(before, after, false);
  EXPECT_EQ(existing.Args, (ArgList{"--js-disk-storage", "2048", "--js-consumer", "4"}));
  EXPECT_TRUE(existing.maxBytesSkipped);

  // nsc writes -1 for limits it is not given when it creates them, so every
  // value is stated, 0 included.
  JSLimitFlagsResult created = jsLimitFlags(JSSpec{}, after, true);
  // On creation every limit is written in a fixed order, zeros included, and MaxBytesRequired goes
  // out as a bare flag, so nothing is skipped.
  EXPECT_EQ(created.Args,
            (ArgList{"--js-mem-storage", "-1", "--js-disk-storage", "2048", "--js-streams", "0",
                     "--js-consumer", "4", "--js-max-ack-pending", "0", "--js-max-mem-stream", "0",
                     "--js-max-disk-stream", "0", "--js-max-bytes-required"}));
  EXPECT_FALSE(created.maxBytesSkipped);

  JSSpec off = before;
  off.MaxBytesRequired = false;
  JSSpec on = before;
  on.MaxBytesRequired = true;
  // Turning MaxBytesRequired off writes it explicitly as "=false", last in the list.
  JSLimitFlagsResult turnedOff = jsLimitFlags(on, off, true);
  EXPECT_EQ(turnedOff.Args.back(), "--js-max-bytes-required=false");

  JSSpec enabled = before;
  enabled.Enabled = true;
  // Enabled alone yields no flags; only the limits are sent.
  EXPECT_TRUE(jsLimitFlags(before, enabled, false).Args.empty());
}

}  // namespace
}  // namespace corvane::nsc
