/*
 * Checks the JWT decoders on tokens the fixture signs itself from fresh operator, account and user
 * keys. Good tokens of each kind must decode with their claims, and each way of breaking one must
 * fail with an exact message. Payload and ParseAccount are checked apart from signature
 * verification. Version 1 tokens are verified over their payload alone, and cut or randomly
 * changed tokens must only ever fail as values.
 */
#include "jwt/decode.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

#include "jwt/sign.h"

namespace corvane::jwt {
namespace {

using nlohmann::json;

// A small hand-made hierarchy whose tokens are signed with libsodium.
class DecodeTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so these keys are random and expectations compare
  // against PublicKey() rather than fixed text.
  KeyPair op = GenerateKeyPair(KeyRole::Operator);
  KeyPair acct = GenerateKeyPair(KeyRole::Account);
  KeyPair user = GenerateKeyPair(KeyRole::User);

  // Variants differ only in issuer, subject and nats.type, and tests copy and edit the returned
  // json to break one field at a time.
  static json claims(const KeyPair& issuer, const KeyPair& subject, const std::string& type) {
    return {
        {"jti", "ID1"}, {"iat", 1700000000},          {"iss", issuer.PublicKey()},
        {"name", "n1"}, {"sub", subject.PublicKey()}, {"nats", {{"type", type}, {"version", 2}}}};
  }
  // These tokens form the chain the decoders check: the operator signs itself and the account, and
  // the account signs the user.
  std::string operatorToken() const { return Sign(op, claims(op, op, "operator").dump()); }
  std::string accountToken() const { return Sign(op, claims(op, acct, "account").dump()); }
  std::string userToken() const { return Sign(acct, claims(acct, user, "user").dump()); }
};

// The token with one byte of its decoded signature changed.
std::string flipSignatureByte(const std::string& token) {
  // The signature is the text after the last dot, so the header and payload before it stay
  // unchanged.
  size_t dot = token.rfind('.');
  std::string sig = token.substr(dot + 1);
  // Flipping the low bit of the first character's value flips one signature bit.
  sig[0] = sig[0] == 'A' ? 'B' : 'A';
  return token.substr(0, dot + 1) + sig;
}

TEST_F(DecodeTest, DecodesAndVerifiesEachKind) {
  auto o = DecodeOperator(operatorToken());
  // The text after << is built only when the assertion fails, so error() is never read from a
  // result that holds a value.
  ASSERT_TRUE(o.has_value()) << o.error().Message();
  EXPECT_EQ(o->Claims.Subject, op.PublicKey());
  EXPECT_EQ(o->Claims.Type, "operator");
  EXPECT_EQ(o->Claims.Version, 2);

  auto a = DecodeAccount(accountToken());
  ASSERT_TRUE(a.has_value()) << a.error().Message();
  EXPECT_EQ(a->Claims.Issuer, op.PublicKey());
  EXPECT_EQ(a->Claims.Subject, acct.PublicKey());
  EXPECT_EQ(a->Claims.IssuedAt, 1700000000);
  EXPECT_EQ(a->Claims.ID, "ID1");
  EXPECT_EQ(a->Claims.Name, "n1");

  auto u = DecodeUser(userToken());
  ASSERT_TRUE(u.has_value()) << u.error().Message();
  EXPECT_EQ(u->Claims.Subject, user.PublicKey());
}

// The typ check must ignore case, and alg may be either accepted name in any case.
TEST_F(DecodeTest, AcceptsHeaderTypeInAnyCaseAndTheOldAlgorithmName) {
  std::string payload = claims(op, acct, "account").dump();
  for (const char* header :
       {R"({"typ":"jwt","alg":"ed25519-nkey"})", R"({"typ":"Jwt","alg":"ED25519-NKEY"})",
        R"({"typ":"JWT","alg":"ed25519"})"}) {
    SCOPED_TRACE(header);
    auto a = DecodeAccount(SignWithHeader(op, header, payload));
    EXPECT_TRUE(a.has_value()) << a.error().Message();
  }
}

TEST_F(DecodeTest, AcceptsAccountsSignedByAnAccountKey) {
  // The published library lets an account key issue account claims.
  auto a = DecodeAccount(Sign(acct, claims(acct, acct, "account").dump()));
  EXPECT_TRUE(a.has_value()) << a.error().Message();
}

TEST_F(DecodeTest, RejectsBrokenTokensWithTheLibraryWording) {
  json v3 = claims(op, acct, "account");
  v3["nats"]["version"] = 3;
  json v0 = claims(op, acct, "account");
  v0["nats"].erase("version");
  json notKey = claims(op, acct, "account");
  notKey["iss"] = "nobody";
  json cluster = claims(op, acct, "cluster");
  std::string payload = claims(op, acct, "account").dump();
  // The issuer field names op while the signature comes from other, so verification against the
  // key in iss fails.
  KeyPair other = GenerateKeyPair(KeyRole::Operator);
  json byOther = claims(other, acct, "account");
  byOther["iss"] = op.PublicKey();

  struct Case {
    std::string name;
    std::string token;
    std::string error;
  };
  // Where a token breaks two rules, the table shows which check wins. 2 * 1024 * 1024 = 2097152
  // 'a' bytes with no dots report their size before their part count, and dotless garbage reports
  // the part count before any base64 error. An issuer that is no key fails as a signature error,
  // while a token really signed by a user key fails the issuer prefix check. The trailing space
  // after "newer version" is part of the message.
  const Case cases[] = {
      {"flipped signature byte", flipSignatureByte(accountToken()),
       "claim failed V2 signature verification"},
      {"signed by another key", Sign(other, byOther.dump()),
       "claim failed V2 signature verification"},
      {"issuer is no key", Sign(op, notKey.dump()), "claim failed V2 signature verification"},
      {"signature cut short", accountToken().substr(0, accountToken().size() - 4),
       "claim failed V2 signature verification"},
      {"user claims", userToken(), "not account claim"},
      {"operator claims", operatorToken(), "not account claim"},
      {"account issued by a user key", Sign(user, claims(user, acct, "account").dump()),
       "unable to validate expected prefixes - [account operator]"},
      {"single dot", ".", "expected 3 chunks"},
      {"four parts", accountToken() + ".x", "expected 3 chunks"},
      {"empty", "", "expected 3 chunks"},
      {"garbage", "\xff\xfe\x00garbage", "expected 3 chunks"},
      {"garbage parts", "\xff.\xfe.\xfd", "illegal base64 data at input byte 0"},
      {"other algorithm", SignWithHeader(op, R"({"typ":"JWT","alg":"RS256"})", payload),
       "unexpected \"RS256\" algorithm"},
      {"algorithm with a suffix", SignWithHeader(op, R"({"typ":"JWT","alg":"ed25519-x"})", payload),
       "unexpected \"ed25519-x\" algorithm"},
      {"other type", SignWithHeader(op, R"({"typ":"JWS","alg":"ed25519-nkey"})", payload),
       "not supported type \"JWS\""},
      {"header without type", SignWithHeader(op, R"({"alg":"ed25519-nkey"})", payload),
       "not supported type \"\""},
      {"type quoted with Go's escapes",
       SignWithHeader(op, R"({"typ":"J\u0007\u000b\u00ad","alg":"ed25519-nkey"})", payload),
       "not supported type \"J\\a\\v\\u00ad\""},
      {"header type a number", SignWithHeader(op, R"({"typ":1,"alg":"ed25519-nkey"})", payload),
       "json: cannot unmarshal number into header.typ of type string"},
      {"newer version", Sign(op, v3.dump()), "JWT was generated by a newer version "},
      {"no version", Sign(op, v0.dump()), "library supports version 2 or less - received 0"},
      {"cluster claims", Sign(op, cluster.dump()), "ClusterClaims are not supported"},
      {"payload an array", Sign(op, "[1,2]"),
       "json: cannot unmarshal array into claims of type object"},
      {"huge", std::string(2 * 1024 * 1024, 'a'),
       "token size 2097152 exceeds maximum of 1048576 bytes: token too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = DecodeAccount(c.token);
    // ASSERT_FALSE stops at a case that decodes, before error() would be read.
    ASSERT_FALSE(a.has_value());
    EXPECT_EQ(a.error().Message(), c.error);
  }
}

// Only the prefix is fixed, since the parser adds its own position and detail. The cases are
// broken syntax, an invalid UTF-8 byte inside a string, and an empty payload.
TEST_F(DecodeTest, ReportsPayloadsThatAreNotJson) {
  for (const std::string& payload :
       {std::string("{not json"), std::string("{\"name\":\"\xff\"}"), std::string("")}) {
    SCOPED_TRACE(payload);
    auto a = DecodeAccount(Sign(op, payload));
    ASSERT_FALSE(a.has_value());
    EXPECT_TRUE(a.error().Message().starts_with("parse error")) << a.error().Message();
  }
}

// Payload and ParseAccount do not check the signature, so a tampered token still yields its claims
// while DecodeAccount rejects it.
TEST_F(DecodeTest, FlippedSignatureLeavesClaimsReadableButUnverified) {
  std::string token = flipSignatureByte(accountToken());
  EXPECT_FALSE(DecodeAccount(token).has_value());
  auto payload = Payload(token);
  ASSERT_TRUE(payload.has_value());
  auto a = ParseAccount(*payload);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->Claims.Subject, acct.PublicKey());
}

// A version 1 token has type at the top level and no nats.version. Its signature covers only the
// base64 payload, and a signature over header and payload together fails with the V1 message.
TEST_F(DecodeTest, VerifiesVersionOneTokensOverThePayloadAlone) {
  json v1 = {{"jti", "X"},        {"iss", op.PublicKey()}, {"sub", acct.PublicKey()},
             {"type", "account"}, {"tags", {"t1"}},        {"nats", {{"limits", {{"subs", 5}}}}}};
  std::string head = Base64Url(R"({"typ":"jwt","alg":"ed25519"})");
  std::string body = Base64Url(v1.dump());
  auto a = DecodeAccount(head + "." + body + "." + SignatureOf(op, body));
  ASSERT_TRUE(a.has_value()) << a.error().Message();
  EXPECT_EQ(a->Claims.Type, "account");
  EXPECT_EQ(a->Claims.Version, 1);
  EXPECT_EQ(a->Claims.Tags, std::vector<std::string>{"t1"});
  EXPECT_EQ(a->Limits.Subs, 5);

  auto bad = DecodeAccount(head + "." + body + "." + SignatureOf(op, head + "." + body));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().Message(), "claim failed V1 signature verification");
}

