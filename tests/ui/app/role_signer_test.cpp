// A session whose -K is a role signs each user with the scoped signing key of
// that role in the user's own account. nsc takes the account's own key, with
// no scope, when the account has no such key: that is refused. An edit signs
// the user again with -K, and the preview says when that changes its signer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "nsc/claims.h"
#include "support/scoped_env.h"
#include "ui/live_test.h"

namespace corvane::ui {
namespace {

using namespace testing;

// Account A with the scoped signing keys of roles "writer" and "reader" and
// a plain signing key; account B with none. Users of A: "own" signed by the
// account, "r1" to "r3" by the reader key; user "b1" of B.
class RoleSignerModelTest : public LiveTest {
 protected:
  void SetUp() override {
    temp_.Nsc({"add", "operator", "-n", "acme"});
    temp_.Nsc({"add", "account", "-n", "A"});
    temp_.Nsc({"add", "account", "-n", "B"});
    temp_.Nsc({"edit", "signing-key", "-a", "A", "--sk", "generate", "--role", "writer",
               "--allow-pub", "w.>"});
    temp_.Nsc({"edit", "signing-key", "-a", "A", "--sk", "generate", "--role", "reader",
               "--allow-sub", "r.>"});
    temp_.Nsc({"edit", "account", "-n", "A", "--sk", "generate"});
    temp_.Nsc({"add", "user", "-a", "A", "-n", "own"});
    for (const char* user : {"r1", "r2", "r3"}) {
      temp_.Nsc({"add", "user", "-a", "A", "-n", user, "-K", "reader"});
    }
    temp_.Nsc({"add", "user", "-a", "B", "-n", "b1"});
    Start();
  }

  // The public key of A's signing key with that role, or its plain one.
  std::string SigningKey(const std::string& role) {
    for (const auto& [key, scope] : Claims("A").SigningKeys) {
      if (role.empty() ? !scope : scope && scope->Role == role) return key;
    }
    ADD_FAILURE() << "no signing key " << role;
    return "";
  }

  void Session(const std::string& key) {
    nsc::Dirs session = temp_.Dirs();
    session.Key = key;
    Start(session);
  }
  void AddUserTo(const std::string& account, const std::string& name) {
    m_->addUser(&Acct(account));
    Set("name", name);
    Press("ctrl+s");
  }
  void EditTags(const std::string& account, const std::string& user) {
    Select(nsc::KindUser, user, account);
    Press("e");
    Set("tags", "t" + std::to_string(++edits_));
    Press("ctrl+s");
  }

  int edits_ = 0;

