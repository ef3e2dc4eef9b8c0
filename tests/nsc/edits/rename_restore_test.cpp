// A user rename through the real nsc when something goes wrong: it goes by
// the row's file, is refused when the new user could not be added, puts the
// user back when the add fails, and runs nothing after a change on disk.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "nsc/arg_limits.h"
#include "nsc/edits/rename_store.h"
#include "nsc/edits/user.h"
#include "nsc/flags.h"
#include "nsc/plan_targets.h"

namespace corvane::nsc {
namespace {

std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

class RenameRestore : public RenameStore {
 protected:
  // Removes the account's own private key from the keystore.
  void DropAccountKey(const Store& s) {
    const std::string& pub = AccountIn(s, "A").Claims->Claims.Subject;
    ASSERT_TRUE(s.Keys.contains(pub));
    std::filesystem::remove(s.Keys.at(pub).KeyPath);
  }
};

// bob.jwt held an older copy of alice's JWT: the rename of row bob deleted
// alice, the user named inside it.
TEST_F(RenameRestore, GoesByTheRowsFileNotTheNameInsideItsJWT) {
  store_.Nsc({"add", "user", "-a", "A", "-n", "alice"});
  store_.Nsc({"add", "user", "-a", "A", "-n", "bob"});
  std::unique_ptr<Store> before = Reload();
  const User& alice = UserIn(*before, "A", "alice");
  std::filesystem::copy_file(alice.Path, UserIn(*before, "A", "bob").Path,
                             std::filesystem::copy_options::overwrite_existing);
  const std::string aliceJWT = bytesOf(alice.Path);

  std::unique_ptr<Store> s = Reload();
  const User& bob = UserIn(*s, "A", "bob");
  EXPECT_EQ(MisnamedAs(bob), "alice");
  Expected<Plan> plan =
      RenameUser("A", StoredUserOf(*s, bob), "carol", *bob.Claims, SignerOf(*s, bob));
  ASSERT_TRUE(plan.has_value()) << plan.error().Message();
  EXPECT_EQ(plan->Title, "Rename user bob to carol");
  EXPECT_EQ(plan->Cmds[0].Args, (ArgList{"delete", "user", "-a", "A", "-n", "bob", "--rm-creds"}));
  Run(*plan);

  std::unique_ptr<Store> after = Reload();
  EXPECT_EQ(bytesOf(UserIn(*after, "A", "alice").Path), aliceJWT);
  EXPECT_EQ(AccountIn(*after, "A").FindUser("bob"), nullptr);
  EXPECT_NE(AccountIn(*after, "A").FindUser("carol"), nullptr);
  EXPECT_TRUE(after->Creds.contains(UserIn(*after, "A", "alice").Claims->Claims.Subject));
}

// Without a key that could sign the new user the rename is refused; when
// nsc's key listing failed (a FIFO among the users stops it) the keys are
// not known to be missing, though they are there, and the refusal says so.
TEST_F(RenameRestore, IsRefusedWhenNoKeyCouldSignTheNewUser) {
  store_.Nsc({"add", "account", "-n", "B"});
  store_.Nsc({"add", "user", "-a", "B", "-n", "w"});
  const struct {
    std::string name;
    std::string account, user;
    std::function<void(const Store&)> prepare;
    std::string refusal;
  } cases[] = {
      {"the account key removed", "A", "u", [&](const Store& s) { DropAccountKey(s); },
       "no key that can sign user u again is in the keystore (neither the private key of "
       "account A nor its signing key): deleted, the user could not be added back"},
      {"the key listing failed", "B", "w",
       [&](const Store& s) {
         const std::filesystem::path users =
             std::filesystem::path(UserIn(s, "B", "w").Path).parent_path();
         ASSERT_EQ(mkfifo((users / "evil.jwt").c_str(), 0600), 0);
       },
       "nsc's key listing failed, so corvane cannot tell whether the keystore holds a key that "
       "can sign user w again (the private key of account B or its signing key): deleted, the "
       "user might not be added back"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare(*Reload());
    std::unique_ptr<Store> s = Reload();
    const User& u = UserIn(*s, c.account, c.user);
    Expected<Plan> plan =
        RenameUser(c.account, StoredUserOf(*s, u), "v", *u.Claims, SignerOf(*s, u));
    ASSERT_FALSE(plan.has_value());
    EXPECT_EQ(plan.error().Message(), c.refusal);
  }
}

// A creds file whose key the keystore does not hold is the only copy of the
// key: nsc's --rm-creds deleted it, and the renamed user could never connect
// again. The rename keeps it, and says so.
TEST_F(RenameRestore, KeepsACredsFileThatHoldsTheOnlyCopyOfTheKey) {
  std::unique_ptr<Store> before = Reload();
  const User& u = UserIn(*before, "A", "u");
  const std::string pub = u.Claims->Claims.Subject;
  const std::string credsPath = before->Creds.at(pub);
  const std::string creds = bytesOf(credsPath);
  ASSERT_TRUE(std::filesystem::remove(before->Keys.at(pub).KeyPath));

  std::unique_ptr<Store> s = Reload();
  const StoredUser stored = StoredUserOf(*s, UserIn(*s, "A", "u"));
  EXPECT_FALSE(stored.KeyStored);
  Plan plan = Rename(*s, "u", "w");
  EXPECT_EQ(plan.Cmds[0].Args, (ArgList{"delete", "user", "-a", "A", "-n", "u"}));
  EXPECT_EQ(plan.Notes.back(),
            "the keystore does not hold the user's private key: its creds "
            "file " +
                credsPath +
                " holds the only copy and stays, under the old name, with the "
                "old JWT");
  Run(plan);

  std::unique_ptr<Store> after = Reload();
  EXPECT_NE(AccountIn(*after, "A").FindUser("w"), nullptr);
  EXPECT_EQ(bytesOf(credsPath), creds);
}

// The add fails after the delete (the account's key went between preview
// and run): the user comes back byte for byte, creds file included, also
// when its name holds what a list flag of nsc would quote (a comma, a
// double quote), which nsc's generate creds takes as it is.
TEST_F(RenameRestore, PutsTheUserBackExactlyWhenTheAddFails) {
  store_.Nsc({"add", "user", "-a", "A", "-n", "a,b"});
  store_.Nsc({"add", "user", "-a", "A", "-n", "q\"x"});
  std::unique_ptr<Store> s = Reload();
  struct Case {
    std::string name;
    std::string path, jwt, credsPath, creds;
    Plan plan;
  };
  std::vector<Case> cases;
  for (const std::string name : {"u", "a,b", "q\"x"}) {
    const User& u = UserIn(*s, "A", name);
    const std::string credsPath = s->Creds.at(u.Claims->Claims.Subject);
    cases.push_back({name, u.Path, bytesOf(u.Path), credsPath, bytesOf(credsPath),
                     Rename(*s, name, name + "2")});
  }
  DropAccountKey(*s);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Result> results = c.plan.Execute(store_.Runner());
    EXPECT_TRUE(Failed(results));
    EXPECT_EQ(RestoreOutcome(results), Restored::Done);
    ASSERT_GE(results.size(), 3u);
    EXPECT_TRUE(results[0].OK());
    EXPECT_FALSE(results[1].OK());
    EXPECT_FALSE(results[1].Restore);
    for (size_t i = 2; i < results.size(); ++i) {
      EXPECT_TRUE(results[i].Restore) << i;
      EXPECT_TRUE(results[i].OK()) << results[i].Stdout << results[i].Stderr;
    }
    EXPECT_EQ(bytesOf(c.path), c.jwt);
    EXPECT_EQ(bytesOf(c.credsPath), c.creds);
    std::unique_ptr<Store> after = Reload();
    EXPECT_EQ(AccountIn(*after, "A").FindUser(c.name + "2"), nullptr);
  }
}

// 6,000 publish subjects are more than one argument may hold: the add
// restates them over --allow-pub repeated, and the new user has them all.
TEST_F(RenameRestore, RestatesALongListOverRepeatedFlags) {
  StringList subjects;
  for (int chunk = 0; chunk < 3; ++chunk) {
    StringList part;
    for (int i = 0; i < 2000; ++i) {
      part.push_back("payments.region." + std::to_string(chunk * 2000 + i) + ".>");
    }
    store_.Nsc({"edit", "user", "-a", "A", "-n", "u", "--allow-pub", csvList(part)});
    subjects.insert(subjects.end(), part.begin(), part.end());
  }
  ASSERT_GT(csvList(subjects).size(), kMaxArgBytes);
  std::unique_ptr<Store> s = Reload();
  const StringList stored = UserIn(*s, "A", "u").Claims->User.Perms.Pub.Allow;
  EXPECT_EQ(std::set<std::string>(stored.begin(), stored.end()),
            std::set<std::string>(subjects.begin(), subjects.end()));
  const Plan plan = Rename(*s, "u", "v");
  EXPECT_FALSE(plan.Refusal().has_value()) << plan.Refusal()->Message();
  Run(plan);
  std::unique_ptr<Store> after = Reload();
  EXPECT_EQ(AccountIn(*after, "A").FindUser("u"), nullptr);
  EXPECT_EQ(UserIn(*after, "A", "v").Claims->User.Perms.Pub.Allow, stored);
}

// One subject longer than an argument may hold cannot be split: the add
// could never run, so nothing runs.
TEST_F(RenameRestore, IsRefusedBeforeAnythingRunsWhenAnArgumentIsTooLong) {
  std::unique_ptr<Store> s = Reload();
  const User& u = UserIn(*s, "A", "u");
  jwt::UserClaims claims = *u.Claims;
  claims.User.Perms.Pub.Allow.push_back("payments." + std::string(kMaxArgBytes, 'x'));
  Expected<Plan> plan = RenameUser("A", StoredUserOf(*s, u), "v", claims, SignerOf(*s, u));
  ASSERT_TRUE(plan.has_value()) << plan.error().Message();
  plan->Sources = SourcesOf(*s, *plan);
  const std::optional<Error> refusal = plan->Refusal();
  ASSERT_TRUE(refusal.has_value());
  EXPECT_TRUE(refusal->Message().starts_with("command 2: the value of --allow-pub is "))
      << refusal->Message();
  const std::vector<Result> results = plan->Execute(store_.Runner());
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].OK());
  EXPECT_NE(Reload()->FindAccount("A")->FindUser("u"), nullptr);
}

// Edited in another terminal after the load, the user would be re-created
// without those changes by a plan built from the store as loaded.
TEST_F(RenameRestore, RunsNothingWhenTheUserChangedOnDiskSinceTheLoad) {
  std::unique_ptr<Store> s = Reload();
  const Plan plan = Rename(*s, "u", "v");
  store_.Nsc(
      {"edit", "user", "-a", "A", "-n", "u", "--allow-pub", "payments.>", "--tag", "audited"});

  const std::vector<Result> results = plan.Execute(store_.Runner());
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].OK());
  EXPECT_EQ(results[0].Err->Message(),
            "the store changed on disk since it was loaded (" + UserIn(*s, "A", "u").Path +
                " was rewritten): nothing was run, reload the store and make the change again");
  std::unique_ptr<Store> after = Reload();
  const User& u = UserIn(*after, "A", "u");
  EXPECT_EQ(u.Claims->User.Perms.Pub.Allow, StringList{"payments.>"});
  EXPECT_EQ(u.Claims->Claims.Tags, (StringList{"audited", "blue"}));
}

}  // namespace
}  // namespace corvane::nsc
