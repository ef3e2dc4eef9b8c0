/*
 * Tests the JSON parsers for account, user and operator claims. One payload exercises every
 * account key, and further cases cover the zero values for absent or null keys and the user and
 * operator fields. The error tests check exact messages, which name the dotted path and the target
 * type of a value of the wrong kind, and a "parse error" prefix for text that is not JSON.
 */
#include "jwt/claims_json.h"

#include <gtest/gtest.h>

#include "jwt/decode.h"

namespace corvane::jwt {
namespace {

using Strings = std::vector<std::string>;

// The payload mixes plain, scoped and template-less signing keys with a bare number, gives flat
// and tiered JetStream limits together, has a null export, and uses a text sampling value, so each
// case the parser handles specially is present.
constexpr const char* kAccountPayload = R"({
  "jti": "J1", "iat": 1700000000, "iss": "OISSUER", "name": "acc", "sub": "ASUBJECT",
  "exp": 1800000000, "nbf": 1600000000, "aud": "AUD",
  "nats": {
    "type": "account", "version": 2, "tags": ["a", "b"],
    "description": "the account", "info_url": "https://example.com/acc",
    "cluster_traffic": "owner",
    "signing_keys": [
      "APLAINKEY",
      {"kind": "user_scope", "key": "ASCOPEDKEY", "role": "admins", "description": "scoped",
       "template": {"pub": {"allow": ["a.>"], "deny": ["b"]}, "sub": {"allow": ["c"]},
                    "resp": {"max": 3, "ttl": 5000000000}, "subs": 10,
                    "bearer_token": true, "allowed_connection_types": ["STANDARD"]}},
      {"kind": "user_scope", "key": "ABAREKEY", "role": "bare"},
      7
    ],
    "limits": {
      "subs": -1, "data": 1024, "payload": 2048, "imports": 4, "exports": 5,
      "wildcards": true, "disallow_bearer": true, "conn": 6, "leaf": 7,
      "mem_storage": 99,
      "tiered_limits": {
        "R1": {"mem_storage": 1, "disk_storage": 2, "streams": 3, "consumer": 4,
               "max_ack_pending": 5, "mem_max_stream_bytes": 6, "disk_max_stream_bytes": 7,
               "max_bytes_required": true},
        "R3": {"disk_storage": -1}
      }
    },
    "revocations": {"UREVOKED": 1700000001, "*": 1700000002},
    "default_permissions": {"pub": {"deny": ["x"]}, "sub": {}},
    "mappings": {"orders.*": [{"subject": "orders.a", "weight": 60},
                              {"subject": "orders.b", "weight": 40, "cluster": "east"}]},
    "authorization": {"auth_users": ["UAUTH"], "allowed_accounts": ["*"], "xkey": "XKEY"},
    "trace": {"dest": "trace.here", "sampling": 50},
    "exports": [
      {"name": "svc", "subject": "svc.>", "type": "service", "token_req": true,
       "revocations": {"AOTHER": 1700000003}, "response_type": "Stream",
       "response_threshold": 2000000000,
       "service_latency": {"sampling": "headers", "results": "lat.results"},
       "account_token_position": 2, "advertise": true, "allow_trace": true,
       "description": "a service", "info_url": "https://example.com/svc"},
      {"name": "str", "subject": "str.>", "type": "stream",
       "service_latency": {"sampling": 25, "results": "r"}},
      null
    ],
    "imports": [
      {"name": "imp", "subject": "their.>", "account": "ATHEM", "token": "tok",
       "to": "old.>", "local_subject": "mine.>", "type": "stream", "share": true,
       "allow_trace": true}
    ]
  }
})";

