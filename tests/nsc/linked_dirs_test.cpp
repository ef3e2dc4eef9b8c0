// Directories of the store that are symbolic links, against stores made by
// the real nsc: an account's users directory, an account's own directory,
// the accounts directory and the operator's directory moved out of the store
// and linked back. nsc writes through every one of them; the load marks
// them and the plans that would write or delete under them are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "nsc/dump.h"
#include "nsc/edits/account.h"
#include "nsc/edits/live_store.h"
#include "nsc/edits/operator.h"
#include "nsc/edits/revocations.h"
#include "nsc/edits/user.h"
#include "nsc/fileio.h"
#include "nsc/plan_targets.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;

// The contents of every file under dir, by path, to tell whether nsc touched
// anything there.
std::map<std::string, std::string> filesUnder(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) out[e.path().string()] = *ReadFile(e.path().string());
  }
  return out;
}

size_t countOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Tags a user of the store: a plan that writes the user's JWT.
Plan tagUser(const std::string& account, const std::string& user) {
  const UserSpec spec = UserSpecFrom(account, user, nullptr);
  UserSpec tagged = spec;
  tagged.Tags = {"t"};
  return EditUser(spec, tagged);
}

// Limits an account's connections: a plan that writes the account's JWT.
Plan limitConns(const std::string& account) {
  const AccountSpec spec = AccountSpecFrom(account, nullptr);
  AccountSpec fewer = spec;
  fewer.Conns = 5;
  return EditAccount(spec, fewer);
}

class LinkedDirs : public LiveStore {
 protected:
  // Accounts A (users u1, u2), B (user b1) and C (user c1); A's users
  // directory and B's own directory live outside the store, linked back.
  void SetUp() override {
    MakeStore();
    LinkDirs();
  }

  void MakeStore() {
    store_.Nsc({"add", "operator", "-n", "OP"});
    for (const char* acct : {"A", "B", "C"}) store_.Nsc({"add", "account", "-n", acct});
    for (const char* user : {"u1", "u2"}) store_.Nsc({"add", "user", "-a", "A", "-n", user});
    store_.Nsc({"add", "user", "-a", "B", "-n", "b1"});
    store_.Nsc({"add", "user", "-a", "C", "-n", "c1"});
    accounts_ = store_.Dir() / "OP" / "accounts";
    elsewhere_ = store_.Dir() / "elsewhere";
    fs::create_directories(elsewhere_);
  }

  void LinkDirs() {
    usersOut_ = moveOut(accounts_ / "A" / "users", "users");
    accountOut_ = moveOut(accounts_ / "B", "B");
  }

  // Moves the directory out of the store and leaves a link to it in its place.
  std::string moveOut(const fs::path& dir, const std::string& name) {
    const fs::path outside = elsewhere_ / name;
    fs::rename(dir, outside);
    fs::create_directory_symlink(outside, dir);
    return outside.string();
  }

  std::string refusal(const std::string& what, const std::string& file, const std::string& dir,
                      const std::string& target) {
    return "the JWT file of " + what + ", \"" + file + "\", lies in \"" + dir +
           "\", a symbolic link to \"" + target +
           "\": nsc would write this change through the link; nothing was changed";
  }

  fs::path accounts_, elsewhere_;
  std::string usersOut_, accountOut_;
};

// What nsc does with them: an edit of a user of A rewrites its JWT outside
// the store, and so does a revocation in B.
TEST_F(LinkedDirs, NscWritesThroughALinkedUsersDirectoryAndAccountDirectory) {
  const auto before = filesUnder(elsewhere_);
  store_.Nsc({"edit", "user", "-a", "A", "-n", "u1", "--tag", "t"});
  const auto after = filesUnder(elsewhere_);
  EXPECT_NE(after.at(usersOut_ + "/u1.jwt"), before.at(usersOut_ + "/u1.jwt"));
  store_.Nsc({"revocations", "add-user", "-a", "B", "-n", "b1"});
  EXPECT_NE(filesUnder(elsewhere_).at(accountOut_ + "/B.jwt"), before.at(accountOut_ + "/B.jwt"));
}

