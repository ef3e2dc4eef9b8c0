// Where `nsc import user` writes, against a store made by the real nsc whose
// account directory B holds the JWT of an account named A: nsc files the user
// under the directory, so that is where a link must be looked for.
#include <filesystem>
#include <functional>

#include "nsc/edits/jwt_files.h"
#include "nsc/edits/live_store.h"
#include "nsc/fileio.h"
#include "nsc/plan_targets.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;

class ImportUnderARenamedDirectory : public LiveStore {
 protected:
  void SetUp() override {
    store_.Nsc({"add", "operator", "-n", "OP"});
    store_.Nsc({"add", "account", "-n", "A"});
    store_.Nsc({"add", "user", "-a", "A", "-n", "u"});
    std::unique_ptr<Store> s = Reload();
    // The user's JWT, brought back by an import; the account's directory
    // renamed under it, its JWT still named A.
    token_ = UserIn(*s, "A", "u").Token;
    userFile_ = (store_.Dir() / "u.jwt").string();
    fs::rename(UserIn(*s, "A", "u").Path, userFile_);
    const fs::path accounts = fs::path(s->Op->Dir) / "accounts";
    fs::rename(accounts / "A", accounts / "B");
    fs::rename(accounts / "B" / "A.jwt", accounts / "B" / "B.jwt");
    users_ = (accounts / "B" / "users").string();
    outside_ = store_.Dir() / "outside";
    fs::create_directories(outside_);
  }

  // A dangling link where nsc files the user, to a file outside the store.
  std::string LinkTheUser() {
    const std::string target = (outside_ / "u.jwt").string();
    fs::create_symlink(target, users_ + "/u.jwt");
    return target;
  }

  // The users directory moved out of the store and linked back.
  std::string LinkTheUsersDirectory() {
    const std::string target = (outside_ / "users").string();
    fs::rename(users_, target);
    fs::create_symlink(target, users_);
    return target;
  }

  std::string token_, userFile_, users_;
  fs::path outside_;
};

TEST_F(ImportUnderARenamedDirectory, NscFilesTheUserUnderTheDirectoryThroughTheLink) {
  const std::string target = LinkTheUser();
  store_.Nsc({"import", "user", "--file", userFile_});
  EXPECT_EQ(*ReadFile(target), *ReadFile(userFile_));
  EXPECT_FALSE(fs::exists(fs::path(users_).parent_path().parent_path() / "A"));
}

// Refused at the preview, and by the watch made for "y" before the link was
// put there: a link to the user's file, then the users directory linked.
TEST_F(ImportUnderARenamedDirectory, RefusesTheImportWhereNscWritesIt) {
  const std::string file = users_ + "/u.jwt";
  const auto refusal = [&](const std::string& how, const std::string& target,
                           const std::string& outcome) {
    return "the JWT file of user \"u\" of account \"B\", \"" + file + "\", " + how + "\"" + target +
           "\": nsc would write this change through the link; " + outcome;
  };
  const struct {
    const char* name;
    std::function<std::string()> link;
    std::string how;
  } cases[] = {
      {"the user's file", [this] { return LinkTheUser(); }, "is a symbolic link to "},
      {"the users directory", [this] { return LinkTheUsersDirectory(); },
       "lies in \"" + users_ + "\", a symbolic link to "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Store> before = Reload();
    ASSERT_EQ(AccountIn(*before, "B").Claims->Claims.Name, "A");
    const LinkWatch watch = WatchImport(*before, false, token_);
    EXPECT_EQ(LinkedNow(watch, "not run"), std::nullopt);
    const std::string target = c.link();
    const std::optional<Error> atRun = LinkedNow(watch, "not run");
    EXPECT_EQ(atRun ? atRun->Message() : "", refusal(c.how, target, "not run"));

    std::unique_ptr<Store> s = Reload();
    const std::string refused = refusal(c.how, target, "nothing was changed");
    const std::optional<Error> token = ImportThroughLink(*s, false, token_);
    EXPECT_EQ(token ? token->Message() : "", refused);
    const std::optional<Error> plan = CheckTargets(*s, ImportUser(userFile_, false, false));
    EXPECT_EQ(plan ? plan->Message() : "", refused);
    fs::remove(users_ + "/u.jwt");
  }
}

}  // namespace
}  // namespace corvane::nsc
