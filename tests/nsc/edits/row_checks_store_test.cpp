// The editors' row checks of values nsc reads itself (time zones, times of
// day, account token positions, latency samplings, operator URLs, source
// networks) against the real nsc: a value the row accepts is one nsc takes as
// the editor means it, and one nsc refuses is refused in the row, before any
// plan runs.

#include <gtest/gtest.h>

#include "nsc/claims.h"
#include "nsc/edits/exports.h"
#include "nsc/ip_text.h"
#include "nsc/operator_urls.h"
#include "nsc/time_zone.h"
#include "plan_store_fixture.h"

namespace corvane::nsc {
namespace {

// Each candidate value goes both to the real nsc of the fixture store and to corvane's row check.
// The verdicts must match, so a mismatch in either direction fails the test.
class RowChecksStoreTest : public PlanStoreTest {
 protected:
  // Whether nsc refuses the command; nsc's output when the test fails.
  bool Refused(const ArgList& args, std::string& output) {
    const Result r = store.Runner().Run(args);
    output = r.Stdout + r.Stderr;
    // Any result that is not OK counts as a refusal. Stdout and stderr are joined so a failing
    // expectation shows whatever nsc printed.
    return !r.OK();
  }
};

TEST_F(RowChecksStoreTest, TimeZonesAsNscLoadsThem) {
  // No verdict is fixed for any name here: each name must only get the same verdict from
  // CheckTimeZone as from nsc, so a change in how nsc loads zones shows up as a failure.
  const char* names[] = {"Mars/Olympus",   "Europe/Rome", "UTC",      "Local",
                         "europe/rome",    "Europe",      "zone.tab", "../zoneinfo/UTC",
                         "/etc/localtime", "Etc/GMT+5",   "EST5EDT",  "Europe/Rome "};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::string output;
    // --subs: nsc wants an option beside --locale.
    const bool refused = Refused(
        {"edit", "user", "-a", "alpha", "-n", "alice", "--locale", name, "--subs", "-1"}, output);
    // CheckTimeZone returns a message on failure, so has_value() must be true exactly when nsc
    // refused the name.
    EXPECT_EQ(CheckTimeZone(name).has_value(), refused) << output;
  }
  // The three messages cover an unknown name, a directory of zones, and a path that is not a zone
  // name; ../x is not among the names given to nsc above.
  EXPECT_EQ(CheckTimeZone("Mars/Olympus"),
            "unknown time zone \"Mars/Olympus\" (use an IANA name such as Europe/Rome)");
  EXPECT_EQ(CheckTimeZone("Europe"),
            "time zone \"Europe\": a directory of zones, not a zone (use an IANA name such as "
            "Europe/Rome)");
  EXPECT_EQ(CheckTimeZone("../x"),
            "time zone \"../x\": not a zone name (use an IANA name such as Europe/Rome)");
}

TEST_F(RowChecksStoreTest, TimesOfDayAsNscReadsThem) {
  // Each range is start-end in hh:mm:ss. The list includes hours past 23, minutes or seconds of
  // 60, a range crossing midnight, an end before its start and a zero-length range.
  const char* ranges[] = {"25:00:00-26:00:00", "24:00:00-23:00:00", "08:00:00-12:60:00",
                          "08:00:60-12:00:00", "23:59:59-00:00:00", "10:00:00-09:00:00",
                          "00:00:00-00:00:00"};
  for (const char* range : ranges) {
    SCOPED_TRACE(range);
    std::string output;
    const bool refused =
        Refused({"edit", "user", "-a", "alpha", "-n", "alice", "--time", range}, output);
    // ParseTimes signals failure with an empty result, the reverse sense of the Check functions,
    // hence the negation.
    EXPECT_EQ(!ParseTimes(range).has_value(), refused) << output;
  }
}

TEST_F(RowChecksStoreTest, AccountTokenPositionsAsNscChecksThem) {
  struct Case {
    const char* subject;
    uint64_t pos;
    bool privately;
    // The exact message expected from ValidateExport; when it is empty, nsc must also accept the
    // export.
    const char* error;  // empty when nsc takes it
  } cases[] = {
      {"a.*.b", 5, false, "account token position 5 is past the 3 tokens of a.*.b"},
      {"b.*.c", 1, false, "account token position 1 is \"b\" in b.*.c: it must be a * token"},
      {"c.*.d", 2, false, ""},
      {"d.e", 1, false, "an account token position needs a subject with a * token for the account"},
      {"e.*.>", 3, false, "account token position 3 is \">\" in e.*.>: it must be a * token"},
      {"f.*", 1, true, "account token position is only valid for public exports"},
      {"g.*.*", 3, false, ""},
  };
  // Positions count tokens from 1. In c.*.d position 2 is the *, so it is taken; in b.*.c position
  // 1 is b and is refused; in g.*.* position 3 is the last *.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject);
    ExportSpec spec;
    spec.Account = "alpha";
    spec.Subject = c.subject;
    spec.AccountTokenPosition = c.pos;
    spec.Private = c.privately;
    // The row's values reach ValidateExport through an ExportSpec, and the same values are then
    // given to nsc add export, with --private only in the private case.
    const std::optional<Error> bad = ValidateExport(spec);
    EXPECT_EQ(bad ? bad->Message() : "", c.error);
    ArgList args = {"add",
                    "export",
                    "-a",
                    "alpha",
                    "-s",
                    c.subject,
                    "--account-token-position",
                    std::to_string(c.pos)};
    if (c.privately) args.push_back("--private");
    std::string output;
    // A rejected export is refused by nsc too, and each accepted one is added to alpha, which is
    // why every case uses its own subject.
    EXPECT_EQ(Refused(args, output), bad.has_value()) << output;
  }
}

