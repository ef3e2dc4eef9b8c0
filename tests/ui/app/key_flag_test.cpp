// A session started with -K naming an account's role: the role signs the
// users of that account, and the account JWT stays the operator's. The
// preview shows exactly the lines that run, without -K where it is left off.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "nsc/claims.h"
#include "nsc/edits/user.h"
#include "nsc/signer.h"

#include "term/width.h"
#include "ui/actions/entity_editors.h"
#include "ui/live_test.h"

namespace corvane::ui {
namespace {

using namespace testing;

class RoleSessionModelTest : public LiveTest {
 protected:
  void SetUp() override {
    temp_.Nsc({"add", "operator", "-n", "acme"});
    temp_.Nsc({"add", "account", "-n", "alpha"});
    temp_.Nsc({"edit", "signing-key", "-a", "alpha", "--sk", "generate", "--role", "ops"});
    session_ = temp_.Dirs();
    session_.Key = "ops";
  }

  std::string Details(const std::string& account) {
    Select(nsc::KindAccount, account);
    Press("enter");
    const std::string text = Screen();
    Press("esc");
    return text;
  }

  nsc::Dirs session_;
};

TEST_F(RoleSessionModelTest, AnAccountSignedByItsOwnRoleIsNotVerifiedUntilTheOperatorSignsIt) {
  // What the session did before: nsc signed the account with the role.
  ASSERT_TRUE(nsc::Exec(session_).Run({"edit", "account", "-n", "alpha", "--tag", "x"}).OK());
  Start(session_, 200, 50);
  const std::string broken = Details("alpha");
  EXPECT_NE(broken.find(" Signature              ⚠ valid, but not trusted: issued by A"),
            std::string::npos)
      << broken;
  EXPECT_NE(broken.find("which is neither its operator nor one of the operator's signing keys"),
            std::string::npos)
      << broken;

  // An edit in the same session is signed by the operator again.
  m_->editAccount(Acct("alpha"));
  Set("description", "mended");
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_EQ(Previewed(),
            "nsc -H " + temp_.Dir().string() + " edit account -n alpha --description mended\n");
  EXPECT_NE(Screen().find("Note: -K names the signing key of account alpha with role ops"),
            std::string::npos)
      << Screen();
  const std::string result = term::StripEscapes(RunPreviewed());
  EXPECT_NE(result.find("✓ nsc -H " + temp_.Dir().string() +
                        " edit account -n alpha --description mended"),
            std::string::npos)
      << result;
  EXPECT_EQ(Claims("alpha").Claims.Issuer, store().Op->Claims->Claims.Subject);
  EXPECT_NE(Details("alpha").find(" Signature              verified"), std::string::npos);
}

TEST_F(RoleSessionModelTest, UsersOfTheAccountAreSignedWithTheRole) {
  Start(session_);
  m_->addUser(&Acct("alpha"));
  Set("name", "bob");
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_NE(Previewed().find(" -K ops add user "), std::string::npos) << Previewed();
  EXPECT_TRUE(m_->plan.Notes.empty());
  Confirm();
  const nsc::User& bob = UserOf("alpha", "bob");
  ASSERT_TRUE(bob.Claims);
  EXPECT_TRUE(Claims("alpha").SigningKeys.contains(bob.Claims->Claims.Issuer));
  EXPECT_TRUE(bob.Verified);
}

// Sessions whose -K is a key, a seed or a key file: nsc signs with it
// whatever the JWT, so a key that may not issue what a command writes stops
// the plan before its preview, naming both keys.
class KeySignerModelTest : public LiveTest {
 protected:
  void SetUp() override {
    temp_.Nsc({"add", "operator", "-n", "acme"});
    temp_.Nsc({"add", "account", "-n", "A"});
    temp_.Nsc({"add", "account", "-n", "B"});
    temp_.Nsc({"edit", "account", "-n", "B", "--sk", "generate"});
    Start();
  }

  std::string SeedOf(const std::string& pub) {
    const auto key = store().Keys.find(pub);
    if (key == store().Keys.end()) {
      ADD_FAILURE() << "no key " << pub;
      return "";
    }
    std::ifstream in(key->second.KeyPath);
    std::string seed;
    std::getline(in, seed);
    return seed;
  }
  std::string KeyPathOf(const std::string& pub) { return store().Keys.at(pub).KeyPath; }

