// Adding accounts and users through the Model on a store made by the real
// nsc: the dialogs' rows, a generated or typed public key, a seed refused,
// permissions and limits set; each run, reloaded and checked in the store.
#include <gtest/gtest.h>

#include <filesystem>

#include "ui/live_test.h"

namespace corvane::ui {
namespace {

using namespace testing;
namespace fs = std::filesystem;

class AddEntitiesTest : public LiveTest {
 protected:
  // Operator "acme" with accounts alpha and beta.
  void SetUp() override {
    temp_.Nsc({"add", "operator", "-n", "acme"});
    temp_.Nsc({"add", "account", "-n", "alpha"});
    temp_.Nsc({"add", "account", "-n", "beta"});
    Start();
    ASSERT_TRUE(m_->store->Op);
  }

  // The labels of the open editor's first n rows.
  std::vector<std::string> FirstLabels(size_t n) {
    std::vector<std::string> labels;
    for (size_t i = 0; i < n && i < m_->editor->fields.size(); ++i) {
      labels.push_back(m_->editor->fields[i].label);
    }
    return labels;
  }

  bool HasLabel(const std::string& label) {
    for (const Field& f : m_->editor->fields) {
      if (f.label == label) return true;
    }
    return false;
  }

  // A seed of that kind ("account" or "user") that nsc makes and forgets.
  std::string NewSeed(const std::string& kind) {
    const std::string out = temp_.Nsc({"generate", "nkey", "--" + kind}).Stdout;
    return out.substr(0, out.find('\n'));
  }

  struct NameCase {
    const char* typed;
    std::string refusal;  // empty: taken
  };

  // Types each name into the open dialog's name row and checks the row's
  // refusal; a refused row's editing is left so the next name starts clean.
  void ExpectNameRefusals(const std::vector<NameCase>& cases) {
    for (const NameCase& c : cases) {
      SCOPED_TRACE(c.typed);
      TypeInto("name", c.typed);
      EXPECT_EQ(m_->editor->errMsg, c.refusal);
      if (!c.refusal.empty()) Press("esc");
    }
  }
};

TEST_F(AddEntitiesTest, AddAccountWithAGeneratedKeyAndALimit) {
  Select(nsc::KindOperator, "acme");
  Press("a");  // on the operator row a adds an account
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->title, "Add account");
  EXPECT_EQ(FirstLabels(4),
            (std::vector<std::string>{"New account", "Name", "Public key", "Description"}));
  EXPECT_FALSE(HasLabel("Account"));

  Press("ctrl+s");
  EXPECT_EQ(m_->editor->errMsg, "Name: a name is required");
  TypeInto("name", "gamma");
  Set("conns", "10");
  Press("ctrl+s");
  EXPECT_EQ(Preview(), "add account -n gamma\nedit account -n gamma --conns 10\n");
  RunPreviewed();
  ASSERT_TRUE(Acct("gamma").Claims);
  EXPECT_EQ(Acct("gamma").Claims->Limits.Conn, 10);
  EXPECT_TRUE(store().Keys.at(Acct("gamma").Claims->Claims.Subject).Stored());
}

TEST_F(AddEntitiesTest, AddAccountTakesAPublicKeyButNeverASeed) {
  Press("A");
  ASSERT_EQ(m_->scr, screenEditor);
  TypeInto("name", "delta");
  const std::string seed = NewSeed("account");
  TypeInto("key", seed);
  EXPECT_EQ(m_->editor->errMsg, "an account public key is 56 characters starting with A");
  Press("esc");
  EXPECT_EQ(m_->editor->str("key"), "");
  EXPECT_EQ(Plain(*m_).find(seed), std::string::npos);
  TypeInto("key", NewKey("user"));
  EXPECT_EQ(m_->editor->errMsg, "an account public key is 56 characters starting with A");
  Press("esc");

  const std::string key = NewKey("account");
  TypeInto("key", key);
  EXPECT_EQ(m_->editor->errMsg, "");
  Press("ctrl+s");
  EXPECT_EQ(Preview(), "add account -n delta -k " + key + "\n");
  RunPreviewed();
  ASSERT_TRUE(Acct("delta").Claims);
  EXPECT_EQ(Acct("delta").Claims->Claims.Subject, key);
}

TEST_F(AddEntitiesTest, AddUserWithPermissionsToThePickedAccount) {
  m_->addUser(nullptr);
  ASSERT_EQ(m_->scr, screenPicker);
  EXPECT_NE(Plain(*m_).find("Add a user to which account?"), std::string::npos);
  Choose("alpha");
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->title, "Add user to alpha");
  EXPECT_EQ(FirstLabels(3),
            (std::vector<std::string>{"New user in account alpha", "Name", "Public key"}));
  EXPECT_FALSE(HasLabel("Account"));
  EXPECT_FALSE(HasLabel("User"));

