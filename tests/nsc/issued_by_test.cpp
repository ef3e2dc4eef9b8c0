// Removing a signing key that issued accounts or users leaves them without a
// trusted issuer: the plan marks the removal dangerous and names them.
#include "nsc/issued_by.h"

#include <gtest/gtest.h>

#include "nsc/claims.h"
#include "nsc/edits/account.h"
#include "nsc/edits/operator.h"
#include "nsc/edits/signing_keys.h"
#include "support/temp_store.h"

namespace corvane::nsc {
namespace {

// Operator acme with a signing key that signed account beta; account alpha
// with two plain signing keys, the first of which issued users u1 and u3.
class SigningKeyRemovalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.Nsc({"add", "operator", "acme", "--generate-signing-key"});
    temp_.Nsc({"add", "account", "alpha"});
    temp_.Nsc({"edit", "account", "alpha", "--sk", "generate"});
    temp_.Nsc({"edit", "account", "alpha", "--sk", "generate"});
    temp_.Nsc({"add", "user", "-a", "alpha", "u2"});
    reload();
    const std::vector<std::string> keys = SigningKeyList(alpha().Claims->SigningKeys);
    ASSERT_EQ(keys.size(), 2u);
    used_ = keys[0];
    unused_ = keys[1];
    opSigner_ = store().Op->Claims->SigningKeys.at(0);
    for (const char* user : {"u1", "u3"}) withKey(used_, {"add", "user", "-a", "alpha", user});
    withKey(opSigner_, {"add", "account", "beta"});
    reload();
  }

  void withKey(const std::string& key, const ArgList& args) {
    Dirs dirs = temp_.Dirs();
    dirs.Key = key;
    const Result r = Exec(dirs).Run(args);
    ASSERT_TRUE(r.OK()) << r.Output();
  }
  void reload() {
    loaded_ = Load(temp_.Runner());
    ASSERT_TRUE(loaded_.store && loaded_.store->Op);
  }
  const Store& store() const { return *loaded_.store; }
  const Account& alpha() const { return *store().FindAccount("alpha"); }

  Plan withoutAccountKey(const std::string& key) const {
    const AccountSpec loaded = AccountSpecFrom("alpha", &*alpha().Claims);
    AccountSpec edited = loaded;
    std::erase(edited.SigningKeys, key);
    Plan plan = EditAccount(loaded, edited);
    MarkSigningKeyRemovals(plan, store());
    return plan;
  }

  testing::TempStore temp_;
  Loaded loaded_;
  std::string used_, unused_, opSigner_;
};

TEST_F(SigningKeyRemovalTest, RemovingAnAccountKeyThatIssuedUsersNamesThem) {
  const Plan unused = withoutAccountKey(unused_);
  ASSERT_EQ(unused.Cmds.size(), 1u);
  EXPECT_FALSE(unused.Dangerous());
  EXPECT_TRUE(unused.Notes.empty());

  const Plan plan = withoutAccountKey(used_);
  ASSERT_EQ(plan.Cmds.size(), 1u);
  EXPECT_TRUE(plan.Cmds[0].Danger);
  EXPECT_EQ(plan.Notes, std::vector<std::string>{
                            "signing key " + ShortKey(used_) +
                            " issued 2 user(s) of account alpha: u1, u3; they fail validation "
                            "once it is removed, until they are signed again with a key the "
                            "account keeps"});

  // What the note says is what nsc then finds.
  for (const Result& r : plan.Execute(temp_.Runner())) ASSERT_TRUE(r.OK()) << r.Output();
  const std::string report = temp_.Runner().Run({"validate", "-A"}).Output();
  for (const char* user : {"u1", "u3"}) {
    EXPECT_NE(report.find("user \"" + std::string(user) +
                          "\" is not issued by account or account signing keys"),
              std::string::npos)
        << report;
  }
  EXPECT_EQ(report.find("user \"u2\""), std::string::npos) << report;
}