TEST_F(RowChecksStoreTest, LatencySamplingsAsNscTakesThem) {
  struct Case {
    const char* typed;
    bool rowTakes;
    const char* nsc;  // what nsc does with it: "refused", or the sampling it stores
  } cases[] = {
      {"1", true, "1"},           {"100", true, "100"},      {"headers", true, "header"},
      {"Header", true, "header"}, {"101", false, "refused"}, {"-1", false, "refused"},
      {"0", false, "header"},     {"50.5", false, "header"}, {"abc", false, "header"},
  };
  // n gives each case its own export subject and latency results subject, lat.svc.1 and
  // lat.results.1 for the first case, so one case's export never collides with another's.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The row takes only whole percentages from 1 to 100 and header in any case, headers included.
    // The row refuses 0, 50.5 and abc, which nsc stores as header.
    EXPECT_EQ(!CheckLatencySampling(c.typed).has_value(), c.rowTakes);
    const std::string subject = "lat.svc." + std::to_string(++n);
    std::string output;
    const bool refused =
        Refused({"add", "export", "-a", "alpha", "-s", subject, "--service", "--latency",
                 "lat.results." + std::to_string(n), "--sampling", c.typed},
                output);
    // When nsc refuses, the case must expect refused. The row check was already compared above,
    // and nothing was stored to read back.
    if (refused) {
      EXPECT_EQ(std::string(c.nsc), "refused") << output;
      continue;
    }
    // Otherwise the sampling is read back from the reloaded account JWT through ExportSpecFrom; it
    // stays missing when no export has this subject.
    const auto s = Reload();
    ASSERT_TRUE(s);
    std::string stored = "missing";
    for (const jwt::Export& e : Claims(*s, "alpha").Exports) {
      if (e.Subject == subject) stored = ExportSpecFrom("alpha", e).Sampling;
    }
    EXPECT_EQ(stored, c.nsc);
  }
  // Spaces around the value are trimmed before the message quotes it.
  EXPECT_EQ(CheckLatencySampling(" 50.5 "),
            "latency sampling \"50.5\": use a whole percentage from 1 to 100, or header");
}