  TypeInto("name", "dave");
  Set("pub_allow", "orders.>");
  Set("subs", "5");
  Press("ctrl+s");
  EXPECT_EQ(
      Preview(),
      "add user -a alpha -n dave --allow-pub orders.>\nedit user -a alpha -n dave --subs 5\n");
  RunPreviewed();
  const nsc::User* dave = Acct("alpha").FindUser("dave");
  ASSERT_NE(dave, nullptr);
  ASSERT_TRUE(dave->Claims);
  EXPECT_EQ(dave->Claims->User.Perms.Pub.Allow, (std::vector<std::string>{"orders.>"}));
  EXPECT_EQ(dave->Claims->User.Limits.Subs, 5);
  EXPECT_TRUE(fs::exists(temp_.Dir() / "creds" / "acme" / "alpha" / "dave.creds"));
}

TEST_F(AddEntitiesTest, AddUserTakesAPublicKeyButNeverASeed) {
  Select(nsc::KindAccount, "beta");
  Press("a");
  ASSERT_EQ(m_->scr, screenEditor);
  TypeInto("name", "erin");
  TypeInto("key", NewSeed("user"));
  EXPECT_EQ(m_->editor->errMsg, "a user public key is 56 characters starting with U");
  Press("esc");
  const std::string key = NewKey("user");
  TypeInto("key", key);
  Press("ctrl+s");
  EXPECT_EQ(Preview(), "add user -a beta -n erin -k " + key + "\n");
  RunPreviewed();
  const nsc::User* erin = Acct("beta").FindUser("erin");
  ASSERT_NE(erin, nullptr);
  ASSERT_TRUE(erin->Claims);
  EXPECT_EQ(erin->Claims->Claims.Subject, key);
}

// nsc's add account refuses an existing account's name in any letter case,
// but only once run; a directory or link of that name that holds no account
// it writes into or through. The dialog refuses both as the name is typed.
TEST_F(AddEntitiesTest, AddAccountRefusesANameTheStoreOrTheDiskHolds) {
  const fs::path accounts = temp_.Dir() / "acme" / "accounts";
  fs::create_directories(accounts / "stray");
  fs::create_directory_symlink(temp_.Dir() / "elsewhere", accounts / "gone");
  EXPECT_FALSE(temp_.Runner().Run({"add", "account", "-n", "BETA"}).OK());
  Press("A");
  ASSERT_EQ(m_->scr, screenEditor);
  ExpectNameRefusals({
      {"beta", "account \"beta\" already exists"},
      {"BETA", "account \"BETA\" already exists"},
      {"stray", "\"" + (accounts / "stray").string() + "\" already exists"},
      {"gone", "\"" + (accounts / "gone").string() + "\" already exists, a link to \"" +
                   (temp_.Dir() / "elsewhere").string() + "\""},
      {"Stray", ""},
      {"gamma", ""},
  });
  Press("ctrl+s");
  EXPECT_EQ(Preview(), "add account -n gamma\n");
}

// nsc compares account names lower-cased as Go lower-cases them, letters
// beyond ASCII included: the dialog refuses what nsc would, as it is typed.
TEST_F(AddEntitiesTest, AddAccountRefusesAnotherCaseOfANameBeyondAscii) {
  temp_.Nsc({"add", "account", "-n", "Äcme"});
  for (const char* other : {"äcme", "ÄCME"}) {
    SCOPED_TRACE(other);
    const nsc::Result r = temp_.Runner().Run({"add", "account", "-n", other});
    EXPECT_FALSE(r.OK());
    EXPECT_NE(r.Stderr.find("already exists"), std::string::npos) << r.Stderr;
  }
  Reload();
  Press("A");
  ASSERT_EQ(m_->scr, screenEditor);
  ExpectNameRefusals({
      {"äcme", "account \"äcme\" already exists"},
      {"ÄCME", "account \"ÄCME\" already exists"},
      {"Äcmes", ""},
  });
  Press("ctrl+s");
  EXPECT_EQ(Preview(), "add account -n Äcmes\n");
}

