// The signing-key and authorization-callout plans run through the real nsc.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "jwt/decode.h"
#include "jwt/json_text.h"
#include "nsc/claims.h"
#include "nsc/edits/callout.h"
#include "nsc/edits/signing_keys.h"
#include "plan_store_fixture.h"

namespace corvane::nsc {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Adds one helper to the plan-store fixture: Keys reloads the store after each nsc run and returns
// the account's signing keys, each with its scope or nullopt when the key is unscoped.
class SigningKeyPlanStoreTest : public PlanStoreTest {
 protected:
  // The account's signing keys and scopes as stored.
  std::map<std::string, std::optional<jwt::UserScope>> Keys(const std::string& account) {
    // When the reload fails the helper returns an empty map, so the size checks that follow fail
    // the test rather than dereferencing a null store.
    auto s = Reload();
    return s ? Claims(*s, account).SigningKeys
             : std::map<std::string, std::optional<jwt::UserScope>>{};
  }
};

TEST_F(SigningKeyPlanStoreTest, PromotesEditsAndGeneratesScopedKeys) {
  // nsc creates exactly one unscoped signing key here; its public key is then the one every later
  // edit in this test targets.
  store.Nsc({"edit", "account", "-n", "alpha", "--sk", "generate"});
  auto keys = Keys("alpha");
  ASSERT_EQ(keys.size(), 1u);
  const std::string key = keys.begin()->first;

  // With a nullopt scope the spec describes a bare key; keeping it as the "before" side and the
  // scoped copy as the "after" side makes EditSigningKey promote the key to a scoped one.
  SigningKeySpec plain = SigningKeySpecFrom("alpha", key, std::nullopt);
  SigningKeySpec scoped = plain;
  scoped.Role = "ops";
  scoped.Description = "operations";
  scoped.PubAllow = {"ops.>", "shared.>"};
  scoped.SubDeny = {"secret.>"};
  scoped.RespMax = 2;
  scoped.RespTTL = "5s";
  scoped.Payload = 1024;
  scoped.Src = {"10.0.0.0/8"};
  scoped.ConnTypes = {"STANDARD", "WEBSOCKET"};
  Run(EditSigningKey(plain, scoped));
  std::optional<jwt::UserScope> scope = Scoped(Keys("alpha"), key);
  ASSERT_TRUE(scope.has_value());
  // Reading the stored scope back into a spec is the round trip: each field set above must come
  // out as it went in.
  SigningKeySpec loaded = SigningKeySpecFrom("alpha", key, scope);
  EXPECT_EQ(loaded.Role, "ops");
  EXPECT_EQ(loaded.Description, "operations");
  // The casts compare only the Perms base part of the two specs; Role, Description, Payload, Src
  // and ConnTypes are checked one by one.
  EXPECT_EQ(static_cast<const Perms&>(loaded), static_cast<const Perms&>(scoped));
  EXPECT_EQ(loaded.Payload, 1024);
  EXPECT_EQ(loaded.Src, scoped.Src);
  EXPECT_EQ(loaded.ConnTypes, scoped.ConnTypes);

  // Clearing RespMax to 0, RespTTL, Description and Src must remove them from the scope, while
  // SubDeny, which is left alone, has to survive the edit.
  SigningKeySpec narrowed = loaded;
  narrowed.PubAllow = {"shared.>"};
  narrowed.RespMax = 0;
  narrowed.RespTTL = "";
  narrowed.Description = "";
  narrowed.Src = {};
  Run(EditSigningKey(loaded, narrowed));
  SigningKeySpec after = SigningKeySpecFrom("alpha", key, Scoped(Keys("alpha"), key));
  EXPECT_THAT(after.PubAllow, ElementsAre("shared.>"));
  EXPECT_EQ(after.RespMax, 0);
  EXPECT_EQ(after.Description, "");
  EXPECT_THAT(after.Src, IsEmpty());
  EXPECT_THAT(after.SubDeny, ElementsAre("secret.>"));

  // A "before" spec with an empty key and an "after" spec with the key "generate" make the plan
  // add a second, new scoped key rather than edit the first.
  SigningKeySpec fresh = SigningKeySpecFrom("alpha", "generate", std::nullopt);
  fresh.Role = "readers";
  fresh.SubAllow = {"read.>"};
  Run(EditSigningKey(SigningKeySpecFrom("alpha", "", std::nullopt), fresh));
  auto all = Keys("alpha");
  ASSERT_EQ(all.size(), 2u);
  bool found = false;
  // The original key is scoped too by now, so the new one is the only scoped key that differs from
  // key.
  for (const auto& [k, s] : all) {
    if (k != key && s.has_value()) {
      found = true;
      EXPECT_EQ(s->Role, "readers");
      EXPECT_THAT(s->Template.Perms.Sub.Allow, ElementsAre("read.>"));
    }
  }
  EXPECT_TRUE(found);
}

// nsc upper-cases the connection types of a scope when it adds and when it
// removes them: a type retyped in other capitals must stay.
TEST_F(SigningKeyPlanStoreTest, ConnectionTypeRetypedInOtherCaseStays) {
  store.Nsc({"edit", "account", "-n", "alpha", "--sk", "generate"});
  const std::string key = Keys("alpha").begin()->first;
  SigningKeySpec plain = SigningKeySpecFrom("alpha", key, std::nullopt);
  SigningKeySpec scoped = plain;
  scoped.Role = "ops";
  scoped.ConnTypes = {"STANDARD"};
  Run(EditSigningKey(plain, scoped));
  SigningKeySpec loaded = SigningKeySpecFrom("alpha", key, Scoped(Keys("alpha"), key));
  ASSERT_THAT(loaded.ConnTypes, ElementsAre("STANDARD"));

  SigningKeySpec retyped = loaded;
  retyped.ConnTypes = {"standard"};
  // A change of case alone yields an empty plan, so nsc is never asked to drop and re-add the same
  // type.
  EXPECT_TRUE(EditSigningKey(loaded, retyped).Empty());
  retyped.ConnTypes = {"standard", "mqtt"};
  // Adding mqtt while STANDARD is retyped in lower case must keep STANDARD; nsc stores both in
  // upper case.
  Run(EditSigningKey(loaded, retyped));
  SigningKeySpec after = SigningKeySpecFrom("alpha", key, Scoped(Keys("alpha"), key));
  EXPECT_THAT(after.ConnTypes, UnorderedElementsAre("MQTT", "STANDARD"));
}

// Why the scope editor refuses a limit of 0: nsc takes it and leaves it out
// of the template, which then reads as no limit.
TEST_F(SigningKeyPlanStoreTest, NscLeavesATemplateLimitOf0OutAndItReadsAsNoLimit) {
  store.Nsc({"edit", "signing-key", "-a", "alpha", "--sk", "generate", "--role", "ops", "--subs",
             "5", "--payload", "100", "--data", "1000"});
  const std::string key = Keys("alpha").begin()->first;
  ASSERT_EQ(SigningKeySpecFrom("alpha", key, Scoped(Keys("alpha"), key)).Subs, 5);
  // The signing key already exists, so these flags only rewrite its template limits to 0.
  ASSERT_TRUE(store
                  .Nsc({"edit", "signing-key", "-a", "alpha", "--sk", key, "--subs", "0",
                        "--payload", "0", "--data", "0"})
                  .OK());
  auto s = Reload();
  ASSERT_TRUE(s);
  auto payload = jwt::Payload(s->FindAccount("alpha")->Token);
  ASSERT_TRUE(payload.has_value());
  auto raw = jwt::ParseJson(*payload);
  ASSERT_TRUE(raw.has_value());
  // The raw JWT JSON is read directly, because the decoded spec cannot tell an absent limit from
  // one that is present.
  const nlohmann::json& tmpl = raw->at("nats").at("signing_keys").at(0).at("template");
  for (const char* limit : {"subs", "payload", "data"}) {
    EXPECT_FALSE(tmpl.contains(limit)) << limit << " " << tmpl.dump();
  }
  const SigningKeySpec read = SigningKeySpecFrom("alpha", key, Scoped(Keys("alpha"), key));
  // SigningKeySpecFrom reads each absent limit as -1, meaning no limit.
  EXPECT_EQ(read.Subs, -1);
  EXPECT_EQ(read.Payload, -1);
  EXPECT_EQ(read.Data, -1);
}

using CalloutPlanStoreTest = PlanStoreTest;

TEST_F(CalloutPlanStoreTest, EnablesChangesAndDisablesTheCallout) {
  // The lambda reloads the store after each run; when the reload fails it returns a default spec,
  // which then fails the comparisons below.
  auto loaded = [&] {
    auto s = Reload();
    return s ? AuthCalloutSpecFrom("alpha", &Claims(*s, "alpha")) : AuthCalloutSpec{};
  };
  AuthCalloutSpec off = loaded();
  EXPECT_FALSE(off.Enabled);

  AuthCalloutSpec on = off;
  on.Enabled = true;
  on.AuthUsers = {sample.Alice.Key};
  on.AllowedAccounts = {sample.Beta.Key};
  on.Curve = "generate";
  ASSERT_FALSE(ValidateAuthCallout(on).has_value());
  Run(EditAuthCallout(off, on));
  AuthCalloutSpec got = loaded();
  EXPECT_TRUE(got.Enabled);
  EXPECT_THAT(got.AuthUsers, ElementsAre(sample.Alice.Key));
  EXPECT_THAT(got.AllowedAccounts, ElementsAre(sample.Beta.Key));
  EXPECT_EQ(got.Curve.substr(0, 1), "X");

  AuthCalloutSpec changed = got;
  changed.AuthUsers = {sample.Expiring.Key};
  changed.AllowedAccounts = {"*"};
  changed.Curve = "";
  Run(EditAuthCallout(got, changed));
  EXPECT_EQ(loaded(), changed);

  AuthCalloutSpec disabled = changed;
  disabled.Enabled = false;
  Run(EditAuthCallout(changed, disabled));
  // Disabling must leave the account exactly as it was before the callout was first enabled.
  EXPECT_EQ(loaded(), off);
}

}  // namespace
}  // namespace corvane::nsc