TEST(ClaimsJsonTest, ParsesEveryAccountKey) {
  auto r = ParseAccount(kAccountPayload);
  ASSERT_TRUE(r.has_value()) << r.error().Message();
  const AccountClaims& a = *r;
  EXPECT_EQ(a.Claims.ID, "J1");
  EXPECT_EQ(a.Claims.IssuedAt, 1700000000);
  EXPECT_EQ(a.Claims.Issuer, "OISSUER");
  EXPECT_EQ(a.Claims.Subject, "ASUBJECT");
  EXPECT_EQ(a.Claims.Expires, 1800000000);
  EXPECT_EQ(a.Claims.NotBefore, 1600000000);
  EXPECT_EQ(a.Claims.Audience, "AUD");
  EXPECT_EQ(a.Claims.Tags, (Strings{"a", "b"}));
  EXPECT_EQ(a.Description, "the account");
  EXPECT_EQ(a.InfoURL, "https://example.com/acc");
  EXPECT_EQ(a.ClusterTraffic, "owner");

  // Four entries give three keys, since the bare number 7 yields none.
  ASSERT_EQ(a.SigningKeys.size(), 3u);
  // A plain key maps to an empty optional, which is what userScope treats as "no scope".
  EXPECT_FALSE(a.SigningKeys.at("APLAINKEY").has_value());
  const UserScope& s = *a.SigningKeys.at("ASCOPEDKEY");
  EXPECT_EQ(s.Kind, "user_scope");
  EXPECT_EQ(s.Role, "admins");
  EXPECT_EQ(s.Description, "scoped");
  EXPECT_EQ(s.Template.Perms.Pub.Allow, (Strings{"a.>"}));
  EXPECT_EQ(s.Template.Perms.Pub.Deny, (Strings{"b"}));
  EXPECT_EQ(s.Template.Perms.Sub.Allow, (Strings{"c"}));
  ASSERT_TRUE(s.Template.Perms.Resp.has_value());
  EXPECT_EQ(s.Template.Perms.Resp->MaxMsgs, 3);
  EXPECT_EQ(s.Template.Perms.Resp->TTLNanos, 5000000000);
  EXPECT_EQ(s.Template.Limits.Subs, 10);
  EXPECT_EQ(s.Template.Limits.Data, -1);  // absent from the template: no limit
  EXPECT_TRUE(s.Template.BearerToken);
  EXPECT_EQ(s.Template.AllowedConnectionTypes, (Strings{"STANDARD"}));
  const UserScope& bare = *a.SigningKeys.at("ABAREKEY");
  // A scope without a template gets -1 (no limit) for each limit, unlike the 0 that an absent
  // top-level limits object leaves in the test below.
  EXPECT_EQ(bare.Template.Limits.Subs, -1);
  EXPECT_EQ(bare.Template.Limits.Payload, -1);
  EXPECT_FALSE(bare.Template.Perms.Resp.has_value());

  EXPECT_EQ(a.Limits.Subs, -1);
  EXPECT_EQ(a.Limits.Data, 1024);
  EXPECT_EQ(a.Limits.Payload, 2048);
  EXPECT_EQ(a.Limits.Imports, 4);
  EXPECT_EQ(a.Limits.Exports, 5);
  EXPECT_TRUE(a.Limits.WildcardExports);
  EXPECT_TRUE(a.Limits.DisallowBearer);
  EXPECT_EQ(a.Limits.Conn, 6);
  EXPECT_EQ(a.Limits.LeafNodeConn, 7);
  // Tiers replace the flat JetStream limits.
  EXPECT_EQ(a.Limits.JetStream.MemoryStorage, 0);
  ASSERT_EQ(a.Limits.JetStreamTiered.size(), 2u);
  const JetStreamLimits& r1 = a.Limits.JetStreamTiered.at("R1");
  EXPECT_EQ(r1.MemoryStorage, 1);
  EXPECT_EQ(r1.DiskStorage, 2);
  EXPECT_EQ(r1.Streams, 3);
  EXPECT_EQ(r1.Consumer, 4);
  EXPECT_EQ(r1.MaxAckPending, 5);
  EXPECT_EQ(r1.MemoryMaxStreamBytes, 6);
  EXPECT_EQ(r1.DiskMaxStreamBytes, 7);
  EXPECT_TRUE(r1.MaxBytesRequired);
  // A -1 inside a tier is kept as is.
  EXPECT_EQ(a.Limits.JetStreamTiered.at("R3").DiskStorage, -1);

  // The "*" revocation is kept as an ordinary map key beside the user keys.
  EXPECT_EQ(a.Revocations,
            (std::map<std::string, int64_t>{{"UREVOKED", 1700000001}, {"*", 1700000002}}));
  EXPECT_EQ(a.DefaultPermissions.Pub.Deny, (Strings{"x"}));
  // An empty sub object and no resp key leave the response permission absent.
  EXPECT_FALSE(a.DefaultPermissions.Resp.has_value());

  ASSERT_EQ(a.Mappings.size(), 1u);
  // The targets of a mapping keep their order in the array.
  const auto& m = a.Mappings.at("orders.*");
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].Subject, "orders.a");
  EXPECT_EQ(m[0].Weight, 60);
  EXPECT_EQ(m[1].Cluster, "east");

  EXPECT_EQ(a.Authorization.AuthUsers, (Strings{"UAUTH"}));
  EXPECT_EQ(a.Authorization.AllowedAccounts, (Strings{"*"}));
  EXPECT_EQ(a.Authorization.XKey, "XKEY");
  ASSERT_TRUE(a.Trace.has_value());
  EXPECT_EQ(a.Trace->Destination, "trace.here");
  EXPECT_EQ(a.Trace->Sampling, 50);

  ASSERT_EQ(a.Exports.size(), 2u);  // a null entry is skipped
  const Export& e = a.Exports[0];
  EXPECT_EQ(e.Name, "svc");
  EXPECT_EQ(e.Subject, "svc.>");
  EXPECT_EQ(e.Type, "service");
  EXPECT_TRUE(e.TokenReq);
  EXPECT_EQ(e.Revocations.at("AOTHER"), 1700000003);
  EXPECT_EQ(e.ResponseType, "Stream");
  EXPECT_EQ(e.ResponseThreshold, 2000000000);
  ASSERT_TRUE(e.Latency.has_value());
  // The text sampling "headers" is stored as -1, while a numeric sampling such as 25 is kept as
  // given.
  EXPECT_EQ(e.Latency->Sampling, -1);
  EXPECT_EQ(e.Latency->Results, "lat.results");
  // The token position is unsigned, which is why -1 is rejected among the error cases.
  EXPECT_EQ(e.AccountTokenPosition, 2u);
  EXPECT_TRUE(e.Advertise);
  EXPECT_TRUE(e.AllowTrace);
  EXPECT_EQ(e.Description, "a service");
  EXPECT_EQ(e.InfoURL, "https://example.com/svc");
  EXPECT_EQ(a.Exports[1].Type, "stream");
  EXPECT_EQ(a.Exports[1].Latency->Sampling, 25);
  // Flags that are absent default to false.
  EXPECT_FALSE(a.Exports[1].TokenReq);

  ASSERT_EQ(a.Imports.size(), 1u);
  const Import& i = a.Imports[0];
  EXPECT_EQ(i.Name, "imp");
  EXPECT_EQ(i.Subject, "their.>");
  EXPECT_EQ(i.Account, "ATHEM");
  EXPECT_EQ(i.Token, "tok");
  EXPECT_EQ(i.To, "old.>");
  EXPECT_EQ(i.LocalSubject, "mine.>");
  EXPECT_EQ(i.Type, "stream");
  EXPECT_TRUE(i.Share);
  EXPECT_TRUE(i.AllowTrace);
}

