// A JWT counts as verified only when its signature checks out and its parent
// trusts the key that made it, as nsc validate judges it: the tree, details
// and dumps all read that one verified mark and error.
#include "nsc/trust.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "nsc/dump.h"
#include "nsc/store.h"
#include "support/temp_store.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;

// Keys only need to tell apart here; the rules compare texts.
const std::string kOp = "OOPERATOR", kOpSigner = "OSIGNER", kOther = "OOTHER";
// kAcctSigner is the account's one signing key, and kElse is a key that neither the account nor
// the operator holds.
const std::string kAcct = "AACCOUNT", kAcctSigner = "ASIGNER", kElse = "AELSEWHERE";

// An operator issued by its own key, with kOpSigner as its one signing key. strict sets
// StrictSigningKeyUsage, which the account and user cases below show refusing JWTs issued by
// identity keys.
jwt::OperatorClaims op(bool strict) {
  jwt::OperatorClaims c;
  c.Claims.Subject = c.Claims.Issuer = kOp;
  c.SigningKeys = {kOpSigner};
  c.StrictSigningKeyUsage = strict;
  return c;
}

// An account with subject kAcct and kAcctSigner as its only signing key, mapped to nullopt, issued
// by whichever key the case gives.
jwt::AccountClaims account(const std::string& issuer) {
  jwt::AccountClaims c;
  c.Claims.Subject = kAcct;
  c.Claims.Issuer = issuer;
  c.SigningKeys[kAcctSigner] = std::nullopt;
  return c;
}

// An empty issuerAccount means the user names no issuer account.
jwt::UserClaims user(const std::string& issuer, const std::string& issuerAccount) {
  jwt::UserClaims c;
  c.Claims.Subject = "UUSER";
  c.Claims.Issuer = issuer;
  c.IssuerAccount = issuerAccount;
  return c;
}

// Turns no error into "", so each expectation compares plain strings and "" means trusted.
std::string text(const std::optional<Error>& err) {
  return err ? err->Message() : "";
}

// An operator passes when issued by its own subject or by a key in its SigningKeys. Strictness
// does not touch the operator itself: self is built strict and still passes.
TEST(TrustTest, OperatorIsIssuedByItselfOrItsSigningKey) {
  jwt::OperatorClaims self = op(true), bySigner = op(true), byOther = op(false);
  bySigner.Claims.Issuer = kOpSigner;
  byOther.Claims.Issuer = kOther;
  EXPECT_EQ(text(UntrustedOperator(self)), "");
  EXPECT_EQ(text(UntrustedOperator(bySigner)), "");
  EXPECT_EQ(text(UntrustedOperator(byOther)),
            "issued by OOTHER, which is neither the operator nor one of its signing keys");
}

// Strictness refuses only the operator's own key; a signing key passes either way. The account's
// own signing key does not count as an issuer. With the operator unknown the account is refused,
// even for the operator's key.
TEST(TrustTest, AccountIsIssuedByItsOperatorOrTheOperatorsSigningKeys) {
  const jwt::OperatorClaims lax = op(false), strict = op(true);
  const struct {
    const char* name;
    std::string issuer;
    const jwt::OperatorClaims* op;
    std::string want;
  } cases[] = {
      {"operator's own key", kOp, &lax, ""},
      {"operator signing key", kOpSigner, &lax, ""},
      {"operator signing key, strict", kOpSigner, &strict, ""},
      {"operator's own key, strict", kOp, &strict,
       "issued by the operator's own key, but the operator requires signing keys"},
      {"its own signing key", kAcctSigner, &lax,
       "issued by ASIGNER, which is neither its operator nor one of the operator's signing keys"},
      {"another operator", kOther, &lax,
       "issued by OOTHER, which is neither its operator nor one of the operator's signing keys"},
      {"operator unknown", kOp, nullptr,
       "its operator's JWT could not be read, so its issuer cannot be checked"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text(UntrustedAccount(account(c.issuer), c.op)), c.want);
  }
}