TEST_F(LinkedDirs, LoadMarksTheLinkedDirectoriesAndTheDumpsShowThem) {
  std::unique_ptr<Store> s = Reload();
  const Account& a = AccountIn(*s, "A");
  const Account& b = AccountIn(*s, "B");
  const Account& c = AccountIn(*s, "C");
  EXPECT_EQ(a.LinkedDir.Path, a.Dir + "/users");
  EXPECT_EQ(a.LinkedDir.Target, usersOut_);
  EXPECT_EQ(LinkedDirName(a), "users directory");
  // B is read through its link, users and all, as nsc reads it.
  EXPECT_EQ(b.LinkedDir.Path, b.Dir);
  EXPECT_EQ(b.LinkedDir.Target, accountOut_);
  EXPECT_EQ(LinkedDirName(b), "directory");
  EXPECT_TRUE(b.Verified);
  EXPECT_NE(b.FindUser("b1"), nullptr);
  EXPECT_TRUE(c.LinkedDir.empty());
  EXPECT_TRUE(s->Op->LinkedDir.empty());
  EXPECT_EQ(LinkedDirName(c), "");

  // The users see the link they lie under; A's own JWT does not.
  EXPECT_EQ(JWTLinkOf(UserIn(*s, "A", "u1")).Path, a.Dir + "/users");
  EXPECT_EQ(JWTLinkOf(UserIn(*s, "B", "b1")).Path, b.Dir);
  EXPECT_TRUE(JWTLinkOf(a).empty());
  EXPECT_TRUE(JWTLinkOf(UserIn(*s, "C", "c1")).empty());
  EXPECT_EQ(LinkWarning(UserIn(*s, "A", "u1").Path, JWTLinkOf(UserIn(*s, "A", "u1"))),
            "its JWT file lies in \"" + a.Dir + "/users\", a symbolic link to \"" + usersOut_ +
                "\": nsc would write any change to it through the link, so corvane does not "
                "change it");
  EXPECT_EQ(LinkedDirWarning(a), "its users directory, \"" + a.Dir +
                                     "/users\", is a symbolic link to \"" + usersOut_ +
                                     "\": nsc would write the JWTs of its users through the "
                                     "link, so corvane changes none of them");
  EXPECT_EQ(LinkedDirWarning(c), "");

  const Dump d = BuildDump(*s, Now(), std::chrono::hours(720));
  const std::string json = d.JSON();
  for (const std::string& want :
       {"\"path\": \"" + a.Dir + "/users\"", "\"target\": \"" + usersOut_ + "\"",
        "\"path\": \"" + b.Dir + "\"", "\"target\": \"" + accountOut_ + "\""}) {
    EXPECT_NE(json.find(want), std::string::npos) << want << "\n" << json;
  }
  EXPECT_EQ(countOf(json, "\"dir_link\": {"), 2u) << json;
  const std::string tree = d.Tree(Now());
  EXPECT_NE(tree.find("[users directory is a link to " + usersOut_ + "]"), std::string::npos)
      << tree;
  EXPECT_NE(tree.find("directory is a link to " + accountOut_ + "]"), std::string::npos) << tree;
  EXPECT_EQ(countOf(tree, "is a link to"), 2u) << tree;
}