// Without tiered_limits, the flat JetStream values stay and the tier map is empty.
TEST(ClaimsJsonTest, FlatJetStreamLimitsStayWithoutTiers) {
  auto a = ParseAccount(R"({"nats":{"limits":{"mem_storage":5,"disk_storage":-1,"streams":2}}})");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->Limits.JetStream.MemoryStorage, 5);
  EXPECT_EQ(a->Limits.JetStream.DiskStorage, -1);
  EXPECT_EQ(a->Limits.JetStream.Streams, 2);
  EXPECT_TRUE(a->Limits.JetStreamTiered.empty());
}

TEST(ClaimsJsonTest, MissingKeysAndNullsLeaveZeroValues) {
  // Each payload is missing the keys, is null at the top, or is null inside. All of them must
  // parse, as both account and user claims, to zero values.
  for (const char* payload :
       {"{}", R"({"nats":null})", R"({"iat":null,"nats":{"limits":null,"exports":null}})"}) {
    SCOPED_TRACE(payload);
    auto a = ParseAccount(payload);
    ASSERT_TRUE(a.has_value()) << a.error().Message();
    EXPECT_EQ(a->Claims.IssuedAt, 0);
    EXPECT_EQ(a->Limits.Subs, 0);
    EXPECT_TRUE(a->Exports.empty());
    EXPECT_FALSE(a->Trace.has_value());
    auto u = ParseUser(payload);
    ASSERT_TRUE(u.has_value());
    EXPECT_EQ(u->User.Limits.Subs, 0);
    EXPECT_FALSE(u->User.Perms.Resp.has_value());
  }
}