  void AddUserTo(const std::string& account) {
    m_->addUser(&Acct(account));
    Set("name", "x");
    Press("ctrl+s");
  }
  void EditAccount(const std::string& account) {
    m_->editAccount(Acct(account));
    Set("description", "edited");
    Press("ctrl+s");
  }
};

TEST_F(KeySignerModelTest, AKeyThatMayNotIssueTheJWTIsRefusedBeforeThePreview) {
  const std::string keyA = KeyOf("A");
  const std::string keyB = KeyOf("B");
  const std::string op = store().Op->Claims->Claims.Subject;
  std::string signingB;
  for (const auto& [key, scope] : Claims("B").SigningKeys) signingB = key;
  // An operator key pair outside the store: nsc prints the seed, then the key.
  const std::string out = temp_.Nsc({"generate", "nkey", "--operator"}).Stdout;
  const std::string strangerSeed = out.substr(0, out.find('\n'));
  const std::string stranger = out.substr(out.find('\n') + 1, 56);
  const std::string forB = "\"add user\" writes a JWT that account B (" + nsc::ShortKey(keyB) +
                           ") or one of its signing keys must issue";
  const std::string forOp = "\"edit account\" writes a JWT that operator acme (" +
                            nsc::ShortKey(op) + ") or one of its signing keys must issue";
  const struct {
    std::string name;
    std::string key;
    std::function<void()> act;
    std::string refused;  // empty: previewed
  } cases[] = {
      {"account A's seed for a user of B", SeedOf(keyA), [&] { AddUserTo("B"); },
       "-K is the key of account A (" + nsc::ShortKey(keyA) + "), but " + forB},
      {"account A's key file for a user of B", KeyPathOf(keyA), [&] { AddUserTo("B"); },
       "-K is the key of account A (" + nsc::ShortKey(keyA) + "), but " + forB},
      {"account A's public key for a user of B", keyA, [&] { AddUserTo("B"); },
       "-K is the key of account A (" + nsc::ShortKey(keyA) + "), but " + forB},
      {"an operator's seed from outside the store for an account", strangerSeed,
       [&] { EditAccount("A"); },
       "-K is the key " + nsc::ShortKey(stranger) +
           ", which no operator or account of the store has, but " + forOp},
      {"B's signing key for a user of B", SeedOf(signingB), [&] { AddUserTo("B"); }, ""},
      {"B's own key for a user of B", keyB, [&] { AddUserTo("B"); }, ""},
      {"the operator's seed for an account", SeedOf(op), [&] { EditAccount("A"); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nsc::Dirs session = temp_.Dirs();
    session.Key = c.key;
    Start(session);
    c.act();
    if (c.refused.empty()) {
      EXPECT_EQ(m_->scr, screenPreview) << m_->errMsg;
      EXPECT_EQ(m_->errMsg, "");
      Press("n");
      continue;
    }
    // Refused in the editor, which stays open as it was.
    ASSERT_EQ(m_->scr, screenEditor);
    EXPECT_EQ(m_->editor->errMsg, c.refused);
    EXPECT_EQ(m_->errMsg, "");
    EXPECT_TRUE(m_->plan.Empty());
  }
}

// A user deleted without being revoked leaves the account JWT alone: nsc
// signs nothing then, so no -K is wrong for it; revoked, the operator signs.
TEST_F(KeySignerModelTest, OnlyARevokingDeleteOfAUserIsSigned) {
  const std::string out = temp_.Nsc({"generate", "nkey", "--operator"}).Stdout;
  const std::string stranger = out.substr(out.find('\n') + 1, 56);
  EXPECT_EQ(nsc::WrongSigner(store(), nsc::DeleteUser("B", "u", false, false, false),
                             nsc::KeyFlag(store(), stranger)),
            std::nullopt);
  EXPECT_NE(nsc::WrongSigner(store(), nsc::DeleteUser("B", "u", true, false, false),
                             nsc::KeyFlag(store(), stranger)),
            std::nullopt);
}

// A command that names its own -K is signed with that one: nsc reads the
// later flag, so the session's -K is not judged against it.
TEST_F(KeySignerModelTest, ACommandsOwnKeyIsNotJudgedAgainstTheSessions) {
  std::string signingB;
  for (const auto& [key, scope] : Claims("B").SigningKeys) signingB = key;
  nsc::Plan plan;
  plan.Add("add", {"add", "user", "-a", "B", "-n", "y", "-K", signingB});
  const std::string seedA = SeedOf(KeyOf("A"));
  EXPECT_EQ(nsc::WrongSigner(store(), plan, nsc::KeyFlag(store(), seedA)), std::nullopt);
  plan.Cmds.front().Args.resize(6);
  EXPECT_NE(nsc::WrongSigner(store(), plan, nsc::KeyFlag(store(), seedA)), std::nullopt);

  nsc::Dirs session = temp_.Dirs();
  session.Key = seedA;
  ASSERT_TRUE(nsc::Exec(session).Run({"add", "user", "-a", "B", "-n", "y", "-K", signingB}).OK());
  Reload();
  const nsc::User* y = Acct("B").FindUser("y");
  ASSERT_NE(y, nullptr);
  ASSERT_TRUE(y->Claims.has_value());
  EXPECT_EQ(y->Claims->Claims.Issuer, signingB);
}

// What nsc did with a wrong -K: the user of B filed under A.
TEST_F(KeySignerModelTest, NscFilesAUserUnderTheAccountOfTheSeed) {
  nsc::Dirs session = temp_.Dirs();
  session.Key = SeedOf(KeyOf("A"));
  nsc::Exec(session).Run({"add", "user", "-a", "B", "-n", "x"});
  Reload();
  EXPECT_NE(Acct("A").FindUser("x"), nullptr);
  EXPECT_EQ(Acct("B").FindUser("x"), nullptr);
}

}  // namespace
}  // namespace corvane::ui