// Error offsets count bytes of the middle part, not of the whole token, and line breaks count
// toward the offset although they are skipped. In "Y\nW!" the '!' is at offset 3. "YWJjZ" fails at
// 4 because a lone last character holds 5 bits, less than a byte. "YQ==" fails at 2 because
// padding is refused, and '+' in "a+b/" fails at 1 because only the URL-safe alphabet is accepted.
// An empty middle part decodes to an empty payload.
TEST(PayloadTest, SplitsAtDotsAndDecodesTheMiddle) {
  struct Case {
    std::string name;
    std::string token;
    std::string payload;  // when error is empty
    std::string error;
  };
  const Case cases[] = {
      {"three parts", "x." + Base64Url("{\"a\":1}") + ".y", "{\"a\":1}", ""},
      {"empty middle", "..", "", ""},
      {"single dot", ".", "", "not a JWT (2 parts)"},
      {"no dot", "abc", "", "not a JWT (1 parts)"},
      {"empty", "", "", "not a JWT (1 parts)"},
      {"four parts", "a.b.c.d", "", "not a JWT (4 parts)"},
      {"padded", "x.YQ==.y", "", "illegal base64 data at input byte 2"},
      {"standard alphabet", "x.a+b/.y", "", "illegal base64 data at input byte 1"},
      {"lone last character", "x.YWJjZ.y", "", "illegal base64 data at input byte 4"},
      {"non-UTF-8", "x.\xc3\x28.y", "", "illegal base64 data at input byte 0"},
      {"line breaks skipped", "x.YW\r\nJj.y", "abc", ""},
      {"a byte counted with the line breaks before it", "x.Y\nW!.y", "",
       "illegal base64 data at input byte 3"},
      {"a lone last character after a line break", "x.YWJj\nZ.y", "",
       "illegal base64 data at input byte 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Payload(c.token);
    // An empty error marks a case that must decode to payload.
    if (c.error.empty()) {
      ASSERT_TRUE(p.has_value()) << p.error().Message();
      EXPECT_EQ(*p, c.payload);
    } else {
      ASSERT_FALSE(p.has_value());
      EXPECT_EQ(p.error().Message(), c.error);
    }
  }
}

TEST_F(DecodeTest, NeverFailsOtherThanAsAValueOnMangledTokens) {
  // Every cut and a few thousand random byte changes of a good token.
  std::string good = accountToken();
  // Each prefix goes to DecodeAccount and each suffix to DecodeUser, from empty up to the whole
  // token. Results are dropped because only a throw or a crash can fail this test.
  for (size_t n = 0; n <= good.size(); ++n) {
    (void)DecodeAccount(good.substr(0, n));
    (void)DecodeUser(good.substr(n));
  }
  std::mt19937 rng(42);
  for (int i = 0; i < 3000; ++i) {
    std::string t = good;
    // Seed 42 repeats the same tokens on every run. Each round changes 1 to 4 bytes, and t is
    // never empty, so the modulo is defined.
    for (int k = 0; k < 1 + i % 4; ++k) {
      t[rng() % t.size()] = static_cast<char>(rng() % 256);
    }
    (void)DecodeAccount(t);
    (void)DecodeOperator(t);
    (void)Payload(t);
  }
}

}  // namespace
}  // namespace corvane::jwt