TEST(ClaimsJsonTest, ParsesUserClaims) {
  // Every user-level permission and limit key appears once, including times and their location.
  auto u = ParseUser(R"({"sub":"UME","nats":{
    "type":"user","version":2,"issuer_account":"AACCT",
    "pub":{"allow":["p"]},"sub":{"deny":["s"]},"resp":{"max":1,"ttl":1000},
    "src":["10.0.0.0/8","192.168.0.1/32"],
    "times":[{"start":"08:00:00","end":"17:00:00"}],"times_location":"Europe/Berlin",
    "subs":1,"data":2,"payload":3,"bearer_token":true,
    "allowed_connection_types":["STANDARD","WEBSOCKET"]}})");
  ASSERT_TRUE(u.has_value()) << u.error().Message();
  EXPECT_EQ(u->IssuerAccount, "AACCT");
  EXPECT_EQ(u->User.Perms.Pub.Allow, (Strings{"p"}));
  EXPECT_EQ(u->User.Perms.Sub.Deny, (Strings{"s"}));
  EXPECT_EQ(u->User.Perms.Resp->TTLNanos, 1000);
  EXPECT_EQ(u->User.Limits.Src, (Strings{"10.0.0.0/8", "192.168.0.1/32"}));
  ASSERT_EQ(u->User.Limits.Times.size(), 1u);
  EXPECT_EQ(u->User.Limits.Times[0].Start, "08:00:00");
  EXPECT_EQ(u->User.Limits.Times[0].End, "17:00:00");
  EXPECT_EQ(u->User.Limits.Locale, "Europe/Berlin");
  EXPECT_EQ(u->User.Limits.Subs, 1);
  EXPECT_EQ(u->User.Limits.Data, 2);
  EXPECT_EQ(u->User.Limits.Payload, 3);
  EXPECT_TRUE(u->User.BearerToken);
  EXPECT_EQ(u->User.AllowedConnectionTypes, (Strings{"STANDARD", "WEBSOCKET"}));
}

TEST(ClaimsJsonTest, ReadsSourceNetworksGivenAsOneText) {
  auto u = ParseUser(R"({"nats":{"src":" 10.0.0.0/8, FE80::1/64,,10.0.0.0/8 "}})");
  ASSERT_TRUE(u.has_value()) << u.error().Message();
  EXPECT_EQ(u->User.Limits.Src, (Strings{"10.0.0.0/8", "fe80::1/64"}));
}

TEST(ClaimsJsonTest, ParsesOperatorClaims) {
  auto o = ParseOperator(R"({"name":"op","nats":{"type":"operator","version":2,
    "signing_keys":["OSK1","OSK2"],"account_server_url":"nats://h:4222",
    "operator_service_urls":["nats://a","tls://b"],"system_account":"ASYS",
    "assert_server_version":"2.10.0","strict_signing_key_usage":true}})");
  ASSERT_TRUE(o.has_value()) << o.error().Message();
  // Operator signing keys are a plain list in the given order, with none of the scopes that
  // account keys have.
  EXPECT_EQ(o->SigningKeys, (Strings{"OSK1", "OSK2"}));
  EXPECT_EQ(o->AccountServerURL, "nats://h:4222");
  EXPECT_EQ(o->OperatorServiceURLs, (Strings{"nats://a", "tls://b"}));
  EXPECT_EQ(o->SystemAccount, "ASYS");
  EXPECT_EQ(o->AssertServerVersion, "2.10.0");
  EXPECT_TRUE(o->StrictSigningKeyUsage);
}

