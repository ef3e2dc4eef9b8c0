// The detail sections and the writer on hand-made stores: fitting of labels
// and values, key labels, JetStream tiers, exports, imports, mappings,
// callout, tracing and permissions.
#include "ui/details/sections.h"

#include <gtest/gtest.h>

#include "jwt/json_text.h"
#include "jwt/sign.h"
#include "term/width.h"
#include "ui/memory_store.h"

namespace corvane::ui {
namespace {

using corvane::testing::AddAccount;
using corvane::testing::AddUser;
using corvane::testing::FakeKey;
using corvane::testing::Link;
using corvane::testing::NewStore;

// Escape sequences are stripped so every expectation compares only the visible text, whatever
// styling the writer adds.
std::string Plain(const std::string& s) {
  return term::StripEscapes(s);
}

// Builds the expected row: one space, the label padded to 22 columns, one space, then the value,
// so values start at column 24; Row("Name", "alpha") gives " Name" plus 18 spaces plus " alpha\n".
std::string Row(const std::string& label, const std::string& value) {
  std::string padded = label;
  padded.resize(22, ' ');
  return " " + padded + " " + value + "\n";
}

// The room for a value is the width less 25 cells: at 80 a 60-cell value is cut to 54 cells plus
// "…" (55), at 85 it fits, and at 32 nothing is cut at all.
TEST(DetailWriter, FitsValuesToTheRoom) {
  const std::string sixty(60, 'v');
  // The leading "/" makes the value count as a path, so it is cut from the front and keeps its
  // end.
  const std::string path = "/" + std::string(59, 'p');
  std::string wide;
  // Each character is 3 bytes in UTF-8 and 2 cells wide, so this is 120 bytes and 80 cells.
  for (int i = 0; i < 40; ++i) wide += "数";
  struct Case {
    std::string name;
    int width;
    std::string value;
    std::string shown;
  };
  // The wide cases count in cells: 27 characters are 54 cells, plus "…" makes 55; for the path,
  // the 13 characters cut from the front leave 27 characters after the ellipsis; substr offsets
  // are in bytes, hence the factor 3.
  const Case cases[] = {
      {"text keeps its start", 80, sixty, std::string(54, 'v') + "…"},
      {"path keeps its end", 80, path, "…" + std::string(54, 'p')},
      {"fits", 85, sixty, sixty},
      {"narrow terminal cuts nothing", 32, sixty, sixty},
      {"empty", 80, "", "(none)"},
      // 40 wide characters are 80 cells: cut to 55 cells, not 55 characters.
      {"wide text keeps its start by cells", 80, wide, wide.substr(0, 27 * 3) + "…"},
      {"wide path keeps its end by cells", 80, "/" + wide, "…" + wide.substr(13 * 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh writer for each case, so its output holds exactly the one row under test.
    DetailWriter w(c.width);
    w.row("Label", c.value);
    EXPECT_EQ(Plain(w.String()), Row("Label", c.shown));
  }
}

// Labels are padded and cut by cells: a 4-cell label gets 18 spaces, and a 24-cell one keeps 20
// cells plus "…" (21), and the 22nd cell, too narrow for another wide character, is filled with a
// space.
TEST(DetailWriter, LabelsOfWideCharactersTakeTheirCells) {
  DetailWriter w(80);
  w.row("订单", "a");                      // 4 cells
  w.row("订单订单订单订单订单订单", "b");  // 24 cells, cut
  EXPECT_EQ(Plain(w.String()),
            " 订单" + std::string(18, ' ') + " a\n" + " 订单订单订单订单订单…  b\n");
}

TEST(DetailWriter, SectionsRowsAndWarnings) {
  DetailWriter w(80);
  w.section("First");
  // A 23-character label is one over the 22 columns: it keeps 21 characters and ends in "…".
  w.row(std::string(23, 'L'), "x");
  // The first item goes on the label's row and later items go on their own lines, indented 24
  // spaces; an empty item leaves a line of only those spaces.
  w.rows("List", {"a", "", "c"});
  w.rows("Empty", {});
  // Each section after the first is set off by a blank line.
  w.section("Second");
  // A warning row puts "⚠ " before its value.
  w.warn("Private key", "not in the keystore");
  EXPECT_EQ(Plain(w.String()), "First\n " + std::string(21, 'L') + "… x\n" + Row("List", "a") +
                                   std::string(24, ' ') + "\n" + std::string(24, ' ') + "c\n" +
                                   Row("Empty", "(none)") + "\nSecond\n" +
                                   Row("Private key", "⚠ not in the keystore"));
}

TEST(DetailWriter, StyledValuesAreCutLineByLine) {
  DetailWriter w(40);  // room 15
  // The styled value has 20 visible cells between escapes, and it must be cut to the 15-cell room
  // by width, not by bytes.
  const std::string styled = "\x1b[1m" + std::string(20, 's') + "\x1b[0m";
  EXPECT_EQ(term::StringWidth(w.value(styled)), 15);
  // A null error reads "unknown reason"; the signature row of IdentityWithoutClaims shows this
  // same text.
  EXPECT_EQ(errText(nullptr), "unknown reason");
}

class SectionsTest : public ::testing::Test {
 protected:
  // Every test starts from operator "acme" with accounts alpha and beta; tests that add a user
  // call Link again afterwards.
  void SetUp() override {
    store_ = NewStore("acme");
    AddAccount(*store_, "alpha");
    AddAccount(*store_, "beta");
    Link(*store_);
  }
  // alpha is found by position, so it relies on it being the first account added.
  nsc::Account& alpha() { return store_->Op->Accounts[0]; }
  jwt::AccountClaims& claims() { return *alpha().Claims; }
  // At width 200 the rows these tests check are not cut, so substring checks can match whole rows.
  std::string accountText() {
    DetailWriter w(200);
    accountDetail(w, *store_, alpha());
    return Plain(w.String());
  }
  bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }

  std::unique_ptr<nsc::Store> store_;
};

TEST_F(SectionsTest, KeyLabels) {
  const std::string beta = store_->Op->Accounts[1].Claims->Claims.Subject;
  const std::string stranger = FakeKey('A', "stranger");
  // A key from this store is labelled "name, two spaces, key"; an unknown key stays bare and an
  // empty key gives an empty label.
  EXPECT_EQ(keyLabel(*store_, beta), "beta  " + beta);
  EXPECT_EQ(keyLabel(*store_, stranger), stranger);
  EXPECT_EQ(keyLabel(*store_, ""), "");
  // In lists the key comes first, then three spaces and the name; "*" reads as any account and an
  // unknown key as not in this store.
  std::vector<std::string> labels = labelKeys(*store_, {"*", beta, stranger});
  for (std::string& l : labels) l = Plain(l);
  EXPECT_EQ(labels, (std::vector<std::string>{"*   any account", beta + "   beta",
                                              stranger + "   (not in this store)"}));
  // keyList tells for each key whether its private key is stored: beta's is, the stranger's is
  // not.
  std::vector<std::string> keys = keyList(*store_, {beta, stranger});
  EXPECT_EQ(Plain(keys[0]), beta + "  (stored)");
  EXPECT_EQ(Plain(keys[1]), stranger + "  (no private key here)");
}

TEST_F(SectionsTest, JetStreamGlobalAndTiers) {
  std::string text = accountText();
  // With no JetStream limits the section shows only "Enabled: no", and the Exports section follows
  // right after it.
  EXPECT_TRUE(Has(text, "JetStream\n" + Row("Enabled", "no") + "\nExports (0)"));

  // -1 is shown as "unlimited"; with this one limit set, JetStream counts as enabled in the global
  // tier and a zero disk limit reads "0 B".
  claims().Limits.JetStream.MemoryStorage = -1;
  text = accountText();
  EXPECT_TRUE(Has(text, Row("Enabled", "yes (global tier)") + Row("  Memory storage", "unlimited") +
                            Row("  Disk storage", "0 B")))
      << text;
  EXPECT_TRUE(Has(text, Row("  Max bytes required", "no")));

  // Tiered limits give one section per tier, named with its replica count, and the plain JetStream
  // section goes away.
  claims().Limits.JetStreamTiered["R1"].Streams = 5;
  claims().Limits.JetStreamTiered["R3"].MaxBytesRequired = true;
  text = accountText();
  EXPECT_TRUE(Has(text, "JetStream tier R1 (1 replica)\n" + Row("  Memory storage", "0 B")));
  EXPECT_TRUE(Has(text, Row("  Streams", "5")));
  EXPECT_TRUE(Has(text, "JetStream tier R3 (3 replicas)\n"));
  EXPECT_TRUE(Has(text, Row("  Max bytes required", "yes")));
  EXPECT_FALSE(Has(text, "\nJetStream\n"));
}

TEST_F(SectionsTest, ExportAndImportLines) {
  jwt::Export e;
  e.Type = "service";
  e.Subject = "svc.>";
  e.TokenReq = true;
  // The fields follow a fixed order: type, subject, private or public, the response type (services
  // only), the latency results subject, token position, revocation count, then trace; the latency
  // sampling value of 100 is not shown.
  e.ResponseType = "Stream";
  e.Latency = jwt::ServiceLatency{100, "lat.results"};
  e.AccountTokenPosition = 2;
  e.Revocations["UKEY"] = 1;
  e.AllowTrace = true;
  EXPECT_EQ(exportLine(e),
            "service  svc.>  private  Stream  latency lat.results  token pos 2  1 revoked  trace");
  jwt::Export s;
  s.Type = "stream";
  s.Subject = "events";
  s.ResponseType = "Stream";  // only services show it
  EXPECT_EQ(exportLine(s), "stream  events  public");
  // A type other than service or stream reads "unknown".
  s.Type = "odd";
  EXPECT_EQ(exportLine(s), "unknown  events  public");

  jwt::Import i;
  i.Type = "stream";
  i.Subject = "events";
  i.Account = store_->Op->Accounts[1].Claims->Claims.Subject;
  // A local subject equal to the subject adds no "as" part.
  i.LocalSubject = "events";
  EXPECT_EQ(importLine(*store_, i), "stream  events  from beta");
  // With no local subject, To supplies the "as" part, and a token is shown as "activation".
  i.LocalSubject = "";
  i.To = "local.events";
  i.Token = "tok";
  i.Share = true;
  i.AllowTrace = true;
  EXPECT_EQ(importLine(*store_, i),
            "stream  events  from beta  as local.events  activation  share  trace");
}

TEST_F(SectionsTest, ExportsImportsAndMappingsSections) {
  jwt::Export e;
  e.Name = "orders";
  e.Type = "stream";
  e.Subject = "orders.>";
  claims().Exports = {e};
  // A mapping weight of 0 is shown as 100%, and a cluster is appended after it.
  claims().Mappings["orders"] = {{"orders.eu", 50, ""}, {"orders.us", 0, "east"}};
  const std::string text = accountText();
  EXPECT_TRUE(Has(text, "Exports (1)\n" + Row("orders", "stream  orders.>  public")));
  // An empty section still has one row, with an empty label and "(none)".
  EXPECT_TRUE(Has(text, "Imports (0)\n" + Row("", "(none)")));
  EXPECT_TRUE(Has(text, "Subject mappings (2)\n" + Row("orders", "→ orders.eu  50%") +
                            Row("orders", "→ orders.us  100%  cluster east")));
}

TEST_F(SectionsTest, CalloutTracingAndScopedKeys) {
  const std::string beta = store_->Op->Accounts[1].Claims->Claims.Subject;
  const std::string authUser = FakeKey('U', "auth");
  claims().Authorization.AuthUsers = {authUser};
  claims().Authorization.AllowedAccounts = {"*"};
  // A sampling value of 0 is shown as "0%".
  claims().Trace = jwt::MsgTrace{"trace.dest", 0};
  const std::string sk = FakeKey('A', "sk");
  jwt::UserScope scope;
  scope.Role = "reader";
  claims().SigningKeys[sk] = scope;
  const std::string text = accountText();
  EXPECT_TRUE(Has(text, "Auth callout\n" + Row("Auth users", authUser + "   (not in this store)") +
                            Row("Allowed accounts", "*   any account") +
                            Row("Curve key", "(none)")));
  EXPECT_TRUE(
      Has(text, "Message tracing\n" + Row("Destination", "trace.dest") + Row("Sampling", "0%")));
  // The signing key shows its stored state and, because it has a scope, its role.
  EXPECT_TRUE(Has(text, Row("Keys", sk + "  (no private key here)  scoped: role reader")));
  (void)beta;
}

TEST_F(SectionsTest, PermissionRows) {
  jwt::Permissions p;
  p.Pub.Allow = {"a", "b"};
  // One response per request with a zero TTL reads "no expiry".
  p.Resp = jwt::ResponsePermission{1, 0};
  DetailWriter w(200);
  permDetail(w, p);
  EXPECT_EQ(Plain(w.String()), Row("Publish allow", "a") + std::string(24, ' ') + "b\n" +
                                   Row("Publish deny", "(none)") +
                                   Row("Subscribe allow", "(none)") +
                                   Row("Subscribe deny", "(none)") +
                                   Row("Responses", "up to 1 per request, no expiry"));
  // 90,000,000,000 ns is 90 s, shown as "1m30s".
  p.Resp->TTLNanos = 90'000'000'000;
  DetailWriter w2(200);
  permDetail(w2, p);
  EXPECT_TRUE(Has(Plain(w2.String()), Row("Responses", "up to 1 per request, 1m30s")));
}

// A user with no permissions of its own says so; giving it a response permission removes the note.
TEST_F(SectionsTest, UserWithOwnPermissionsHasNoNote) {
  nsc::User& u = AddUser(*store_, alpha(), "u");
  Link(*store_);
  DetailWriter w(200);
  userDetail(w, *store_, u);
  EXPECT_TRUE(Has(Plain(w.String()), "none of its own"));
  u.Claims->User.Perms.Resp = jwt::ResponsePermission{1, 0};
  // An issuer account makes the row name that account and note that a signing key signed the user.
  u.Claims->IssuerAccount = alpha().Claims->Claims.Subject;
  DetailWriter w2(200);
  userDetail(w2, *store_, u);
  const std::string text = Plain(w2.String());
  EXPECT_FALSE(Has(text, "none of its own"));
  EXPECT_TRUE(Has(text, Row("Issuer account", "alpha  " + alpha().Claims->Claims.Subject +
                                                  "  (signed with a signing key)")));
}

TEST_F(SectionsTest, IdentityWithoutClaims) {
  // With no claims and no verification, the details show only what the store itself knows, and the
  // signature row falls back to "unknown reason".
  alpha().Claims.reset();
  alpha().Verified = false;
  const std::string text = Plain(detailText(*store_, Node::Of(alpha()), false, 80, {}));
  EXPECT_EQ(text, "Identity\n" + Row("Name", "alpha") + Row("Type", "account") +
                      Row("Signature", "⚠ NOT verified: unknown reason") + "\nAccount\n" +
                      Row("Directory", "/store/acme/accounts/alpha") + Row("Users", "0"));
  // In raw view (the true flag) an account without claims shows only the decode error.
  EXPECT_EQ(Plain(detailText(*store_, Node::Of(alpha()), true, 80, {})),
            "The JWT could not be decoded: unknown reason");
}

// The raw view reads the token's payload itself: nesting past what nsc reads is
// shown as the error, and a large object keeps its key order.
TEST_F(SectionsTest, RawViewOfHostilePayloads) {
  // The token has a fixed header, the payload under test and a fixed third segment.
  auto token = [](const std::string& payload) {
    return jwt::Base64Url(R"({"typ":"JWT","alg":"ed25519-nkey"})") + "." + jwt::Base64Url(payload) +
           ".c2ln";
  };
  // One level past the depth limit: that many "[" then as many "]".
  const size_t past = jwt::kMaxJsonDepth + 1;
  alpha().Token = token(std::string(past, '[') + std::string(past, ']'));
  EXPECT_EQ(Plain(detailText(*store_, Node::Of(alpha()), true, 80, {})),
            "invalid character '[' exceeded max depth");

  std::string object = "{";
  std::string shown = "{\n";
  // Keys run from 5000 down to 1, so any sorting would change the order; the expected text keeps
  // them as written, indented two spaces.
  for (int i = 5000; i > 0; --i) {
    object += "\"" + std::to_string(i) + "\":" + std::to_string(i) + (i > 1 ? "," : "}");
    shown += "  \"" + std::to_string(i) + "\": " + std::to_string(i) + (i > 1 ? ",\n" : "\n}");
  }
  alpha().Token = token(object);
  EXPECT_EQ(Plain(detailText(*store_, Node::Of(alpha()), true, 80, {})), shown);
}

TEST_F(SectionsTest, IdentityWarnsOfAJWTFileThatIsALink) {
  // A JWT that is a symbolic link adds a "JWT file" warning naming the target; clearing LinkTarget
  // removes it.
  alpha().LinkTarget = "/elsewhere/alpha.jwt";
  const std::string text = Plain(detailText(*store_, Node::Of(alpha()), false, 200, {}));
  EXPECT_TRUE(Has(text, "JWT file") && Has(text,
                                           "⚠ its JWT file is a symbolic link to "
                                           "\"/elsewhere/alpha.jwt\": nsc would write any "
                                           "change to it through the link, so corvane does "
                                           "not change it"))
      << text;
  alpha().LinkTarget.clear();
  EXPECT_FALSE(Has(Plain(detailText(*store_, Node::Of(alpha()), false, 200, {})), "symbolic"));
}

// An account whose users directory is a link says so; each of its users
// says that its JWT lies in it. An account whose own directory is a link
// says that once, not again for its JWT.
TEST_F(SectionsTest, IdentityWarnsOfADirectoryThatIsALink) {
  nsc::User& bob = AddUser(*store_, alpha(), "bob");
  Link(*store_);
  // LinkedDir pairs the linked directory with its target; here it is the account's users
  // directory.
  alpha().LinkedDir = {alpha().Dir + "/users", "/elsewhere/users"};
  const std::string account = Plain(detailText(*store_, Node::Of(alpha()), false, 400, {}));
  EXPECT_TRUE(Has(account, "Directory link") &&
              Has(account, "⚠ its users directory, \"" + alpha().Dir +
                               "/users\", is a symbolic link to \"/elsewhere/users\": nsc would "
                               "write the JWTs of its users through the link, so corvane "
                               "changes none of them"))
      << account;
  // A linked users directory warns on the account only as a directory link, not as its own JWT
  // file.
  EXPECT_FALSE(Has(account, "JWT file")) << account;
  const std::string user = Plain(detailText(*store_, Node::Of(bob), false, 400, {}));
  EXPECT_TRUE(Has(user, "JWT file") &&
              Has(user, "⚠ its JWT file lies in \"" + alpha().Dir +
                            "/users\", a symbolic link to \"/elsewhere/users\": nsc would write "
                            "any change to it through the link, so corvane does not change it"))
      << user;

  // When the account's own directory is the link, one warning covers its JWT and those of its
  // users.
  alpha().LinkedDir = {alpha().Dir, "/elsewhere/alpha"};
  const std::string own = Plain(detailText(*store_, Node::Of(alpha()), false, 400, {}));
  EXPECT_TRUE(Has(own, "⚠ its directory, \"" + alpha().Dir +
                           "\", is a symbolic link to \"/elsewhere/alpha\": nsc would write its "
                           "JWT and those of its users through the link, so corvane changes none "
                           "of them"))
      << own;
  EXPECT_FALSE(Has(own, "JWT file")) << own;
}

TEST_F(SectionsTest, IdentityDates) {
  // An IssuedAt of 0 reads "(none)", no expiry reads "never", and NotBefore is formatted by
  // nsc::Date.
  claims().Claims.IssuedAt = 0;
  claims().Claims.NotBefore = 1700000000;
  const std::string text = Plain(detailText(*store_, Node::Of(alpha()), false, 80, {}));
  EXPECT_TRUE(
      Has(text, Row("Issued", "(none)") + Row("Expires", "never") +
                    Row("Valid from", nsc::Date(nsc::Time{} + std::chrono::seconds(1700000000)))));
}

}  // namespace
}  // namespace corvane::ui
