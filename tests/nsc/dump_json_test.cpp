// The -json document is written without nlohmann's document, yet must be
// what nlohmann writes, byte for byte: claims re-indented from the token's
// own text, and every entry's texts escaped as nlohmann escapes them.
#include "nsc/dump_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "jwt/json_text.h"
#include "nsc/dump.h"
#include "support/scoped_env.h"

namespace corvane::nsc {
namespace {

using ojson = nlohmann::ordered_json;

// The dump uses two-space indentation and ensure_ascii off, so non-ASCII UTF-8 is written as it
// stands. The replace handler writes invalid UTF-8 as the replacement character instead of
// throwing. Both append functions must match these bytes.
std::string nlohmannText(const ojson& value) {
  return value.dump(2, ' ', false, ojson::error_handler_t::replace);
}

// What nlohmann writes for the text's value placed depth levels deep; none
// when it does not parse.
std::optional<std::string> reference(std::string_view text, size_t depth) {
  // Whether a text counts as parsing is decided by jwt::ParseOrderedJson, and each case's parses
  // column must agree with it.
  const auto value = jwt::ParseOrderedJson(text);
  if (!value) return std::nullopt;
  std::string out;
  for (const char c : nlohmannText(*value)) {
    out += c;
    // Each newline is followed by two spaces per depth level, so inner lines line up under a
    // parent that is already indented. The first line gets no indent, since it continues the
    // caller's line. At depth 3, every newline gets six spaces after it.
    if (c == '\n') out.append(2 * depth, ' ');
  }
  return out;
}

std::string nested(size_t levels) {
  // nested(2) gives [[1]]. With 70 levels it goes past the depth the quick path handles.
  return std::string(levels, '[') + "1" + std::string(levels, ']');
}

// manyKeys(2, false) gives {"k0":0,"k1":1,"last":null}. With repeatFirst the closing key is k0
// again, so the object holds a duplicate key.
std::string manyKeys(size_t n, bool repeatFirst) {
  std::string text = "{";
  for (size_t i = 0; i < n; ++i)
    text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  return text + (repeatFirst ? "\"k0\":true}" : "\"last\":null}");
}

// Each text is tried at depth 0 and at depth 3. The quick path must either write nlohmann's exact
// bytes or decline and append nothing. The full path must succeed exactly when the text parses,
// and it also appends nothing when it fails.
TEST(IndentedJsonTest, WritesWhatNlohmannWritesAndLeavesItTheRest) {
  struct Case {
    std::string name;
    std::string text;
    bool quick;   // written without parsing
    bool parses;  // a JSON value at all
  };
  const Case cases[] = {
      {"a user's claims as nsc signs them",
       R"({"jti":"J","iat":1700000000,"iss":"AAB","name":"u","sub":"UAB","nats":{"pub":{},)"
       R"("sub":{"allow":["foo.\u003e","\u003cbar\u0026"]},"subs":-1,"data":-1,"payload":-1,)"
       R"("tags":["team:red"],"type":"user","version":2}})",
       true, true},
      {"every escape", R"(["\"\\\/\b\f\n\r\t","\u0001\u001f\u007f\u00e9\u20ac\uFFFF"])", true,
       true},
      {"empty and nested containers", R"({"a":{},"b":[],"c":[{},[],[[]]]})", true, true},
      {"white space around everything", " {\n\t\"a\" : [ 1 ,\r\n 2 ] , \"b\":{ } } ", true, true},
      {"literals", "[true,false,null]", true, true},
      {"a bare string", R"("text")", true, true},
      {"short integers", "[0,-1,7,123456789012345678,-123456789012345678]", true, true},
      {"a long integer", "[1234567890123456789]", false, true},
      {"a fraction", "[1.5]", false, true},
      {"an exponent", "[1e3,2E-2]", false, true},
      {"minus zero", "[-0]", false, true},
      {"a repeated key", R"({"a":1,"b":2,"a":3})", false, true},
      {"many keys", manyKeys(40, false), true, true},
      {"many keys, one repeated", manyKeys(40, true), false, true},
      {"an escaped key", R"({"\u0061":1,"a":2})", false, true},
      {"raw UTF-8", "[\"\xc3\xa9\"]", false, true},
      {"a surrogate pair", R"(["\ud83d\ude00"])", false, true},
      {"nested past the quick depth", nested(70), false, true},
      {"a lone surrogate", R"(["\ud800"])", false, false},
      {"invalid UTF-8", "[\"\xff\"]", false, false},
      {"a raw control character", "[\"a\nb\"]", false, false},
      {"a bad escape", R"(["\x"])", false, false},
      {"a short unicode escape", R"(["\u12"])", false, false},
      {"leading zero", "[01]", false, false},
      {"trailing comma", "[1,]", false, false},
      {"missing colon", R"({"a" 1})", false, false},
      {"text after the value", R"({"a":1}x)", false, false},
      {"a word that is no literal", "[truth]", false, false},
      {"cut short", R"({"a":[1,)", false, false},
      {"nothing", "", false, false},
  };
  for (const Case& c : cases) {
    for (const size_t depth : {0u, 3u}) {
      SCOPED_TRACE(c.name + " at depth " + std::to_string(depth));
      const std::optional<std::string> want = reference(c.text, depth);
      ASSERT_EQ(want.has_value(), c.parses);
      // The kept: prefix shows the functions append to the string instead of replacing it.
      std::string quick = "kept:";
      EXPECT_EQ(AppendIndentedJsonQuickly(quick, c.text, depth), c.quick);
      if (c.quick) {
        EXPECT_EQ(quick, "kept:" + *want);
      } else {
        EXPECT_EQ(quick, "kept:") << "a declined text left something behind";
      }
      std::string out = "kept:";
      EXPECT_EQ(AppendIndentedJson(out, c.text, depth), c.parses);
      EXPECT_EQ(out, "kept:" + want.value_or(""));
    }
  }
}