TEST(ClaimsJsonTest, RejectsValuesOfTheWrongType) {
  struct Case {
    std::string name;
    std::string payload;
    std::string error;
  };
  // Messages read "json: cannot unmarshal <kind> into <path> of type <type>". The number is quoted
  // only when it is a number that does not fit (a fraction, past int64, past uint8, negative for
  // uint). Map keys appear in the path, as in tiered_limits.R1, but array positions do not, as in
  // nats.imports.type. An unknown export type or scope kind gets its own message.
  const Case cases[] = {
      {"not an object", "[]", "json: cannot unmarshal array into claims of type object"},
      {"nats a text", R"({"nats":"x"})", "json: cannot unmarshal string into nats of type object"},
      {"issued at a text", R"({"iat":"now"})",
       "json: cannot unmarshal string into iat of type int64"},
      {"subject a number", R"({"sub":5})", "json: cannot unmarshal number into sub of type string"},
      {"limit a fraction", R"({"nats":{"limits":{"subs":1.5}}})",
       "json: cannot unmarshal number 1.5 into nats.limits.subs of type int64"},
      {"limit too large", R"({"nats":{"limits":{"data":18446744073709551615}}})",
       "json: cannot unmarshal number 18446744073709551615 into nats.limits.data of type int64"},
      {"tags an object", R"({"nats":{"tags":{}}})",
       "json: cannot unmarshal object into nats.tags of type []string"},
      {"tag a number", R"({"nats":{"tags":[1]}})",
       "json: cannot unmarshal number into nats.tags of type string"},
      {"flag a text", R"({"nats":{"limits":{"wildcards":"yes"}}})",
       "json: cannot unmarshal string into nats.limits.wildcards of type bool"},
      {"tier not an object", R"({"nats":{"limits":{"tiered_limits":{"R1":3}}}})",
       "json: cannot unmarshal number into nats.limits.tiered_limits.R1 of type object"},
      {"export type unknown", R"({"nats":{"exports":[{"type":"bogus"}]}})",
       "unknown export type \"bogus\""},
      {"import type a number", R"({"nats":{"imports":[{"type":1}]}})",
       "json: cannot unmarshal number into nats.imports.type of type string"},
      {"sampling a word", R"({"nats":{"exports":[{"service_latency":{"sampling":"often"}}]}})",
       "json: cannot unmarshal string into nats.exports.service_latency.sampling of type int"},
      {"scope of another kind", R"({"nats":{"signing_keys":[{"kind":"other","key":"A"}]}})",
       "unknown signing key scope \"other\""},
      {"signing keys an object", R"({"nats":{"signing_keys":{}}})",
       "json: cannot unmarshal object into nats.signing_keys of type array"},
      {"weight past 255", R"({"nats":{"mappings":{"a":[{"subject":"b","weight":300}]}}})",
       "json: cannot unmarshal number 300 into nats.mappings.a.weight of type uint8"},
      {"negative token position", R"({"nats":{"exports":[{"account_token_position":-1}]}})",
       "json: cannot unmarshal number -1 into nats.exports.account_token_position of type uint"},
      {"revocation a text", R"({"nats":{"revocations":{"U1":"x"}}})",
       "json: cannot unmarshal string into nats.revocations.U1 of type int64"},
      {"version a text", R"({"nats":{"version":"2"}})",
       "json: cannot unmarshal string into nats.version of type int"},
  };
  // Every case must fail as account claims and give exactly the expected message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = ParseAccount(c.payload);
    ASSERT_FALSE(a.has_value());
    EXPECT_EQ(a.error().Message(), c.error);
  }
}

TEST(ClaimsJsonTest, RejectsUserValuesOfTheWrongType) {
  struct Case {
    std::string name;
    std::string payload;
    std::string error;
  };
  // These keys belong only to user claims, so they are checked with ParseUser.
  const Case cases[] = {
      {"src a number", R"({"nats":{"src":5}})",
       "json: cannot unmarshal number into nats.src of type []string"},
      {"times an object", R"({"nats":{"times":{}}})",
       "json: cannot unmarshal object into nats.times of type array"},
      {"response max a text", R"({"nats":{"resp":{"max":"1"}}})",
       "json: cannot unmarshal string into nats.resp.max of type int"},
      {"permission list a text", R"({"nats":{"pub":{"allow":"a"}}})",
       "json: cannot unmarshal string into nats.pub.allow of type []string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto u = ParseUser(c.payload);
    ASSERT_FALSE(u.has_value());
    EXPECT_EQ(u.error().Message(), c.error);
  }
}

TEST(ClaimsJsonTest, ReportsTextThatIsNotJson) {
  // The inputs are empty text, an unclosed object, trailing text after a value, and a string
  // holding a byte that is not UTF-8. Each must be rejected with the "parse error" prefix rather
  // than a type message.
  for (const char* text : {"", "{", "{\"a\":1} trailing", "{\"a\":\"\xff\"}"}) {
    SCOPED_TRACE(text);
    auto a = ParseAccount(text);
    ASSERT_FALSE(a.has_value());
    EXPECT_TRUE(a.error().Message().starts_with("parse error")) << a.error().Message();
  }
}

}  // namespace
}  // namespace corvane::jwt
