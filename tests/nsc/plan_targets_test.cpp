// Which entities a plan's nsc commands name, against a store made by the
// real nsc where a directory and a file hold JWTs named for someone else.
#include "nsc/plan_targets.h"

#include <filesystem>
#include <fstream>

#include "nsc/dump.h"
#include "nsc/edits/account.h"
#include "nsc/edits/exports.h"
#include "nsc/edits/jwt_files.h"
#include "nsc/edits/live_store.h"
#include "nsc/edits/operator.h"
#include "nsc/edits/revocations.h"
#include "nsc/edits/user.h"
#include "nsc/fileio.h"

namespace corvane::nsc {
namespace {

// A store made by the real nsc with accounts A and C and users alice and bob under A. C's file is
// then overwritten with A's JWT and bob's with alice's, so two entities sit under one name while
// their JWTs carry another.
class PlanTargets : public LiveStore {
 protected:
  void SetUp() override {
    store_.Nsc({"add", "operator", "-n", "OP"});
    for (const char* acct : {"A", "C"}) store_.Nsc({"add", "account", "-n", acct});
    for (const char* user : {"alice", "bob"}) store_.Nsc({"add", "user", "-a", "A", "-n", user});
    // The store is reloaded to learn the file paths nsc chose before copying over them.
    std::unique_ptr<Store> s = Reload();
    // Directory C holds account A's JWT; bob.jwt holds alice's.
    const auto over = std::filesystem::copy_options::overwrite_existing;
    std::filesystem::copy_file(AccountIn(*s, "A").Path, AccountIn(*s, "C").Path, over);
    std::filesystem::copy_file(UserIn(*s, "A", "alice").Path, UserIn(*s, "A", "bob").Path, over);
  }
};

// MisnamedAs gives the name inside the JWT when it differs from the entity's name, and nullopt
// otherwise. MisnamedWarning is empty for an entity that is named correctly.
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
  // Shows the behaviour the checks guard against: editing C through nsc changes A's limits, while
  // C's copy keeps -1.
  store_.Nsc({"edit", "account", "-n", "C", "--conns", "5"});
  std::unique_ptr<Store> s = Reload();
  EXPECT_EQ(AccountIn(*s, "A").Claims->Limits.Conn, 5);
  EXPECT_EQ(AccountIn(*s, "C").Claims->Limits.Conn, -1);
}

// Plans whose commands make nsc write C or bob are refused with the name found inside the JWT.
// Deleting bob, renaming C and editing A are allowed.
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
      // nsc expires the account in place before it deletes it: it would expire A.
      {"delete the account", DeleteAccount("C", false, false, false, false), refusedC},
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
    // An allowed plan gives no error, and it is compared as the empty string.
    const std::optional<Error> err = CheckTargets(*s, tc.plan);
    EXPECT_EQ(err ? err->Message() : "", tc.refusal);
  }
}

// SourcesOf lists the JWT file and token of each existing entity the commands name. alice is named
// twice but listed once, and zed and nobody have no file, so they add nothing.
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

// A store whose user u2 and account B keep their JWTs outside it, behind
// symbolic links (a JWT shared with another store, say).
class LinkedJWTs : public LiveStore {
 protected:
  // Accounts A and B, users u1 and u2 under A. u2's and B's JWTs are then moved to an "elsewhere"
  // directory and replaced by symbolic links.
  void SetUp() override {
    store_.Nsc({"add", "operator", "-n", "OP"});
    for (const char* acct : {"A", "B"}) store_.Nsc({"add", "account", "-n", acct});
    for (const char* user : {"u1", "u2"}) store_.Nsc({"add", "user", "-a", "A", "-n", user});
    std::unique_ptr<Store> s = Reload();
    elsewhere_ = store_.Dir() / "elsewhere";
    std::filesystem::create_directories(elsewhere_);
    userFile_ = link(UserIn(*s, "A", "u2").Path, "u2.jwt");
    accountFile_ = link(AccountIn(*s, "B").Path, "B.jwt");
  }

  // Moves the file out of the store and leaves a link to it in its place.
  std::string link(const std::string& path, const std::string& name) {
    // The file is renamed out first, then a link is created at the old path, so nsc still finds an
    // entry there. The outside path is returned for the tests to compare.
    const std::string outside = (elsewhere_ / name).string();
    std::filesystem::rename(path, outside);
    std::filesystem::create_symlink(outside, path);
    return outside;
  }

  std::filesystem::path elsewhere_;
  std::string userFile_, accountFile_;
};

// What nsc does with such a user: an edit rewrites the file the link points to.
TEST_F(LinkedJWTs, NscWritesAnEditThroughTheLink) {
  // The outside file's text before the edit. A change after it shows that nsc wrote through the
  // link instead of replacing it.
  const std::string before = *ReadFile(userFile_);
  store_.Nsc({"edit", "user", "-a", "A", "-n", "u2", "--tag", "t"});
  EXPECT_NE(*ReadFile(userFile_), before);
  // The store path is still a link after the edit.
  EXPECT_FALSE(LinkTarget(UserIn(*Reload(), "A", "u2").Path).empty());
}