// The account's own key passes even with the operator unknown, so strictness is judged only when
// the operator is known. A signing key passes only when IssuerAccount names the account's subject,
// and the operator's key never issues a user.
TEST(TrustTest, UserIsIssuedByItsAccountOrItsSigningKeysNamingTheAccount) {
  const jwt::OperatorClaims lax = op(false), strict = op(true);
  const jwt::AccountClaims acct = account(kOp);
  const struct {
    const char* name;
    jwt::UserClaims user;
    const jwt::AccountClaims* acct;
    const jwt::OperatorClaims* op;
    std::string want;
  } cases[] = {
      {"account's own key", user(kAcct, ""), &acct, &lax, ""},
      {"account's own key, operator unknown", user(kAcct, ""), &acct, nullptr, ""},
      {"account signing key", user(kAcctSigner, kAcct), &acct, &strict, ""},
      {"account's own key, strict", user(kAcct, ""), &acct, &strict,
       "issued by its account's own key, but the operator requires signing keys"},
      {"signing key without issuer account", user(kAcctSigner, ""), &acct, &lax,
       "issued by one of its account's signing keys without naming the account as its issuer "
       "account"},
      {"signing key naming another account", user(kAcctSigner, kElse), &acct, &lax,
       "issued by one of its account's signing keys without naming the account as its issuer "
       "account"},
      {"another account", user(kElse, ""), &acct, &lax,
       "issued by AELSEWHERE, which is neither its account nor one of the account's signing "
       "keys"},
      {"the operator", user(kOp, ""), &acct, &lax,
       "issued by OOPERATOR, which is neither its account nor one of the account's signing "
       "keys"},
      {"account unknown", user(kAcct, ""), nullptr, &lax,
       "its account's JWT could not be read, so its issuer cannot be checked"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text(UntrustedUser(c.user, c.acct, c.op)), c.want);
  }
}

// Stores made by the real nsc, with JWTs whose signatures are good but whose
// issuers nsc validate rejects.
class LoadedTrustTest : public ::testing::Test {
 protected:
  // Real nsc builds the store, so every JWT carries a genuine signature: operator acme with a
  // signing key, and accounts alpha and beta with one user each.
  void SetUp() override {
    temp_.Nsc({"add", "operator", "acme", "--generate-signing-key"});
    temp_.Nsc({"add", "account", "alpha"});
    temp_.Nsc({"add", "user", "-a", "alpha", "alice"});
    temp_.Nsc({"add", "account", "beta"});
    temp_.Nsc({"add", "user", "-a", "beta", "bob"});
  }

  // The directory of acme's accounts, where the tests below copy JWT files by hand.
  fs::path accounts() const { return temp_.Dir() / "acme" / "accounts"; }

  // The EXPECT records a load error without stopping the test, so its message shows up alongside
  // later failures.
  Loaded load() const {
    Loaded loaded = Load(temp_.Runner());
    EXPECT_FALSE(loaded.err) << (loaded.err ? loaded.err->Message() : "");
    return loaded;
  }

  // What nsc validate says of the whole store: its output when it found errors.
  std::string validate() const {
    // "-A" validates every account; an exit other than success means errors were found.
    Result r = temp_.Runner().Run({"validate", "-A"});
    return r.OK() ? "" : r.Output();
  }

  testing::TempStore temp_;
};

template <typename Entity>
std::string why(const Entity& e) {
  // Works for accounts and users alike, since both are read through the same Verified and Err
  // members.
  return e.Verified ? "verified" : text(e.Err);
}

TEST_F(LoadedTrustTest, AccountResignedByItsOwnSigningKeyIsNotVerifiedAnywhere) {
  // A session with -K naming a role: nsc signs the account with it.
  temp_.Nsc({"edit", "signing-key", "-a", "alpha", "--sk", "generate", "--role", "ops"});
  // A copy of the store's dirs whose Key names the role ops, so the edit below runs as -K ops and
  // signs alpha with alpha's own signing key.
  Dirs role = temp_.Dirs();
  role.Key = "ops";
  ASSERT_TRUE(Exec(role).Run({"edit", "account", "-n", "alpha", "--description", "x"}).OK());
  EXPECT_NE(validate().find("Account is not issued by operator or operator signing keys"),
            std::string::npos);

  Loaded loaded = load();
  const Account* alpha = loaded.store->FindAccount("alpha");
  ASSERT_TRUE(alpha && alpha->Claims);
  const std::string issuer = alpha->Claims->Claims.Issuer;
  // Confirms the premise: the issuer really is one of alpha's own signing keys.
  ASSERT_TRUE(alpha->Claims->SigningKeys.contains(issuer));
  const std::string want = "issued by " + ShortKey(issuer) +
                           ", which is neither its operator nor one of the operator's signing keys";
  EXPECT_EQ(why(*alpha), want);
  // Its users and the other account are as trusted as before.
  EXPECT_EQ(why(alpha->Users.at(0)), "verified");
  EXPECT_EQ(why(*loaded.store->FindAccount("beta")), "verified");

  // The dump carries the same Verified mark and error text as the loaded store.
  const Dump d = BuildDump(*loaded.store, Now(), std::chrono::hours(720));
  ASSERT_EQ(d.Accounts.at(0).Name, "alpha");
  EXPECT_FALSE(d.Accounts[0].Verified);
  EXPECT_EQ(d.Accounts[0].Error, want);
  EXPECT_NE(d.JSON().find("\"error\": \"" + want + "\""), std::string::npos);
  std::istringstream tree(d.Tree(Now()));
  std::string line;
  // Reads the tree until the line naming alpha; if none does, line keeps the last line read and
  // the check below fails.
  while (std::getline(tree, line) && line.find(" alpha ") == std::string::npos) {
  }
  EXPECT_NE(line.find("UNVERIFIED"), std::string::npos) << line;
}