TEST_F(LinkedDirs, RefusesEveryPlanThatWouldWriteOrDeleteUnderALinkedDirectory) {
  std::unique_ptr<Store> s = Reload();
  const Account& a = AccountIn(*s, "A");
  const Account& b = AccountIn(*s, "B");
  const std::string users = a.Dir + "/users";
  const std::string refusedU1 =
      refusal("user \"u1\" of account \"A\"", users + "/u1.jwt", users, usersOut_);
  const std::string refusedB = refusal("account \"B\"", b.Path, b.Dir, accountOut_);
  const struct {
    const char* name;
    Plan plan;
    std::string refusal;  // empty: allowed
  } cases[] = {
      {"edit a user of A", tagUser("A", "u1"), refusedU1},
      {"delete a user of A: nsc deletes the file the link leads to",
       DeleteUser("A", "u2", false, false, false),
       refusal("user \"u2\" of account \"A\"", users + "/u2.jwt", users, usersOut_)},
      {"add a user to A", AddUser(UserSpecFrom("A", "u3", nullptr), ""),
       refusal("user \"u3\" of account \"A\"", users + "/u3.jwt", users, usersOut_)},
      {"delete A: nsc deletes its users", DeleteAccount("A", false, false, false, false),
       refusedU1},
      {"rename A: nsc moves its users", RenameAccount("A", "D", false), refusedU1},
      {"edit A itself", limitConns("A"), ""},
      {"revoke a user of A", RevokeKey("A", "UABC"), ""},
      {"edit B", limitConns("B"), refusedB},
      {"revoke a user of B", RevokeKey("B", "UABC"), refusedB},
      {"rename B: nsc deletes its files", RenameAccount("B", "D", false),
       refusal("user \"b1\" of account \"B\"", b.Dir + "/users/b1.jwt", b.Dir, accountOut_)},
      {"pull every account", Pull("", true, false), refusedB},
      {"pull A", Pull("A", false, false), ""},
      {"delete C", DeleteAccount("C", false, false, false, false), ""},
      {"add an account", AddAccount(AccountSpecFrom("E", nullptr), ""), ""},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    const std::optional<Error> err = CheckTargets(*s, tc.plan);
    EXPECT_EQ(err ? err->Message() : "", tc.refusal);
  }
}

// What the refusals leave allowed runs with the real nsc and touches
// nothing behind the links.
TEST_F(LinkedDirs, TheAllowedPlansLeaveWhatLiesBehindTheLinksAlone) {
  const auto before = filesUnder(elsewhere_);
  std::unique_ptr<Store> s = Reload();
  AccountSpec aSpec = AccountSpecFrom("A", &*AccountIn(*s, "A").Claims);
  AccountSpec fewer = aSpec;
  fewer.Conns = 5;
  const std::string u1 = UserIn(*s, "A", "u1").Claims->Claims.Subject;
  for (const Plan& plan : {EditAccount(aSpec, fewer), RevokeKey("A", u1),
                           DeleteAccount("C", false, false, false, false)}) {
    SCOPED_TRACE(plan.Title);
    ASSERT_FALSE(CheckTargets(*s, plan));
    Run(plan);
  }
  EXPECT_EQ(filesUnder(elsewhere_), before);
  s = Reload();
  EXPECT_EQ(AccountIn(*s, "A").Claims->Limits.Conn, 5);
  EXPECT_EQ(s->FindAccount("C"), nullptr);
}

// Files that nsc makes are looked at on disk as they are now: a dangling
// link where the new user's or account's JWT goes is written through too.
TEST_F(LinkedDirs, ANewJWTOverADanglingLinkIsRefused) {
  const fs::path evil = accounts_ / "C" / "users" / "evil.jwt";
  const fs::path gone = elsewhere_ / "evil.jwt";
  fs::create_symlink(gone, evil);
  const fs::path newAccount = accounts_ / "E";
  fs::create_directory_symlink(elsewhere_ / "E", newAccount);
  std::unique_ptr<Store> s = Reload();
  const std::optional<Error> user =
      CheckTargets(*s, AddUser(UserSpecFrom("C", "evil", nullptr), ""));
  ASSERT_TRUE(user);
  EXPECT_EQ(user->Message(), "the JWT file of user \"evil\" of account \"C\", \"" + evil.string() +
                                 "\", is a symbolic link to \"" + gone.string() +
                                 "\": nsc would write this change through the link; nothing was "
                                 "changed");
  const std::optional<Error> account =
      CheckTargets(*s, AddAccount(AccountSpecFrom("E", nullptr), ""));
  ASSERT_TRUE(account);
  EXPECT_EQ(account->Message(), refusal("account \"E\"", newAccount.string() + "/E.jwt",
                                        newAccount.string(), (elsewhere_ / "E").string()));
  const std::optional<Error> rename = CheckTargets(*s, RenameAccount("C", "E", false));
  ASSERT_TRUE(rename);
  EXPECT_EQ(rename->Message(), account->Message());

  // What nsc does: it writes the new user's JWT where the link points.
  store_.Nsc({"add", "user", "-a", "C", "-n", "evil"});
  EXPECT_TRUE(fs::is_regular_file(gone));
}