// nsc's add account, add user, add operator and init make up a random name
// for "*": what they add is not called "*". The dialogs refuse it as the
// name is typed, a user's rename too (the user is added again); an
// account's rename, which nsc takes as it is, may use it.
TEST_F(AddEntitiesTest, AddRefusesTheNameStar) {
  const nsc::Result added = temp_.Runner().Run({"add", "user", "-a", "beta", "-n", "*"});
  ASSERT_TRUE(added.OK()) << added.Stderr;
  ASSERT_TRUE(temp_.Runner().Run({"add", "account", "-n", "*"}).OK());
  Reload();
  ASSERT_EQ(Acct("beta").Users.size(), 1u);
  EXPECT_NE(Acct("beta").Users.front().Name, "*");
  for (const nsc::Account& a : m_->store->Op->Accounts) EXPECT_NE(a.Name, "*");

  const std::string star = "a name cannot be * (nsc would make up a random name)";
  const struct {
    const char* dialog;  // on alpha: "A" adds an account, "a" a user, "n" renames alpha
    const char* typed;
    std::string refusal;  // empty: taken
  } cases[] = {
      {"A", "*", star}, {"A", " * ", star}, {"A", "**", ""}, {"A", "*x", ""},
      {"a", "*", star}, {"a", "x*", ""},    {"n", "*", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dialog) + " " + c.typed);
    Select(nsc::KindAccount, "alpha");
    Press(c.dialog);
    ASSERT_EQ(m_->scr, screenEditor);
    TypeInto("name", c.typed);
    EXPECT_EQ(m_->editor->errMsg, c.refusal);
    if (!c.refusal.empty()) Press("esc");  // the row's editing
    Press("esc");                          // the dialog
  }
  temp_.Nsc({"add", "user", "-a", "alpha", "-n", "al"});
  Reload();
  Select(nsc::KindUser, "al");
  Press("n");
  TypeInto("name", "*");
  EXPECT_EQ(m_->editor->errMsg, star);
  Press({"esc", "esc"});
  m_->addOperator();
  TypeInto("name", "*");
  EXPECT_EQ(m_->editor->errMsg, star);
  Press({"esc", "esc"});
  m_->initEnv();
  TypeInto("name", "*");
  EXPECT_EQ(m_->editor->errMsg, star);
}

// nsc's add user refuses only a file users/<name>.jwt that it can open: a
// name of the same letters in another case, or one that begins another
// user's name, it adds; a dangling link it writes through, outside the
// store. The dialog refuses the account's users by their exact names and
// anything on disk where the JWT would go.
TEST_F(AddEntitiesTest, AddUserRefusesANameTheStoreOrTheDiskHolds) {
  temp_.Nsc({"add", "user", "-a", "alpha", "-n", "alice"});
  const fs::path users = temp_.Dir() / "acme" / "accounts" / "alpha" / "users";
  const fs::path outside = temp_.Dir() / "outside.jwt";
  fs::create_symlink(outside, users / "evil.jwt");
  Reload();
  ASSERT_NE(Acct("alpha").FindUser("evil"), nullptr);  // the tree lists it
  Select(nsc::KindAccount, "alpha");
  Press("a");
  ASSERT_EQ(m_->scr, screenEditor);
  // Made after the dialog opened: the disk is looked at as the name is typed.
  fs::create_symlink(outside, users / "late.jwt");
  ExpectNameRefusals({
      {"alice", "user \"alice\" already exists in alpha"},
      {"evil", "user \"evil\" already exists in alpha"},
      {"late", "\"" + (users / "late.jwt").string() + "\" already exists, a link to \"" +
                   outside.string() + "\""},
      {"Alice", ""},
      {"a", ""},
  });
  Press("ctrl+s");
  EXPECT_EQ(Preview(), "add user -a alpha -n a\n");
  RunPreviewed();
  EXPECT_NE(Acct("alpha").FindUser("a"), nullptr);
  EXPECT_NE(Acct("alpha").FindUser("alice"), nullptr);
  EXPECT_FALSE(fs::exists(outside));
}

// What the rows' checks let through but the reader refuses must not lose
// what was typed: the dialog stays open with it and the message.
TEST_F(AddEntitiesTest, AddUserThatCannotBeReadKeepsWhatWasTyped) {
  Select(nsc::KindAccount, "alpha");
  Press("a");
  TypeInto("name", "fay");
  Row("times").text = "8-17";  // past the row's own check
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->str("name"), "fay");
  EXPECT_EQ(Row("times").text, "8-17");
  EXPECT_FALSE(m_->editor->errMsg.empty());
  EXPECT_NE(Plain(*m_).find(m_->editor->errMsg.substr(0, 20)), std::string::npos) << Plain(*m_);
  EXPECT_TRUE(m_->errMsg.empty());
  EXPECT_TRUE(m_->plan.Cmds.empty());
}

}  // namespace
}  // namespace corvane::ui