// The entries as nlohmann built them from the same records.
ojson entityReference(const EntityDump& e) {
  ojson j = ojson::object();
  j["name"] = e.Name;
  j["kind"] = e.Kind;
  if (!e.PublicKey.empty()) j["public_key"] = e.PublicKey;
  if (!e.Issuer.empty()) j["issuer"] = e.Issuer;
  if (!e.IssuerName.empty()) j["issuer_name"] = e.IssuerName;
  // The fixed text is the one IssuedAt these records use, 1700000000, written in UTC. The test
  // sets TZ to UTC before JSON() runs.
  if (e.IssuedAt != 0) j["issued_at"] = "2023-11-14T22:13:20Z";
  j["expired"] = e.Expired;
  j["expires_soon"] = e.ExpiresSoon;
  j["verified"] = e.Verified;
  if (!e.Error.empty()) j["error"] = e.Error;
  j["key_stored"] = e.KeyStored;
  if (!e.KeyPath.empty()) j["key_path"] = e.KeyPath;
  if (!e.Creds.empty()) j["creds"] = e.Creds;
  // revoked is written only when true, unlike expired, expires_soon, verified and key_stored,
  // which are always present.
  if (e.Revoked) j["revoked"] = true;
  if (!e.Tags.empty()) j["tags"] = e.Tags;
  j["jwt_path"] = e.JWTPath;
  if (!e.JWTLink.empty()) j["jwt_link"] = e.JWTLink;
  // Claims that do not parse are left out entirely; the accounts whose claims are not JSON
  // exercise this. Claims with a repeated key are kept in the form the parser returns.
  if (auto claims = jwt::ParseOrderedJson(e.Claims)) j["claims"] = std::move(*claims);
  return j;
}

