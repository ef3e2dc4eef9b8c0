// Deleting a user or an account with its private keys, through the real nsc,
// when other JWTs of the store use some of those keys.
#include "nsc/edits/shared_keys.h"
#include "nsc/edits/revocations.h"

#include <filesystem>

#include "nsc/claims.h"
#include "nsc/edits/account.h"
#include "nsc/edits/live_store.h"
#include "nsc/edits/operator.h"
#include "nsc/edits/revocations.h"
#include "nsc/edits/user.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;

// Account A with alice and bob, bob added with alice's public key; account B
// with carol, added with the key of A's user dave, and a signing key of A.
class SharedKeys : public LiveStore {
 protected:
  void SetUp() override {
    store_.Nsc({"add", "operator", "-n", "OP"});
    store_.Nsc({"add", "account", "-n", "A"});
    store_.Nsc({"edit", "account", "-n", "A", "--sk", "generate"});
    store_.Nsc({"add", "user", "-a", "A", "-n", "alice"});
    store_.Nsc({"add", "user", "-a", "A", "-n", "dave"});
    std::unique_ptr<Store> s = Reload();
    alice_ = UserIn(*s, "A", "alice").Claims->Claims.Subject;
    dave_ = UserIn(*s, "A", "dave").Claims->Claims.Subject;
    store_.Nsc({"add", "user", "-a", "A", "-n", "bob", "-k", alice_});
    store_.Nsc({"add", "account", "-n", "B"});
    store_.Nsc({"add", "user", "-a", "B", "-n", "carol", "-k", dave_});
    store_.Nsc({"add", "user", "-a", "B", "-n", "erin"});
  }

  // Whether nsc still has the user's seed: it writes its creds file from it.
  bool hasSeed(const std::string& account, const std::string& user) {
    const Result creds = store_.Runner().Run({"generate", "creds", "-a", account, "-n", user});
    return creds.OK() && creds.Output().find("BEGIN USER NKEY SEED") != std::string::npos;
  }

  std::string alice_, dave_;
};

TEST_F(SharedKeys, DeleteUserKeepsAKeyAnotherUserUses) {
  std::unique_ptr<Store> s = Reload();
  Plan plan = DeleteUser("A", "alice", false, true, true);
  KeepSharedKeys(plan, *s, UserIn(*s, "A", "alice"));
  ASSERT_EQ(plan.Cmds.size(), 1u);
  EXPECT_EQ(plan.Cmds[0].Args, (ArgList{"delete", "user", "-a", "A", "-n", "alice", "--rm-creds"}));
  EXPECT_EQ(plan.Notes, StringList{"the private key " + ShortKey(alice_) +
                                   " of alice (used by user bob of account A) stays in the "
                                   "keystore because another JWT uses it"});
  Run(plan);
  EXPECT_EQ(Reload()->FindAccount("A")->FindUser("alice"), nullptr);
  EXPECT_TRUE(hasSeed("A", "bob"));
}

TEST_F(SharedKeys, DeleteUserRemovesAKeyNoOtherJWTUses) {
  std::unique_ptr<Store> s = Reload();
  const std::string erin = UserIn(*s, "B", "erin").Claims->Claims.Subject;
  const std::string path = s->Keys.at(erin).KeyPath;
  Plan plan = DeleteUser("B", "erin", false, false, true);
  const Plan built = plan;
  KeepSharedKeys(plan, *s, UserIn(*s, "B", "erin"));
  EXPECT_EQ(plan.Cmds[0].Args, built.Cmds[0].Args);
  EXPECT_TRUE(plan.Notes.empty());
  Run(plan);
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(SharedKeys, DeleteAccountKeepsTheKeysOthersUseAndRemovesTheRest) {
  std::unique_ptr<Store> s = Reload();
  const Account& a = AccountIn(*s, "A");
  const std::string account = a.Claims->Claims.Subject;
  const std::string signer = a.Claims->SigningKeys.begin()->first;
  Plan plan = DeleteAccount("A", false, true, true, false);
  KeepSharedKeys(plan, *s, a);
  ASSERT_EQ(plan.Cmds.size(), 2u);
  EXPECT_EQ(plan.Cmds[0].Args,
            (ArgList{"delete", "account", "-n", "A", "--revoke=false", "--rm-creds"}));
  // alice's key goes: only bob, deleted with her, uses it too.
  std::vector<std::string> gone = {s->Keys.at(account).KeyPath, s->Keys.at(signer).KeyPath,
                                   s->Keys.at(alice_).KeyPath};
  std::sort(gone.begin(), gone.end());
  ArgList shown{"rm"};
  shown.insert(shown.end(), gone.begin(), gone.end());
  EXPECT_TRUE(plan.Cmds[1].Local);
  EXPECT_EQ(plan.Cmds[1].Args, shown);
  EXPECT_EQ(plan.Cmds[1].Desc,
            "remove the 3 private key(s) of the account, its signing keys and its users that no "
            "other JWT uses");
  EXPECT_EQ(plan.Notes, StringList{"1 private key(s) stay in the keystore because other JWTs use "
                                   "them: " +
                                   ShortKey(dave_) + " of dave (used by user carol of account B)"});
  const std::string daveKey = s->Keys.at(dave_).KeyPath;
  Run(plan);
  EXPECT_EQ(Reload()->FindAccount("A"), nullptr);
  for (const std::string& path : gone) EXPECT_FALSE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::exists(daveKey));
  EXPECT_TRUE(hasSeed("B", "carol"));
}