TEST_F(SigningKeyRemovalTest, RemovingAnOperatorKeyThatIssuedAccountsNamesThem) {
  const OperatorSpec loaded = OperatorSpecFrom("acme", &*store().Op->Claims, "");
  OperatorSpec edited = loaded;
  edited.SigningKeys.clear();
  Plan plan = EditOperator(loaded, edited);
  MarkSigningKeyRemovals(plan, store());
  ASSERT_EQ(plan.Cmds.size(), 1u);
  EXPECT_TRUE(plan.Cmds[0].Danger);
  EXPECT_EQ(plan.Notes.back(), "signing key " + ShortKey(opSigner_) +
                                   " issued 1 account(s): beta; they fail validation once it is "
                                   "removed, until they are signed again with a key the operator "
                                   "keeps");
}

// nsc turns a plain signing key into a scoped one on any edit of it, a
// description alone included: the users it signed become scoped users, and
// those holding limits of their own (u1 and u3, as nsc signed them) are
// named as refused; a key that signed no one is noted without danger, and
// a key scoped already not at all.
TEST_F(SigningKeyRemovalTest, ScopingAPlainKeyNamesTheUsersItSignedThatServersThenRefuse) {
  const std::string scoped = "signing key " + ShortKey(used_) +
                             " of account alpha is a plain signing key, and this edit makes it a "
                             "scoped one: ";
  const struct {
    std::string name;
    std::string key;
    std::string role;
    std::string description;
    std::vector<std::string> notes;
    bool danger;
  } cases[] = {
      {"a role for the key that signed u1 and u3",
       used_,
       "ops",
       "",
       {scoped +
        "the 2 user(s) it signed become scoped users, given its template instead of their own "
        "permissions and limits; servers refuse a scoped user that holds permissions or limits "
        "of its own, so they would refuse 2 of them: u1, u3. To keep them, sign them again with "
        "another key of the account first, or give the role to a new key instead"},
       true},
      {"a description alone for the key that signed no one",
       unused_,
       "",
       "spare",
       {"signing key " + ShortKey(unused_) +
        " of account alpha is a plain signing key, and this edit makes it a scoped one: the "
        "users it signs from now on take its template instead of permissions and limits of "
        "their own"},
       false},
      {"the key scoped by the first case", used_, "ops", "now scoped", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SigningKeySpec loaded =
        SigningKeySpecFrom("alpha", c.key, alpha().Claims->SigningKeys.at(c.key));
    SigningKeySpec edited = loaded;
    edited.Role = c.role;
    edited.Description = c.description;
    Plan plan = EditSigningKey(loaded, edited);
    ASSERT_EQ(plan.Cmds.size(), 1u);
    MarkSigningKeyPromotions(plan, store());
    EXPECT_EQ(plan.Notes, c.notes);
    EXPECT_EQ(plan.Cmds[0].Danger, c.danger);
    // What the note says is what nsc does: the key is scoped once it ran.
    for (const Result& r : plan.Execute(temp_.Runner())) ASSERT_TRUE(r.OK()) << r.Output();
    reload();
    EXPECT_TRUE(alpha().Claims->SigningKeys.at(c.key).has_value());
  }
}

TEST(SigningKeyRemovalNamesTest, NamesFiveAndCountsTheRest) {
  Store s;
  s.Op = std::make_unique<Operator>();
  Account acct;
  acct.Name = "A";
  for (int i = 1; i <= 7; ++i) {
    User user;
    user.Name = "u" + std::to_string(i);
    user.Claims.emplace();
    user.Claims->Claims.Issuer = "AKEY";
    acct.Users.push_back(std::move(user));
  }
  s.Op->Accounts.push_back(std::move(acct));
  Plan plan;
  plan.Add("apply the changes", {"edit", "account", "-n", "A", "--rm-sk", "AOTHER,AKEY"});
  MarkSigningKeyRemovals(plan, s);
  EXPECT_TRUE(plan.Cmds[0].Danger);
  ASSERT_EQ(plan.Notes.size(), 1u);
  EXPECT_TRUE(plan.Notes[0].starts_with(
      "signing key AKEY issued 7 user(s) of account A: u1, u2, u3, u4, u5 and 2 more;"))
      << plan.Notes[0];
}

}  // namespace
}  // namespace corvane::nsc
