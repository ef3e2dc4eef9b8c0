// Tokens written by the real nsc decode and verify; the hand-signed fixtures of
// decode_test.cpp cover the broken cases.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "jwt/decode.h"
#include "jwt/nkeys.h"
#include "support/temp_store.h"

namespace corvane::jwt {
namespace {

// Reads the whole file and strips trailing whitespace such as the final newline. A file that can't
// be opened yields an empty string.
std::string readTrimmed(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string s = ss.str();
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  return s;
}

class NscTokensTest : public ::testing::Test {
 protected:
  // Order matters: the account needs the operator, and the user needs account acc.
  void SetUp() override {
    store.Nsc({"add", "operator", "-n", "op"});
    store.Nsc({"add", "account", "-n", "acc"});
    store.Nsc({"add", "user", "-a", "acc", "-n", "u1"});
  }
  // Paths are relative to the operator's directory op inside the store.
  std::string token(const std::string& rel) const { return readTrimmed(store.Dir() / "op" / rel); }

  testing::TempStore store;
};

TEST_F(NscTokensTest, DecodesAndVerifiesTheStoreTokens) {
  auto op = DecodeOperator(token("op.jwt"));
  ASSERT_TRUE(op.has_value()) << op.error().Message();
  EXPECT_EQ(op->Claims.Name, "op");
  EXPECT_TRUE(IsPublicKey(op->Claims.Subject, KeyRole::Operator));

  auto acc = DecodeAccount(token("accounts/acc/acc.jwt"));
  ASSERT_TRUE(acc.has_value()) << acc.error().Message();
  EXPECT_EQ(acc->Claims.Name, "acc");
  // Each token's issuer is the subject of the token above it.
  EXPECT_EQ(acc->Claims.Issuer, op->Claims.Subject);
  EXPECT_EQ(acc->Limits.Conn, -1);

  auto u = DecodeUser(token("accounts/acc/users/u1.jwt"));
  ASSERT_TRUE(u.has_value()) << u.error().Message();
  EXPECT_EQ(u->Claims.Issuer, acc->Claims.Subject);
  EXPECT_TRUE(IsPublicKey(u->Claims.Subject, KeyRole::User));
  EXPECT_EQ(u->User.Limits.Subs, -1);
}

TEST_F(NscTokensTest, VerifiesUsersSignedWithAScopedSigningKey) {
  // Adding a signing key rewrites the account token, so it is decoded again to learn the key, and
  // once more after the scope is set.
  store.Nsc({"edit", "account", "-n", "acc", "--sk", "generate"});
  auto acc = DecodeAccount(token("accounts/acc/acc.jwt"));
  ASSERT_TRUE(acc.has_value()) << acc.error().Message();
  ASSERT_EQ(acc->SigningKeys.size(), 1u);
  std::string sk = acc->SigningKeys.begin()->first;
  store.Nsc(
      {"edit", "signing-key", "-a", "acc", "--sk", sk, "--role", "admins", "--allow-pub", "a.>"});
  store.Nsc({"add", "user", "-a", "acc", "-n", "u2", "-K", sk});

  acc = DecodeAccount(token("accounts/acc/acc.jwt"));
  ASSERT_TRUE(acc.has_value()) << acc.error().Message();
  // at() throws if sk is missing. The scope is expected once the signing-key edit has given it a
  // role and permissions.
  const auto& scope = acc->SigningKeys.at(sk);
  ASSERT_TRUE(scope.has_value());
  EXPECT_EQ(scope->Role, "admins");
  EXPECT_EQ(scope->Template.Perms.Pub.Allow, std::vector<std::string>{"a.>"});

  auto u = DecodeUser(token("accounts/acc/users/u2.jwt"));
  ASSERT_TRUE(u.has_value()) << u.error().Message();
  // A user signed by a scoped key names that key as issuer and the account in IssuerAccount.
  EXPECT_EQ(u->Claims.Issuer, sk);
  EXPECT_EQ(u->IssuerAccount, acc->Claims.Subject);
}

TEST_F(NscTokensTest, RejectsAStoreTokenWithAFlippedSignatureByte) {
  std::string t = token("accounts/acc/acc.jwt");
  size_t sigStart = t.rfind('.') + 1;
  // Offset 10 lies inside the signature, so only the signature check fails.
  t[sigStart + 10] = t[sigStart + 10] == 'A' ? 'B' : 'A';
  auto acc = DecodeAccount(t);
  ASSERT_FALSE(acc.has_value());
  EXPECT_EQ(acc.error().Message(), "claim failed V2 signature verification");
  // A valid operator token given to the user decoder fails on its claim type.
  EXPECT_EQ(DecodeUser(token("op.jwt")).error().Message(), "not user claim");
}

}  // namespace
}  // namespace corvane::jwt