TEST_F(SharedKeys, DeleteAccountKeepsItsCommandWhenNoKeyIsShared) {
  // carol holds the key of dave, who stays in A.
  std::unique_ptr<Store> s = Reload();
  Plan shared = DeleteAccount("B", false, false, true, false);
  KeepSharedKeys(shared, *s, AccountIn(*s, "B"));
  ASSERT_EQ(shared.Cmds.size(), 2u);
  EXPECT_EQ(shared.Cmds[0].Args, (ArgList{"delete", "account", "-n", "B", "--revoke=false"}));
  const std::string account = AccountIn(*s, "B").Claims->Claims.Subject;
  const std::string erin = UserIn(*s, "B", "erin").Claims->Claims.Subject;
  std::vector<std::string> gone = {s->Keys.at(account).KeyPath, s->Keys.at(erin).KeyPath};
  std::sort(gone.begin(), gone.end());
  EXPECT_EQ(shared.Cmds[1].Args, (ArgList{"rm", gone[0], gone[1]}));

  // Without --rm-nkey there is nothing to keep.
  Plan plain = DeleteAccount("B", false, false, false, false);
  KeepSharedKeys(plain, *s, AccountIn(*s, "B"));
  EXPECT_EQ(plain.Cmds.size(), 1u);
  EXPECT_TRUE(plain.Notes.empty());

  store_.Nsc({"delete", "user", "-a", "B", "-n", "carol"});
  s = Reload();
  Plan alone = DeleteAccount("B", false, false, true, false);
  const Plan built = alone;
  KeepSharedKeys(alone, *s, AccountIn(*s, "B"));
  ASSERT_EQ(alone.Cmds.size(), 1u);
  EXPECT_EQ(alone.Cmds[0].Args, built.Cmds[0].Args);
  EXPECT_TRUE(alone.Notes.empty());
  Run(alone);
  for (const std::string& path : gone) EXPECT_FALSE(fs::exists(path)) << path;
}

// A key kept is named by whose it is in what the delete removes, not by
// another entity that shares it: bob holds alice's key, carol dave's.
TEST_F(SharedKeys, AKeptKeyIsNamedByTheDeletedUserWhoseKeyItIs) {
  std::unique_ptr<Store> s = Reload();
  Plan user = DeleteUser("A", "bob", false, false, true);
  KeepSharedKeys(user, *s, UserIn(*s, "A", "bob"));
  EXPECT_EQ(user.Notes, StringList{"the private key " + ShortKey(alice_) +
                                   " of bob (used by user alice of account A) stays in the "
                                   "keystore because another JWT uses it"});
  Plan account = DeleteAccount("B", false, false, true, false);
  KeepSharedKeys(account, *s, AccountIn(*s, "B"));
  ASSERT_FALSE(account.Notes.empty());
  EXPECT_EQ(account.Notes.front(),
            "1 private key(s) stay in the keystore because other JWTs use them: " +
                ShortKey(dave_) + " of carol (used by user dave of account A)");
}

// nsc revokes a deleted user by its public key: the other users of its
// account that hold the same key are revoked with it, and the plan says so;
// a user of another account is not.
TEST_F(SharedKeys, ARevocationNamesTheUsersOfTheAccountThatShareTheKey) {
  std::unique_ptr<Store> s = Reload();
  store_.Nsc({"add", "user", "-a", "A", "-n", "cyd", "-k", alice_});
  s = Reload();
  struct Case {
    std::string account, user;
    bool revoke;
    StringList notes;
  };
  const Case cases[] = {
      {"A",
       "alice",
       true,
       {"the revocation is of the public key " + ShortKey(alice_) +
        ", which users bob, cyd of account A share: it revokes them too"}},
      {"A",
       "cyd",
       true,
       {"the revocation is of the public key " + ShortKey(alice_) +
        ", which users alice, bob of account A share: it revokes them too"}},
      {"A",
       "dave",
       true,
       {}},  // carol holds dave's key in account B, whose revocations are its own
      {"A", "alice", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    Plan plan = DeleteUser(c.account, c.user, c.revoke, false, false);
    NoteSharedRevocation(plan, *s, UserIn(*s, c.account, c.user));
    EXPECT_EQ(plan.Notes, c.notes);
  }
  store_.Nsc({"delete", "user", "-a", "A", "-n", "cyd"});
  s = Reload();
  Plan one = DeleteUser("A", "bob", true, false, false);
  NoteSharedRevocation(one, *s, UserIn(*s, "A", "bob"));
  EXPECT_EQ(one.Notes, StringList{"the revocation is of the public key " + ShortKey(alice_) +
                                  ", which user alice of account A shares: it revokes alice too"});

  // "v" revokes the key, and takes its revocation back, for alice as well.
  Plan revoke = RevokeUser("A", "bob", alice_);
  NoteSharedRevocation(revoke, *s, UserIn(*s, "A", "bob"));
  EXPECT_EQ(revoke.Notes, one.Notes);
  Plan unrevoke = UnrevokeKey("A", alice_);
  NoteSharedRevocation(unrevoke, *s, UserIn(*s, "A", "bob"));
  EXPECT_EQ(unrevoke.Notes,
            StringList{"the revocation is of the public key " + ShortKey(alice_) +
                       ", which user alice of account A shares: taking it back lets alice in "
                       "again too"});
  Plan other = UnrevokeKey("A", dave_);
  NoteSharedRevocation(other, *s, UserIn(*s, "A", "bob"));
  EXPECT_EQ(other.Notes, StringList{});
}

}  // namespace
}  // namespace corvane::nsc