// After loading, LinkTarget holds the outside path only for the linked entities, and the linked
// user is still verified.
TEST_F(LinkedJWTs, LoadMarksTheLinkedJWTsAndTheDumpsShowThem) {
  std::unique_ptr<Store> s = Reload();
  EXPECT_EQ(UserIn(*s, "A", "u2").LinkTarget, userFile_);
  EXPECT_TRUE(UserIn(*s, "A", "u2").Verified);
  EXPECT_EQ(UserIn(*s, "A", "u1").LinkTarget, "");
  EXPECT_EQ(AccountIn(*s, "B").LinkTarget, accountFile_);
  EXPECT_EQ(AccountIn(*s, "A").LinkTarget, "");
  EXPECT_EQ(s->Op->LinkTarget, "");
  EXPECT_EQ(LinkWarning(userFile_), "its JWT file is a symbolic link to \"" + userFile_ +
                                        "\": nsc would write any change to it through the "
                                        "link, so corvane does not change it");
  EXPECT_EQ(LinkWarning(""), "");

  const Dump d = BuildDump(*s, Now(), std::chrono::hours(720));
  const std::string json = d.JSON();
  EXPECT_NE(json.find("\"jwt_link\": \"" + userFile_ + "\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"jwt_link\": \"" + accountFile_ + "\""), std::string::npos) << json;
  const std::string tree = d.Tree(Now());
  EXPECT_NE(tree.find("[JWT is a link to " + userFile_ + "]"), std::string::npos) << tree;
  EXPECT_NE(tree.find("JWT is a link to " + accountFile_), std::string::npos) << tree;
  // The tree holds exactly two '[' characters, so only the two linked entities carry a bracketed
  // mark.
  EXPECT_EQ(std::count(tree.begin(), tree.end(), '['), 2) << tree;
}

// Edits, revocations, deletes and pulls that touch u2 or B are refused. Deleting u2 and renaming B
// are allowed, and so is pulling A alone.
TEST_F(LinkedJWTs, RefusesEveryPlanThatWouldWriteThroughALink) {
  std::unique_ptr<Store> s = Reload();
  const std::string userLink = UserIn(*s, "A", "u2").Path;
  const std::string accountLink = AccountIn(*s, "B").Path;
  UserSpec u2 = UserSpecFrom("A", "u2", nullptr);
  UserSpec tagged = u2;
  tagged.Tags = {"t"};
  AccountSpec b = AccountSpecFrom("B", nullptr);
  AccountSpec fewer = b;
  fewer.Conns = 5;
  const std::string refusedU2 = "the JWT file of user \"u2\" of account \"A\", \"" + userLink +
                                "\", is a symbolic link to \"" + userFile_ +
                                "\": nsc would write this change through the link; nothing was "
                                "changed";
  const std::string refusedB = "the JWT file of account \"B\", \"" + accountLink +
                               "\", is a symbolic link to \"" + accountFile_ +
                               "\": nsc would write this change through the link; nothing was "
                               "changed";
  // An import of u2 (its own JWT, as a user would bring it back) writes u2.
  const std::string copy = (store_.Dir() / "u2-copy.jwt").string();
  // A private copy of u2's JWT placed in the store directory. Importing it with the overwrite flag
  // would write u2's linked file.
  std::filesystem::copy_file(userFile_, copy);
  // The refusal names the store path, built from the operator's directory, which is the same file
  // as userLink.
  const std::string refusedImport =
      "the JWT file of user \"u2\" of account \"A\", \"" + s->Op->Dir + "/accounts/A/users/u2.jwt" +
      "\", is a symbolic link to \"" + userFile_ +
      "\": nsc would write this change through the link; nothing was changed";
  const struct {
    const char* name;
    Plan plan;
    std::string refusal;  // empty: allowed
  } cases[] = {
      {"edit the user", EditUser(u2, tagged), refusedU2},
      {"edit another user",
       EditUser(UserSpecFrom("A", "u1", nullptr),
                [] {
                  UserSpec u = UserSpecFrom("A", "u1", nullptr);
                  u.Tags = {"t"};
                  return u;
                }()),
       ""},
      {"import over the user", ImportUser(copy, true, false), refusedImport},
      {"delete the user: only the link goes", DeleteUser("A", "u2", false, true, false), ""},
      {"edit the account", EditAccount(b, fewer), refusedB},
      {"revoke a user of the account", RevokeKey("B", "UABC"), refusedB},
      {"delete the account: nsc expires it first", DeleteAccount("B", false, false, false, false),
       refusedB},
      {"rename the account: nsc copies it", RenameAccount("B", "D", false), ""},
      {"pull every account", Pull("", true, false), refusedB},
      {"pull the account", Pull("B", false, false), refusedB},
      {"pull another account", Pull("A", false, false), ""},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    const std::optional<Error> err = CheckTargets(*s, tc.plan);
    EXPECT_EQ(err ? err->Message() : "", tc.refusal);
  }
}