  const std::string kUnscoped =
      ", and nsc would sign user kw with the account's own key instead, without a scope: the "
      "user could publish and subscribe to any subject the account allows. Not run; ";
};

// What nsc does with a role the account lacks: the user is signed by the
// account's own key, as no scope applies to it.
TEST_F(RoleSignerModelTest, NscSignsWithTheAccountsOwnKeyWhenTheAccountLacksTheRole) {
  nsc::Dirs session = temp_.Dirs();
  session.Key = "writer";
  ASSERT_TRUE(nsc::Exec(session).Run({"add", "user", "-a", "B", "-n", "kw1"}).OK());
  ASSERT_TRUE(nsc::Exec(session).Run({"add", "user", "-a", "A", "-n", "kw2"}).OK());
  Reload();
  const jwt::UserClaims& kw1 = *UserOf("B", "kw1").Claims;
  EXPECT_EQ(kw1.Claims.Issuer, KeyOf("B"));
  EXPECT_EQ(kw1.IssuerAccount, "");
  EXPECT_EQ(UserOf("A", "kw2").Claims->Claims.Issuer, SigningKey("writer"));
}

TEST_F(RoleSignerModelTest, ARoleTheUsersAccountLacksIsRefusedNamingTheAccountsThatHaveIt) {
  const std::filesystem::path scratch = temp_.Dir() / "cwd";
  std::filesystem::create_directories(scratch);
  // nsc reads a -K that is no role of the account as a file, when one is there.
  std::ofstream(scratch / "writer") << FirstLine(store().Keys.at(KeyOf("B")).KeyPath);
  const struct {
    std::string name;
    std::string key;
    std::function<void()> act;
    std::string refused;  // empty: previewed
    bool inScratch = false;
  } cases[] = {
      {"a user added to B under A's role", "writer", [&] { AddUserTo("B", "kw"); },
       "-K writer is no role of account B" + kUnscoped + "role writer belongs to account(s) A"},
      {"a user of B edited under A's role, signed by B's own key as before", "reader",
       [&] { EditTags("B", "b1"); }, ""},
      {"a role no account has", "nobody", [&] { AddUserTo("A", "kw"); },
       "-K nobody is no role of account A" + kUnscoped +
           "no account has a signing key with role nobody"},
      {"the role of the user's account", "writer", [&] { AddUserTo("A", "kw"); }, ""},
      {"a file of that name holding B's seed", "writer", [&] { AddUserTo("B", "kw"); }, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<corvane::testing::ScopedCwd> cwd;
    if (c.inScratch) cwd.emplace(scratch);
    Session(c.key);
    c.act();
    if (c.refused.empty()) {
      EXPECT_EQ(m_->scr, screenPreview) << m_->errMsg;
      Press("n");
      continue;
    }
    // Refused in the editor, which stays open.
    ASSERT_EQ(m_->scr, screenEditor);
    EXPECT_EQ(m_->editor->errMsg, c.refused);
    EXPECT_TRUE(m_->plan.Empty());
    Press("esc");
  }
}

// An edit under a role the account lacks is signed by the account's own key:
// refused only where that is not the user's signer already. A rename adds
// the user again, judged as its edit would be; that of a user of a signing
// key names the key itself, so the session's -K plays no part. What nsc
// does is run for each: the signer as before where it is previewed, the
// account's own key in place of the user's signer where it is refused.
TEST_F(RoleSignerModelTest, AnEditUnderARoleTheAccountLacksIsRefusedOnlyWhenItsSignerChanges) {
  const std::string plain = SigningKey("");
  temp_.Nsc({"add", "user", "-a", "A", "-n", "p1", "-K", store().Keys.at(plain).KeyPath});
  const std::string own = KeyOf("A");
  const auto refusal = [](const std::string& user) {
    return "-K ghost is no role of account A, and nsc would sign user " + user +
           " with the account's own key instead, without a scope: the user could publish and "
           "subscribe to any subject the account allows. Not run; no account has a signing key "
           "with role ghost";
  };
  const auto rename = [&](const std::string& user, const std::string& to) {
    m_->renameUser(UserOf("A", user));
    Set("name", to);
    Press("ctrl+s");
  };
  const struct {
    std::string name;
    std::string user;  // as loaded
    std::function<void()> act;
    std::string refused;  // empty: previewed
    std::string after;    // the user's name once run
  } cases[] = {
      {"a user of the account's own key", "own", [&] { EditTags("A", "own"); }, "", "own"},
      {"a user of a plain signing key", "p1", [&] { EditTags("A", "p1"); }, refusal("p1"), ""},
      {"a user of a scoped signing key", "r1", [&] { EditTags("A", "r1"); }, refusal("r1"), ""},
      {"a rename of a user of the account's own key", "own", [&] { rename("own", "o2"); }, "",
       "o2"},
      {"a rename of a user of a scoped signing key", "r2", [&] { rename("r2", "x2"); }, "", "x2"},
  };
  nsc::Dirs session = temp_.Dirs();
  session.Key = "ghost";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start(session);
    const std::string issuer = UserOf("A", c.user).Claims->Claims.Issuer;
    c.act();
    if (!c.refused.empty()) {
      // Refused in the editor, which stays open.
      ASSERT_EQ(m_->scr, screenEditor);
      EXPECT_EQ(m_->editor->errMsg, c.refused);
      EXPECT_TRUE(m_->plan.Empty());
      Press("esc");
      // What nsc would have done: the account's own key signs the user in
      // place of its signer.
      // Each case edits a user that no later case reads.
      ASSERT_NE(issuer, own);
      ASSERT_TRUE(
          nsc::Exec(session).Run({"edit", "user", "-a", "A", "-n", c.user, "--tag", "nsc"}).OK());
      Reload();
      EXPECT_EQ(UserOf("A", c.user).Claims->Claims.Issuer, own);
      continue;
    }
    ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
    Confirm();
    EXPECT_EQ(m_->errMsg, "");
    EXPECT_EQ(UserOf("A", c.after).Claims->Claims.Issuer, issuer);
    EXPECT_TRUE(UserOf("A", c.after).Verified);
  }
}

// nsc finds a role only among the keys it can sign with: without the private
// key of A's writer key it would take A's own key too.
TEST_F(RoleSignerModelTest, ARoleWhoseKeyIsNotInTheKeystoreIsRefused) {
  std::filesystem::remove(store().Keys.at(SigningKey("writer")).KeyPath);
  Session("writer");
  AddUserTo("A", "kw");
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->errMsg,
            "-K writer is the role of a signing key of account A whose private key "
            "is not in the keystore" +
                kUnscoped + "role writer belongs to account(s) A");
}

// Each edit under -K signs the user with the -K key: the preview names the
// signer it had and the one it gets, and nsc signs it so.
TEST_F(RoleSignerModelTest, AnEditUnderKSaysWhenTheUsersSignerChanges) {
  const std::string plain = SigningKey("");
  const std::string reader = SigningKey("reader");
  const std::string writer = SigningKey("writer");
  const std::string own = KeyOf("A");
  const std::string plainFile = store().Keys.at(plain).KeyPath;
  const std::string fromReader = " again: its signer changes from the signing key of role reader";
  const struct {
    std::string user;
    std::string key;
    std::string note;  // empty: none
    std::string signer;
  } cases[] = {
      {"r1", "reader", "", reader},
      {"r1", "writer",
       "-K signs user r1" + fromReader +
           " to the signing key of role writer, so the permissions and limits of the signing key "
           "of role writer apply instead of those of the signing key of role reader",
       writer},
      {"r2", own,
       "-K signs user r2" + fromReader +
           " to the account's own key, so the user's own permissions and limits apply instead of "
           "those of the signing key of role reader",
       own},
      {"r3", plainFile,
       "-K signs user r3" + fromReader + " to a plain signing key (" + nsc::ShortKey(plain) +
           "), so the user's own permissions and limits apply instead of those of the signing "
           "key of role reader",
       plain},
      {"own", own, "", own},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user + " under " + c.key);
    Session(c.key);
    EditTags("A", c.user);
    ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
    std::vector<std::string> want;
    if (!c.note.empty()) want.push_back(c.note);
    EXPECT_EQ(m_->plan.Notes, want);
    if (!c.note.empty()) {
      EXPECT_NE(Screen().find("Note: -K signs user " + c.user + " again"), std::string::npos);
    }
    Confirm();
    EXPECT_EQ(UserOf("A", c.user).Claims->Claims.Issuer, c.signer);
    EXPECT_TRUE(UserOf("A", c.user).Verified);
  }
}