// The accounts directory and the operator's directory hold everything
// below them: every plan that writes there is refused.
TEST_F(LinkedDirs, ALinkedAccountsOrOperatorDirectoryRefusesWhatIsWrittenUnderIt) {
  const std::string accountsOut = moveOut(accounts_, "accounts");
  std::unique_ptr<Store> s = Reload();
  const Operator& op = *s->Op;
  EXPECT_EQ(op.LinkedDir.Path, op.Dir + "/accounts");
  EXPECT_EQ(LinkedDirName(op), "accounts directory");
  EXPECT_EQ(JWTLinkOf(AccountIn(*s, "C")).Path, op.Dir + "/accounts");
  EXPECT_TRUE(JWTLinkOf(op).empty());
  const OperatorSpec loaded = OperatorSpecFrom("OP", &*op.Claims, "");
  OperatorSpec tagged = loaded;
  tagged.Tags = {"t"};
  const Account& c = AccountIn(*s, "C");
  AccountSpec cSpec = AccountSpecFrom("C", nullptr);
  AccountSpec fewer = cSpec;
  fewer.Conns = 5;
  const std::string refusedC = refusal("account \"C\"", c.Path, op.Dir + "/accounts", accountsOut);
  EXPECT_FALSE(CheckTargets(*s, EditOperator(loaded, tagged)));
  const std::optional<Error> edit = CheckTargets(*s, EditAccount(cSpec, fewer));
  EXPECT_EQ(edit ? edit->Message() : "", refusedC);
  const std::optional<Error> add = CheckTargets(*s, AddAccount(AccountSpecFrom("E", nullptr), ""));
  EXPECT_EQ(add ? add->Message() : "", refusal("account \"E\"", op.Dir + "/accounts/E/E.jwt",
                                               op.Dir + "/accounts", accountsOut));

  // The operator's directory moved out as a whole: the operator is still
  // listed, as nsc lists it, and its own JWT is refused too.
  const std::string opOut = moveOut(store_.Dir() / "OP", "OP");
  s = Reload();
  EXPECT_EQ(s->Operators, std::vector<std::string>{"OP"});
  EXPECT_EQ(s->Op->LinkedDir.Path, s->Op->Dir);
  EXPECT_EQ(s->Op->LinkedDir.Target, opOut);
  EXPECT_EQ(LinkedDirName(*s->Op), "directory");
  const std::optional<Error> opEdit = CheckTargets(*s, EditOperator(loaded, tagged));
  EXPECT_EQ(opEdit ? opEdit->Message() : "",
            refusal("operator \"OP\"", s->Op->Path, s->Op->Dir, opOut));
  const std::optional<Error> userEdit =
      CheckTargets(*s, DeleteUser("C", "c1", false, false, false));
  EXPECT_EQ(userEdit ? userEdit->Message() : "",
            refusal("user \"c1\" of account \"C\"", AccountIn(*s, "C").Dir + "/users/c1.jwt",
                    s->Op->Dir, opOut));

  // Deleting the operator, which corvane does itself, removes nothing
  // through the link either.
  const std::vector<Result> deleted = DeleteOperator(*s, false, false).Execute(store_.Runner());
  ASSERT_FALSE(deleted.empty());
  EXPECT_FALSE(deleted.front().OK());
  EXPECT_TRUE(fs::exists(fs::path(opOut) / "OP.jwt"));
  EXPECT_TRUE(fs::is_symlink(store_.Dir() / "OP"));
}