// nsc stores any source network; "nsc validate" and the server read each
// with Go's net.ParseCIDR, and refuse the user over one it does not take.
TEST_F(RowChecksStoreTest, SourceNetworksAsTheServerReadsThem) {
  // Each entry goes to nsc and to CheckSourceNetwork. No verdict is fixed for any entry, only that
  // the two agree.
  const char* networks[] = {
      "127.0.0.1",
      "127.0.0.1/32",
      "foo",
      "10.0.0.0/33",
      "10.0.0.0/8",
      "0.0.0.0/0",
      "10.0.0.1/24",
      "010.0.0.0/8",
      "10.0.0.0/08",
      "10.0.0.0/+8",
      "10.0.0.0/",
      "/8",
      "10.0.0.0/8/8",
      "1.2.3/8",
      "1.2.3.4.5/32",
      "256.0.0.0/8",
      "10.0.0.0/4294967328",
      "::1/128",
      "::1/129",
      "::/0",
      "FE80::/10",
      "fe80::1%eth0/64",
      "::ffff:10.0.0.1/120",
      "::ffff:10.0.0.1/129",
      "1:2:3:4:5:6:7:8/64",
      "1:2:3:4:5:6:7:8::/64",
      "1::2::3/64",
      "12345::/16",
      "[::1]/128",
      "1:2:3:4:5:6:1.2.3.4/96",
      "1:2:3:4:5:1.2.3.4/96",
      "\xC2\xA0"
      "10.0.0.0/8\xE3\x80\x80",
  };
  for (const char* network : networks) {
    SCOPED_TRACE(network);
    std::string output;
    // nsc edit stores networks it cannot read itself, so its refusal is only the first of two ways
    // an entry counts as refused.
    bool refused = Refused(
        {"edit", "user", "-a", "alpha", "-n", "alice", "--source-network", network}, output);
    if (!refused) {
      // When the edit succeeds, nsc validate of alpha decides: output naming an invalid cidr
      // counts as refused, as the server would refuse the user.
      const Result v = store.Runner().Run({"validate", "-a", "alpha"});
      output = v.Stdout + v.Stderr;
      refused = output.find("invalid cidr") != std::string::npos;
      // The network is removed again so the next entry is validated alone. Left in place, a bad
      // entry would make each later validate report invalid cidr.
      store.Nsc({"edit", "user", "-a", "alpha", "-n", "alice", "--rm-source-network", network});
    }
    EXPECT_EQ(CheckSourceNetwork(network).has_value(), refused) << output;
  }
  // A bare address is refused, with the prefix for its family suggested: /32 for IPv4 and /128 for
  // IPv6, with spaces trimmed from the quote.
  EXPECT_EQ(CheckSourceNetwork("127.0.0.1"),
            "source network \"127.0.0.1\": write one address with its prefix length, "
            "127.0.0.1/32");
  EXPECT_EQ(CheckSourceNetwork(" fe80::1 "),
            "source network \"fe80::1\": write one address with its prefix length, fe80::1/128");
  // A prefix past 128 gets its own message naming the IPv6 range.
  EXPECT_EQ(CheckSourceNetwork("::1/200"),
            "source network \"::1/200\": the prefix length is 0 to 128 for IPv6, as in fe80::/10");
  // A zone index is refused as not a CIDR at all, rather than as a bad prefix.
  EXPECT_EQ(CheckSourceNetwork("fe80::1%eth0/64"),
            "source network \"fe80::1%eth0/64\": not a CIDR such as 10.0.0.0/8 or 127.0.0.1/32");
  // For a comma-separated list the result is the message of the first bad entry, so foo's and not
  // bar's.
  EXPECT_EQ(CheckSourceNetworks("10.0.0.0/8, 192.168.1.0/24, foo, bar"), CheckSourceNetwork("foo"));
  // Spaces around entries are trimmed, so this list has no bad entry and yields nullopt.
  EXPECT_EQ(CheckSourceNetworks(" 10.0.0.0/8 ,::1/128"), std::nullopt);
}

