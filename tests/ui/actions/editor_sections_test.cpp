// The shared editor sections: what the rows show, what they accept, and what
// the permission rows read back.
#include "ui/actions/editor_sections.h"

#include <gtest/gtest.h>

#include "support/scoped_env.h"

namespace corvane::ui {
namespace {

using corvane::testing::ScopedTZ;

// Returns the row whose key matches, scanning the editor's fields in order. When none matches it
// records a non-fatal failure and returns the last row, so the test can go on writing into an
// existing Field. That fallback needs the editor to have at least one row.
Field* row(Editor& ed, const std::string& key) {
  for (Field& f : ed.fields) {
    if (f.key == key) return &f;
  }
  ADD_FAILURE() << "no row " << key;
  return &ed.fields.back();
}

// The zone is pinned to UTC so the expiry in row 1 renders the same on every machine. Both a null
// claims pointer and claims with no expiry show "never". Rows 2 and 3 are the inputs for a new
// expiry and start.
TEST(ValidityFieldsTest, ShowsTheCurrentExpiryAndOpensEmpty) {
  ScopedTZ tz("UTC");
  jwt::Common claims;
  EXPECT_EQ(validityFields(nullptr)[1].text, "never");
  EXPECT_EQ(validityFields(&claims)[1].text, "never");
  claims.Expires = 1767225600;  // 2026-01-01 00:00 UTC
  const std::vector<Field> rows = validityFields(&claims);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].kind, fieldSection);
  EXPECT_EQ(rows[0].label, "Validity");
  EXPECT_EQ(rows[1].label, "Expires now");
  EXPECT_EQ(rows[1].text, "2026-01-01 00:00");
  // Both input rows open blank with the "(keep)" placeholder. Each accepts blank or a relative
  // amount such as 30d, and rejects free text with one shared hint.
  for (const Field* f : {&rows[2], &rows[3]}) {
    EXPECT_EQ(f->text, "");
    EXPECT_EQ(f->placeholder, "(keep)");
    EXPECT_EQ(f->check(""), std::nullopt);
    EXPECT_EQ(f->check("30d"), std::nullopt);
    EXPECT_EQ(f->check("soon"),
              "use 0, yyyy-mm-dd, or a relative amount: 30d, 2w, 6M, 1y (m=minutes, h=hours)");
  }
  EXPECT_EQ(rows[2].key, "expiry");
  EXPECT_EQ(rows[3].key, "start");
}

// Publish allows {"a.>", "b"} are joined with ", " into "a.>, b", and the subscribe denies fill
// row 4. The last two rows are for responses and stay blank while RespMax is 0 and RespTTL is
// empty.
TEST(PermFieldsTest, RowsShowThePermissionsAndCheckTheResponseRows) {
  nsc::Perms p;
  p.PubAllow = {"a.>", "b"};
  p.SubDeny = {"secret.>"};
  std::vector<Field> rows = permFields("Permissions", p);
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0].label, "Permissions");
  EXPECT_EQ(rows[1].text, "a.>, b");
  EXPECT_EQ(rows[4].text, "secret.>");
  EXPECT_EQ(rows[5].text, "");  // no response permission
  EXPECT_EQ(rows[6].text, "");

  // The response-count row takes only a positive whole number or blank. Zero, a negative, a word
  // and a single letter all get the same message.
  const Field& respMax = rows[5];
  for (const char* bad : {"0", "-1", "unlimited", "x"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(respMax.check(bad), "a count of 1 or more, or blank");
  }
  EXPECT_EQ(respMax.check(""), std::nullopt);
  EXPECT_EQ(respMax.check("3"), std::nullopt);
  EXPECT_EQ(rows[6].check("5s"), std::nullopt);
  EXPECT_EQ(rows[6].check("five"), "use a duration like 500ms, 5s, 2m or 1h");

  // Once both response fields are set, the rows echo them as text: RespMax 2 shows as "2", and the
  // TTL string is shown as stored.
  p.RespMax = 2;
  p.RespTTL = "1m0s";
  rows = permFields("Default permissions", p);
  EXPECT_EQ(rows[5].text, "2");
  EXPECT_EQ(rows[6].text, "1m0s");
}