// nsc signs with a scoped key only a user holding no permissions or limits
// of its own, and a user of the account's own key holds limits of -1: its
// edit under the writer role is refused before the preview, saying what to
// do instead, in the editor, which keeps what was typed; the users the
// reader role made edit under it.
TEST_F(RoleSignerModelTest, AnEditUnderAScopedKOfAUserHoldingItsOwnIsRefused) {
  Session("writer");
  EditTags("A", "own");
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_TRUE(m_->plan.Empty());
  EXPECT_EQ(Row("tags").text, "t1");
  EXPECT_EQ(m_->editor->errMsg,
            "-K writer is the scoped signing key of role writer of account A (" +
                nsc::ShortKey(SigningKey("writer")) +
                "): nsc refuses to sign a user holding permissions or limits of its own with it "
                "(\"scoped users require no permissions or limits set\"), and user own of account "
                "A holds a subscription limit of -1, a data limit of -1 and a payload limit of -1. "
                "Not run: make this edit without -K (start corvane without it), or first clear "
                "the user's own permissions and limits without -K, then edit it under -K");
  Press("esc");
  const std::string before = UserOf("A", "own").Token;

  EditTags("A", "r1");
  Confirm();
  EXPECT_EQ(UserOf("A", "r1").Claims->Claims.Issuer, SigningKey("writer"));
  EXPECT_EQ(UserOf("A", "own").Token, before);
}

// A rename adds the user again under -K as well, when its own signer is the
// account's key: the note names the user by its new name and the old, and
// the signer it had, also when another user (a0, of the reader role) holds
// the same key.
TEST_F(RoleSignerModelTest, ARenameUnderKSaysWhenTheUsersSignerChanges) {
  const std::string key = UserOf("A", "own").Claims->Claims.Subject;
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "its key shared" : "its own key");
    if (shared) {
      temp_.Nsc({"delete", "user", "-a", "A", "-n", "w2"});
      temp_.Nsc({"add", "user", "-a", "A", "-n", "own", "-k", key});
      temp_.Nsc({"add", "user", "-a", "A", "-n", "a0", "-k", key, "-K", "reader"});
    }
    Session("writer");
    if (shared) {
      ASSERT_EQ(UserOf("A", "a0").Claims->Claims.Subject, key);
    }
    m_->renameUser(UserOf("A", "own"));
    Set("name", "w2");
    Press("ctrl+s");
    ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
    const std::vector<std::string>& notes = m_->plan.Notes;
    EXPECT_NE(std::find(notes.begin(), notes.end(),
                        "-K signs user w2 (renamed from own) again: its signer changes from the "
                        "account's own key to the signing key of role writer, so the permissions "
                        "and limits of the signing key of role writer apply instead of the user's "
                        "own"),
              notes.end())
        << base::Join(notes, "\n");
    EXPECT_EQ(std::count_if(notes.begin(), notes.end(),
                            [](const std::string& n) { return n.starts_with("-K signs"); }),
              1)
        << base::Join(notes, "\n");
    EXPECT_NE(Screen().find("Note: -K signs user w2 (renamed from own) again"), std::string::npos);
    Confirm();
    EXPECT_EQ(UserOf("A", "w2").Claims->Claims.Issuer, SigningKey("writer"));
    if (shared) {
      EXPECT_EQ(UserOf("A", "a0").Claims->Claims.Issuer, SigningKey("reader"));
    }
  }
}

}  // namespace
}  // namespace corvane::ui