TEST_F(LoadedTrustTest, JWTsCopiedFromElsewhereAreNotTrusted) {
  // A user file moved into another account, and an account of another
  // operator dropped into this one: both signatures are good.
  fs::copy_file(accounts() / "alpha" / "users" / "alice.jwt",
                accounts() / "beta" / "users" / "stray.jwt");
  // A second operator whose account gamma is copied into acme below, signatures intact.
  temp_.Nsc({"add", "operator", "other"});
  temp_.Nsc({"add", "account", "gamma"});
  fs::copy(temp_.Dir() / "other" / "accounts" / "gamma", accounts() / "gamma",
           fs::copy_options::recursive);
  // Makes acme the current operator, so that the load below reads acme's store.
  temp_.Nsc({"env", "-o", "acme"});

  Loaded loaded = load();
  const Store& s = *loaded.store;
  const Account* beta = s.FindAccount("beta");
  const Account* gamma = s.FindAccount("gamma");
  ASSERT_TRUE(beta && gamma && gamma->Claims);
  const User* stray = beta->FindUser("stray");
  ASSERT_TRUE(stray && stray->Claims);
  // stray's signature is good, but its issuer is alice's account key, not one of beta's.
  EXPECT_EQ(why(*stray), "issued by " + ShortKey(stray->Claims->Claims.Issuer) +
                             ", which is neither its account nor one of the account's "
                             "signing keys");
  EXPECT_EQ(why(*gamma), "issued by " + ShortKey(gamma->Claims->Claims.Issuer) +
                             ", which is neither its operator nor one of the operator's "
                             "signing keys");
  EXPECT_EQ(why(*beta->FindUser("bob")), "verified");
  // nsc validate names stray as well, so the load and nsc agree.
  const std::string report = validate();
  EXPECT_NE(report.find("user \"stray\" is not issued by account or account signing keys"),
            std::string::npos)
      << report;
}

TEST(LoadedStrictTrustTest, StrictOperatorTrustsOnlySigningKeys) {
  // nsc signs with the identity keys of a strict operator when -K names them.
  testing::TempStore temp;
  temp.Nsc({"add", "operator", "acme", "--generate-signing-key"});
  temp.Nsc({"edit", "operator", "--require-signing-keys"});
  temp.Nsc({"add", "account", "alpha"});
  temp.Nsc({"add", "account", "beta"});
  temp.Nsc({"edit", "signing-key", "-a", "beta", "--sk", "generate", "--role", "r"});
  temp.Nsc({"add", "user", "-a", "beta", "carol"});
  // Loaded only to read the operator's and beta's identity keys for -K below.
  const Loaded before = Load(temp.Runner());
  ASSERT_TRUE(before.store && before.store->Op && before.store->Op->Claims);
  Dirs identity = temp.Dirs();
  // Signs alpha with the operator's identity key, which the strict operator refuses.
  identity.Key = before.store->Op->Claims->Claims.Subject;
  ASSERT_TRUE(Exec(identity).Run({"edit", "account", "-n", "alpha", "--description", "x"}).OK());
  // Adds bob signed with beta's identity key instead of its signing key r.
  identity.Key = before.store->FindAccount("beta")->Claims->Claims.Subject;
  ASSERT_TRUE(Exec(identity).Run({"add", "user", "-a", "beta", "bob"}).OK());

  const Loaded loaded = Load(temp.Runner());
  const Store& s = *loaded.store;
  // The operator itself stays verified under strictness.
  EXPECT_EQ(why(*s.Op), "verified");
  EXPECT_EQ(why(*s.FindAccount("alpha")),
            "issued by the operator's own key, but the operator requires signing keys");
  const Account& beta = *s.FindAccount("beta");
  EXPECT_EQ(why(beta), "verified");
  EXPECT_EQ(why(*beta.FindUser("bob")),
            "issued by its account's own key, but the operator requires signing keys");
  // carol, added through nsc's usual path, stays verified beside bob.
  EXPECT_EQ(why(*beta.FindUser("carol")), "verified");
  // nsc validate names bob too, but v2.15.0 crashes when that is the only
  // problem of an account, as it is for beta here.
}

}  // namespace
}  // namespace corvane::nsc