// Texts corvane did not write: quotes, control characters, other UTF-8 and
// invalid bytes, which nlohmann writes as U+FFFD.
TEST(DumpDocumentTest, EveryTextIsWrittenAsNlohmannWritesIt) {
  const std::string odd[] = {"plain",       "say \"hi\"",    "back\\slash", "line\nbreak\ttab\x01",
                             "caf\xc3\xa9", "bad \xff byte", "del\x7f",     ""};
  Dump d;
  // Odd texts go into each top-level string field, so every escaping path in the document is
  // reached.
  d.StoreDir = odd[1];
  d.Operator = odd[4];
  d.CurrentAccount = odd[2];
  d.Operators = {odd[0], odd[5]};
  d.SoonWithin = "30d";
  d.Warnings = {odd[3], odd[6]};
  d.Entity.emplace();
  d.Entity->Name = odd[5];
  d.Entity->Kind = "operator";
  d.Entity->Claims = R"({"name":"op","nats":{"tags":["x"]}})";
  for (size_t i = 0; i < std::size(odd); ++i) {
    AccountDump& a = d.Accounts.emplace_back();
    a.Name = odd[i];
    a.Kind = "account";
    a.IssuedAt = 1700000000;
    // Offsets into odd, taken modulo its size, give each account a different error and tag pair.
    // For i = 7 the error wraps round to odd[0], and the second tag to odd[1].
    a.Error = odd[(i + 1) % std::size(odd)];
    a.Tags = {odd[i], odd[(i + 2) % std::size(odd)]};
    a.SystemAccount = i == 1;
    // Even accounts carry claims with a repeated key and odd ones carry text that is not JSON, so
    // both the kept-claims branch and the dropped-claims branch appear.
    a.Claims = i % 2 == 0 ? R"({"name":"a","dup":1,"dup":2})" : "not JSON";
    if (i == 2) continue;  // an account without users
    for (size_t u = 0; u < 2; ++u) {
      EntityDump& e = a.Users.emplace_back();
      e.Name = odd[(i + u) % std::size(odd)];
      e.Kind = "user";
      e.PublicKey = "UKEY";
      e.IssuerName = odd[u + 3];
      e.KeyStored = u == 0;
      // The second user has no key path, so its key_path member must be left out.
      e.KeyPath = u == 0 ? "/keys/U/KE/UKEY.nk" : "";
      e.Creds = odd[i];
      e.Revoked = u == 1;
      e.JWTPath = "/store/" + odd[i];
      e.JWTLink = odd[u];
      e.Claims = R"({"sub":"UKEY","nats":{"sub":{"allow":["\u003e"]}}})";
    }
  }
  // TZ stays UTC for the rest of the test, so the times JSON() writes match the fixed string in
  // entityReference.
  const testing::ScopedTZ utc("UTC");
  const std::string text = d.JSON();
  const auto whole = jwt::ParseOrderedJson(text);
  ASSERT_TRUE(whole) << whole.error().Message();
  // This first check is that the document is self-consistent: re-dumping its own parse gives the
  // same bytes. The second check, below, compares it with a document built separately from the
  // records.
  EXPECT_EQ(nlohmannText(*whole), text);

  ojson want = ojson::object();
  want["store_dir"] = d.StoreDir;
  want["operator"] = d.Operator;
  want["current_account"] = d.CurrentAccount;
  want["operators"] = d.Operators;
  want["expires_soon_within"] = d.SoonWithin;
  want["operator_jwt"] = entityReference(*d.Entity);
  want["accounts"] = ojson::array();
  for (const AccountDump& a : d.Accounts) {
    ojson aj = entityReference(a);
    // system_account is added only when true. It comes after the entity fields and before users.
    if (a.SystemAccount) aj["system_account"] = true;
    aj["users"] = ojson::array();
    for (const EntityDump& u : a.Users) aj["users"].push_back(entityReference(u));
    want["accounts"].push_back(std::move(aj));
  }
  want["warnings"] = d.Warnings;
  EXPECT_EQ(text, nlohmannText(want));
}

}  // namespace
}  // namespace corvane::nsc
