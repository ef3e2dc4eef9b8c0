// Which entities a plan's nsc commands name, against a store made by the
// real nsc where a directory and a file hold JWTs named for someone else.
#include "nsc/plan_targets.h"

#include <filesystem>

#include "nsc/edits/account.h"
#include "nsc/edits/exports.h"
#include "nsc/edits/live_store.h"
#include "nsc/edits/revocations.h"
#include "nsc/edits/user.h"

namespace corvane::nsc {
namespace {

class PlanTargets : public LiveStore {
 protected:
  void SetUp() override {
    store_.Nsc({"add", "operator", "-n", "OP"});
    for (const char* acct : {"A", "C"}) store_.Nsc({"add", "account", "-n", acct});
    for (const char* user : {"alice", "bob"}) store_.Nsc({"add", "user", "-a", "A", "-n", user});
    std::unique_ptr<Store> s = Reload();
    // Directory C holds account A's JWT; bob.jwt holds alice's.
    const auto over = std::filesystem::copy_options::overwrite_existing;
    std::filesystem::copy_file(AccountIn(*s, "A").Path, AccountIn(*s, "C").Path, over);
    std::filesystem::copy_file(UserIn(*s, "A", "alice").Path, UserIn(*s, "A", "bob").Path, over);
  }
};

TEST_F(PlanTargets, NamesTheEntitiesWhoseJWTHoldsAnotherName) {
  std::unique_ptr<Store> s = Reload();
  EXPECT_EQ(MisnamedAs(AccountIn(*s, "C")), "A");
  EXPECT_EQ(MisnamedAs(AccountIn(*s, "A")), std::nullopt);
  EXPECT_EQ(MisnamedAs(UserIn(*s, "A", "bob")), "alice");
  EXPECT_EQ(MisnamedAs(UserIn(*s, "A", "alice")), std::nullopt);
  EXPECT_EQ(MisnamedWarning(AccountIn(*s, "C")),
            "its JWT is named \"A\": nsc would write any change to it as account \"A\", so "
            "corvane changes it only by a rename");
  EXPECT_EQ(MisnamedWarning(AccountIn(*s, "A")), "");
}

// What nsc does with such an entity: `edit account -n C` rewrites A.
TEST_F(PlanTargets, NscWritesAnAccountByTheNameInsideItsJWT) {
  store_.Nsc({"edit", "account", "-n", "C", "--conns", "5"});
  std::unique_ptr<Store> s = Reload();
  EXPECT_EQ(AccountIn(*s, "A").Claims->Limits.Conn, 5);
  EXPECT_EQ(AccountIn(*s, "C").Claims->Limits.Conn, -1);
}

TEST_F(PlanTargets, RefusesEveryPlanThatWouldMakeNscWriteAnotherName) {
  std::unique_ptr<Store> s = Reload();
  AccountSpec c = AccountSpecFrom("C", nullptr);
  AccountSpec fewer = c;
  fewer.Conns = 5;
  ExportSpec exp;
  exp.Account = "C";
  exp.Subject = "orders.>";
  UserSpec bob = UserSpecFrom("A", "bob", nullptr);
  UserSpec tagged = bob;
  tagged.Tags = {"t"};
  const std::string refusedC =
      "account \"C\" holds a JWT named \"A\": nsc would write this change as account \"A\", not "
      "\"C\"; nothing was changed";
  const std::string refusedBob =
      "user \"bob\" holds a JWT named \"alice\": nsc would write this change as user \"alice\", "
      "not \"bob\"; nothing was changed";
  const struct {
    const char* name;
    Plan plan;
    std::string refusal;  // empty: allowed
  } cases[] = {
      {"edit account", EditAccount(c, fewer), refusedC},
      {"add export", AddExport(exp), refusedC},
      {"revoke a user", RevokeKey("C", "UABC"), refusedC},
      {"edit user", EditUser(bob, tagged), refusedBob},
      {"delete and revoke a user of A", DeleteUser("A", "bob", true, false, false), ""},
      {"delete a user", DeleteUser("A", "bob", false, true, false), ""},
      {"rename the account", RenameAccount("C", "D", false), ""},
      {"delete the account", DeleteAccount("C", false, false, false, false), ""},
      {"edit another account",
       EditAccount(AccountSpecFrom("A", nullptr),
                   [] {
                     AccountSpec a = AccountSpecFrom("A", nullptr);
                     a.Conns = 5;
                     return a;
                   }()),
       ""},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    const std::optional<Error> err = CheckTargets(*s, tc.plan);
    EXPECT_EQ(err ? err->Message() : "", tc.refusal);
  }
}

TEST_F(PlanTargets, SourcesAreTheFilesTheCommandsNameEachOnce) {
  std::unique_ptr<Store> s = Reload();
  const Account& a = AccountIn(*s, "A");
  const User& alice = UserIn(*s, "A", "alice");
  Plan plan = DeleteUser("A", "alice", true, false, false);
  plan.Add("again", {"edit", "user", "-a", "A", "-n", "alice", "--tag", "t"});
  plan.Add("new", {"add", "user", "-a", "A", "-n", "zed"});
  plan.Add("op", {"edit", "operator", "--tag", "t"});
  plan.Add("gone", {"edit", "user", "-a", "A", "-n", "nobody"});
  EXPECT_EQ(SourcesOf(*s, plan),
            (std::vector<SourceFile>{
                {a.Path, a.Token}, {alice.Path, alice.Token}, {s->Op->Path, s->Op->Token}}));
}

}  // namespace
}  // namespace corvane::nsc