// "edit operator" reads a service URL and the account server URL with Go's
// url.Parse; a service URL must also be nats, tls, ws or wss without a user
// or a path.
TEST_F(RowChecksStoreTest, OperatorURLsAsNscChecksThem) {
  // Each URL is tried both as a service URL and as the account server URL, and each Check function
  // must agree with nsc for its own flag.
  const char* urls[] = {
      "localhost:4222",
      "ftp://x",
      "nats://local host:4222",
      "nats://localhost:4222",
      "tls://host:4443",
      "ws://host:8080",
      "wss://host",
      "NATS://HOST:4222",
      "nats://host:4222/",
      "nats://user:pw@host:4222",
      "nats://host:port",
      "nats://[::1]:4222",
      "nats://[fe80::1%25en0]:4222",
      "nats://[10.0.0.1]:4222",
      "nats://[::1",
      "nats://x[::1]",
      "nats://host:4222?x=1",
      "nats://host:4222#frag",
      "nats://host:4222#%zz",
      "nats:host",
      "http://host:4222",
      "nats://a:1:2",
      "nats://h%41st",
      "nats://h%C3%A9st:4222",
      ":4222",
      "nats://ho^st",
      "nats://ho<st>",
      "nats://us^er@host",
      "http://host/a b",
      "http://host:80:81/x",
      "host/jwt/v1",
      "1http://x",
      "https://host/jwt/v1",
      "http://host/%zz",
      "nats://[fe80::1%25%41]:4222",
      "nats://[fe80::1%25%20]:4222",
      "*",
      "//host:4222",
  };
  for (const char* url : urls) {
    SCOPED_TRACE(url);
    std::string output;
    EXPECT_EQ(CheckServiceURL(url).has_value(),
              Refused({"edit", "operator", "--service-url", url}, output))
        << output;
    EXPECT_EQ(CheckAccountServerURL(url).has_value(),
              Refused({"edit", "operator", "--account-jwt-server-url", url}, output))
        << output;
  }
  // Every service URL message ends with howTo, which says how to write a URL nsc takes.
  const std::string howTo = "; write it as nats://host:4222 (or tls://, ws://, wss://)";
  EXPECT_EQ(CheckServiceURL("localhost:4222"),
            "service URL \"localhost:4222\": nsc takes only nats, tls, ws and wss" + howTo);
  EXPECT_EQ(CheckServiceURL("nats://local host:4222"),
            "service URL \"nats://local host:4222\": invalid character \" \" in host name" + howTo);
  EXPECT_EQ(CheckServiceURL("nats://u@host"),
            "service URL \"nats://u@host\": no user or password in a service URL" + howTo);
  EXPECT_EQ(CheckServiceURL("nats://host/x"),
            "service URL \"nats://host/x\": no path in a service URL" + howTo);
  // Account server URL messages end with their own hint, which offers an https form as well.
  EXPECT_EQ(CheckAccountServerURL("http://local host/jwt/v1"),
            "account server URL \"http://local host/jwt/v1\": invalid character \" \" in host "
            "name; write it as nats://host:4222 or https://host/jwt/v1");
  EXPECT_EQ(CheckAccountServerURL("host/jwt/v1"),
            "account server URL \"host/jwt/v1\": it needs a scheme; write it as nats://host:4222 "
            "or https://host/jwt/v1");
  // Only what is added is checked: nsc never sees a URL kept as loaded.
  EXPECT_EQ(CheckServiceURLs("nats://a:4222, ftp://old", {"FTP://old"}), std::nullopt);
  EXPECT_EQ(CheckServiceURLs("nats://a:4222, ftp://new", {"ftp://old"}),
            CheckServiceURL("ftp://new"));
}

}  // namespace
}  // namespace corvane::nsc