// List rows are split on commas and each part is trimmed, so "a, b.> " gives {"a", "b.>"}, while a
// space inside a part stays: "q.* workers" is one subject. A TTL with no response count is
// dropped; it comes through once resp_max reads 3.
TEST(PermsFromEditorTest, ReadsTheListsAndDropsATimeToLiveAlone) {
  // The rows are built from empty Perms, so every row starts blank before the test fills the ones
  // it reads.
  Editor ed = newEditor("t", permFields("Permissions", {}), 80, 24);
  row(ed, "pub_allow")->text = "a, b.>";
  row(ed, "sub_allow")->text = "q.* workers";
  row(ed, "resp_ttl")->text = "5s";
  nsc::Perms p = permsFromEditor(ed);
  EXPECT_EQ(p.PubAllow, (std::vector<std::string>{"a", "b.>"}));
  EXPECT_EQ(p.SubAllow, (std::vector<std::string>{"q.* workers"}));
  EXPECT_EQ(p.RespMax, 0);
  EXPECT_EQ(p.RespTTL, "");

  row(ed, "resp_max")->text = "3";
  p = permsFromEditor(ed);
  EXPECT_EQ(p.RespMax, 3);
  EXPECT_EQ(p.RespTTL, "5s");
}

// connTypes upper-cases each entry and keeps order and repeats. On the first unknown entry it
// returns an error that quotes the upper-cased name, with escapes, followed by the accepted list.
// With {"mqtt", "websock", "foo"} it stops at "WEBSOCK", and "foo" is never reported.
TEST(ConnTypesTest, UpperCasesKnownTypesAndNamesTheFirstUnknown) {
  const std::string known =
      ": use STANDARD, WEBSOCKET, LEAFNODE, LEAFNODE_WS, MQTT, MQTT_WS, IN_PROCESS";
  struct Case {
    const char* name;
    std::vector<std::string> input;
    Expected<std::vector<std::string>> expected;
  };
  const std::vector<Case> cases = {
      {"empty", {}, std::vector<std::string>{}},
      {"mixed case, repeats kept",
       {"mqtt", "WebSocket", "mqtt"},
       std::vector<std::string>{"MQTT", "WEBSOCKET", "MQTT"}},
      {"unknown",
       {"mqtt", "websock", "foo"},
       std::unexpected(Error("connection type \"WEBSOCK\"" + known))},
      {"quoted with escapes",
       {"a\"b"},
       std::unexpected(Error("connection type \"A\\\"B\"" + known))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(connTypes(c.input), c.expected);
  }
  // checkConnTypes takes one comma-separated string: nullopt when every type is known, otherwise
  // the same message connTypes gives.
  EXPECT_EQ(checkConnTypes("standard, leafnode_ws"), std::nullopt);
  EXPECT_EQ(checkConnTypes("foo"), "connection type \"FOO\"" + known);
}

// A zone the entity already has is not sent again when kept, so it passes
// even when this system cannot load it; any other goes through the check.
TEST(TimeZoneCheckTest, KeepsTheOpenedZoneAndChecksAnyOther) {
  // The validator remembers the zone the editor opened with. That zone passes even padded with
  // blanks, and blank passes as "keep". A different zone must load on this system, so an
  // unloadable one is named in the error. With no opened zone, " UTC " is trimmed and loads.
  const Validator kept = timeZoneCheck("Mars/Olympus");
  EXPECT_EQ(kept("Mars/Olympus"), std::nullopt);
  EXPECT_EQ(kept(" Mars/Olympus "), std::nullopt);
  EXPECT_EQ(kept(""), std::nullopt);
  EXPECT_EQ(kept("Venus/Maxwell"),
            "unknown time zone \"Venus/Maxwell\" (use an IANA name such as Europe/Rome)");
  EXPECT_EQ(timeZoneCheck("")(" UTC "), std::nullopt);
}

}  // namespace
}  // namespace corvane::ui