// The same links made after the preview, where the store loaded before them
// shows none: the watch a plan keeps from its preview finds, when the plan
// runs, each link that CheckTargets refuses on the store as it is then, a
// user's JWT replaced by a link and a dangling link where a new JWT goes
// included, and nothing while nothing changed.
class LinksAfterThePreview : public LinkedDirs {
 protected:
  void SetUp() override { MakeStore(); }
};

TEST_F(LinksAfterThePreview, TheWatchFindsWhatCheckTargetsRefusesNow) {
  std::unique_ptr<Store> before = Reload();
  const struct {
    const char* name;
    Plan plan;
    bool refused;
  } cases[] = {
      {"edit a user of A", tagUser("A", "u1"), true},
      {"delete a user of A", DeleteUser("A", "u2", false, false, false), true},
      {"add a user to A", AddUser(UserSpecFrom("A", "u3", nullptr), ""), true},
      {"delete A", DeleteAccount("A", false, false, false, false), true},
      {"rename A", RenameAccount("A", "D", false), true},
      {"edit A itself", limitConns("A"), false},
      {"edit B", limitConns("B"), true},
      {"revoke a user of B", RevokeKey("B", "UABC"), true},
      {"rename B", RenameAccount("B", "D", false), true},
      {"pull every account", Pull("", true, false), true},
      {"pull A", Pull("A", false, false), false},
      {"edit c1, whose JWT became a link", tagUser("C", "c1"), true},
      {"delete c1: nsc deletes the link itself", DeleteUser("C", "c1", false, false, false), false},
      {"add evil to C over a dangling link", AddUser(UserSpecFrom("C", "evil", nullptr), ""), true},
      {"add an account", AddAccount(AccountSpecFrom("E", nullptr), ""), false},
  };
  std::vector<LinkWatch> watches;
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    ASSERT_FALSE(CheckTargets(*before, tc.plan));
    watches.push_back(WatchLinks(*before, tc.plan));
    EXPECT_EQ(LinkedNow(watches.back(), "nothing was changed"), std::nullopt);
  }

  LinkDirs();
  const fs::path c1File = accounts_ / "C" / "users" / "c1.jwt";
  fs::rename(c1File, elsewhere_ / "c1.jwt");
  fs::create_symlink(elsewhere_ / "c1.jwt", c1File);
  fs::create_symlink(elsewhere_ / "evil.jwt", accounts_ / "C" / "users" / "evil.jwt");
  std::unique_ptr<Store> after = Reload();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::optional<Error> now = CheckTargets(*after, cases[i].plan);
    ASSERT_EQ(now.has_value(), cases[i].refused);
    const std::optional<Error> watched = LinkedNow(watches[i], "nothing was changed");
    EXPECT_EQ(watched ? watched->Message() : "", now ? now->Message() : "");
  }
}

// Looking again costs a few lstat calls: the paths on the way are looked at
// once, however many JWTs of one directory the plan deletes.
TEST_F(LinksAfterThePreview, TheWatchLooksAtEachPathOnTheWayOnce) {
  for (int i = 0; i < 20; ++i)
    store_.Nsc({"add", "user", "-a", "C", "-n", "m" + std::to_string(i)});
  std::unique_ptr<Store> s = Reload();
  const std::string op = s->Op->Dir;
  const std::string c = op + "/accounts/C";
  std::vector<std::string> looked;
  for (const LinkWatch::Look& look :
       WatchLinks(*s, DeleteAccount("C", false, false, false, false)).Looks) {
    looked.push_back(look.Path);
  }
  // The account's JWT, expired in place, then the users it deletes.
  EXPECT_EQ(looked,
            (std::vector<std::string>{op, op + "/accounts", c, c + "/C.jwt", c + "/users"}));
}

}  // namespace
}  // namespace corvane::nsc