// An import from a file gives nsc a private copy written only when the plan
// runs, so the file nsc would write is worked out from the bytes read: a JWT
// file's or a creds file's, over a linked user or account.
TEST_F(LinkedJWTs, AnImportFromAPrivateCopyIsRefusedOverALink) {
  std::unique_ptr<Store> s = Reload();
  std::string u2, b;
  {
    // Each linked file's first line is read as the token.
    std::ifstream in(userFile_);
    std::getline(in, u2);
  }
  {
    std::ifstream in(accountFile_);
    std::getline(in, b);
  }
  // A creds file wrapping u2's token. The JWT found in it must lead to the same refusal as the
  // bare token.
  const std::string creds = "-----BEGIN NATS USER JWT-----\n" + u2 +
                            "\n------END NATS USER JWT------\n\n************************* "
                            "IMPORTANT *************************\n";
  const std::string linkedU2 = "the JWT file of user \"u2\" of account \"A\", \"" + s->Op->Dir +
                               "/accounts/A/users/u2.jwt\", is a symbolic link to \"" + userFile_ +
                               "\": nsc would write this change through the link; nothing was "
                               "changed";
  const std::string linkedB = "the JWT file of account \"B\", \"" + s->Op->Dir +
                              "/accounts/B/B.jwt\", is a symbolic link to \"" + accountFile_ +
                              "\": nsc would write this change through the link; nothing was "
                              "changed";
  const std::string u1 = UserIn(*s, "A", "u1").Token;
  const struct {
    const char* name;
    bool account;
    std::string text;
    std::string refusal;
  } cases[] = {
      {"the user's JWT", false, u2, linkedU2},     {"the user's creds", false, creds, linkedU2},
      {"another user's JWT", false, u1, ""},       {"the account's JWT", true, b, linkedB},
      {"no JWT at all", false, "not a token", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // JWTIn takes the JWT out of the given text. ImportThroughLink then decides, from the claims
    // read, which store file nsc would write and whether that file is a link.
    const std::optional<Error> err = ImportThroughLink(*s, c.account, JWTIn(c.text));
    EXPECT_EQ(err ? err->Message() : "", c.refusal);
  }
}

TEST_F(LinkedJWTs, RefusesToWriteAnOperatorJWTThatIsALink) {
  std::unique_ptr<Store> s = Reload();
  const std::string opLink = s->Op->Path;
  // The operator's JWT is linked too, and the store is reloaded so that LinkTarget records it.
  const std::string opFile = link(opLink, "OP.jwt");
  s = Reload();
  EXPECT_EQ(s->Op->LinkTarget, opFile);
  const OperatorSpec loaded = OperatorSpecFrom("OP", &*s->Op->Claims, "");
  OperatorSpec tagged = loaded;
  tagged.Tags = {"t"};
  const std::string refused = "the JWT file of operator \"OP\", \"" + opLink +
                              "\", is a symbolic link to \"" + opFile +
                              "\": nsc would write this change through the link; nothing was "
                              "changed";
  // Editing the operator and pulling every account both write the operator's JWT, so both are
  // refused with the same text.
  for (const Plan& plan : {EditOperator(loaded, tagged), Pull("", true, false)}) {
    SCOPED_TRACE(plan.Title);
    const std::optional<Error> err = CheckTargets(*s, plan);
    EXPECT_EQ(err ? err->Message() : "", refused);
  }
  // Pulling account A alone leaves the operator's file untouched and is allowed.
  const std::optional<Error> one = CheckTargets(*s, Pull("A", false, false));
  EXPECT_FALSE(one) << one->Message();
}

// Deleting or renaming removes the link, never the file it points to.
TEST_F(LinkedJWTs, TheAllowedPlansLeaveTheLinkedFilesAlone) {
  // Outside contents before the allowed plans run, so the test can check they are unchanged byte
  // for byte afterwards.
  const std::string user = *ReadFile(userFile_);
  const std::string account = *ReadFile(accountFile_);
  Run(DeleteUser("A", "u2", false, true, false));
  Run(RenameAccount("B", "D", false));
  std::unique_ptr<Store> s = Reload();
  EXPECT_EQ(AccountIn(*s, "A").FindUser("u2"), nullptr);
  // The renamed account D is a plain file, so the rename copied the contents rather than moving
  // the link.
  EXPECT_EQ(AccountIn(*s, "D").LinkTarget, "");
  EXPECT_EQ(*ReadFile(userFile_), user);
  EXPECT_EQ(*ReadFile(accountFile_), account);
}

}  // namespace
}  // namespace corvane::nsc
