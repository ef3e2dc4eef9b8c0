// A user rename through the real nsc when putting the user back is itself
// at risk: the copy of the user is written before the delete, stays when the
// restore fails, and imports the user again; an add that failed halfway is
// undone before the user comes back.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/strings.h"
#include "nsc/edits/rename_store.h"
#include "nsc/edits/user.h"
#include "nsc/plan_targets.h"
#include "support/scoped_env.h"
#include "support/scratch_dir.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;

std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// The real nsc, with a hook run after each command.
class HookedRunner : public Runner {
 public:
  HookedRunner(const Runner& inner, std::function<void(const ArgList&)> after)
      : inner_(inner), after_(std::move(after)) {}
  Result Run(const ArgList& args) const override {
    Result r = inner_.Run(args);
    after_(args);
    return r;
  }
  Result RunWithoutKey(const ArgList& args) const override {
    Result r = inner_.RunWithoutKey(args);
    after_(args);
    return r;
  }
  const Dirs* DirFlags() const override { return inner_.DirFlags(); }

 private:
  const Runner& inner_;
  std::function<void(const ArgList&)> after_;
};

class RenameUndo : public RenameStore {
 protected:
  static std::string Messages(const std::vector<Result>& results) {
    std::string out;
    for (const Result& r : results) out += r.Output() + "\n";
    return out;
  }
};

// An account directory without its JWT (an interrupted `nsc add account`)
// appearing after the delete makes nsc refuse the add and the import alike:
// the user then lives only in its copy, which stays, owner-only, and whose
// import, then the creds step it names, put the user and its creds file
// back once the directory is gone.
TEST_F(RenameUndo, KeepsTheCopyWhenTheRestoreFailsAndItsImportPutsTheUserBack) {
  std::unique_ptr<Store> s = Reload();
  const User& u = UserIn(*s, "A", "u");
  const std::string path = u.Path;
  const std::string jwt = bytesOf(path);
  const fs::path stray = fs::path(path).parent_path().parent_path().parent_path() / "0stray";
  const Plan plan = Rename(*s, "u", "v");
  ASSERT_EQ(plan.Copies.size(), 1u);
  const UndoCopy& copy = plan.Copies.front();
  EXPECT_EQ(copy.What, "the user JWT of u as it was stored");
  EXPECT_EQ(copy.Import, (ArgList{"import", "user", "--file", copy.Path, "--skip"}));
  const std::string creds = s->Creds.at(u.Claims->Claims.Subject);
  EXPECT_EQ(copy.Then,
            (std::vector<ArgList>{{"generate", "creds", "-a", "A", "-n", "u", "-o", creds}}));

  HookedRunner runner(store_.Runner(), [&](const ArgList& args) {
    if (args[0] == "delete") fs::create_directory(stray);
  });
  const std::vector<Result> results = plan.Execute(runner);
  EXPECT_TRUE(Failed(results));
  EXPECT_EQ(RestoreOutcome(results), Restored::Failed);
  EXPECT_NE(Messages(results).find("account 0stray does not exist in the current operator"),
            std::string::npos)
      << Messages(results);
  EXPECT_FALSE(fs::exists(path));

  EXPECT_EQ(KeptCopies(plan), plan.Copies);
  EXPECT_EQ(bytesOf(copy.Path), u.Token);
  EXPECT_EQ(fs::status(copy.Path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(fs::path(copy.Path).parent_path()).permissions() & fs::perms::all,
            fs::perms::owner_all);

  fs::remove(stray);
  EXPECT_FALSE(fs::exists(creds));
  const Result imported = store_.Runner().Run(copy.Import);
  EXPECT_TRUE(imported.OK()) << imported.Output();
  EXPECT_EQ(base::TrimSpace(bytesOf(path)), base::TrimSpace(jwt));
  for (const ArgList& then : copy.Then) {
    const Result r = store_.Runner().Run(then);
    EXPECT_TRUE(r.OK()) << r.Output();
  }
  EXPECT_NE(bytesOf(creds).find(base::TrimSpace(jwt)), std::string::npos);
  fs::remove_all(fs::path(copy.Path).parent_path());
}

// Without a place for the copy (here: the temporary directory went after
// the preview) nothing runs, and the user stays as it was.
TEST_F(RenameUndo, RunsNothingWhenTheCopyCannotBeWritten) {
  std::unique_ptr<Store> s = Reload();
  const std::string path = UserIn(*s, "A", "u").Path;
  const std::string jwt = bytesOf(path);
  Plan plan;
  {
    testing::ScratchDir gone("corvane-gone-tmp");
    testing::ScopedEnv env("TMPDIR", gone.Path().c_str());
    plan = Rename(*s, "u", "v");
    ASSERT_TRUE(plan.Copies.front().Path.starts_with(gone.Path().string() + "/corvane-restore-"));
  }
  const std::vector<Result> results = plan.Execute(store_.Runner());
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].Refused);
  const std::string dir = fs::path(plan.Copies.front().Path).parent_path().string();
  EXPECT_EQ(results[0].Err->Message(),
            "the copy of the user JWT of u as it was stored that would put it back could not be "
            "written (mkdir " +
                dir + ": No such file or directory): nothing was run");
  EXPECT_EQ(bytesOf(path), jwt);
  EXPECT_EQ(AccountIn(*Reload(), "A").FindUser("v"), nullptr);
}

// The new name's creds path is blocked by a directory: nsc's add writes the
// new JWT, then fails on the creds file. That JWT, which shares the old
// user's key, goes again (the directory stays), and the old user comes back
// byte for byte. A new name taken by another user after the preview is a
// failed add too, but that user is not the plan's to delete.
TEST_F(RenameUndo, TakesBackWhatAFailedAddLeftAndOnlyThat) {
  store_.Nsc({"add", "user", "-a", "A", "-n", "taken"});
  std::unique_ptr<Store> s = Reload();
  const User& u = UserIn(*s, "A", "u");
  const std::string jwt = bytesOf(u.Path);
  const std::string credsPath = s->Creds.at(u.Claims->Claims.Subject);
  const std::string creds = bytesOf(credsPath);
  const fs::path users = fs::path(u.Path).parent_path();
  const std::string taken = bytesOf((users / "taken.jwt").string());

  const struct {
    const char* name;
    std::string newName;
    bool partial;
  } cases[] = {
      {"the creds path is blocked", "u2new", true},
      {"the name was taken since the preview", "taken", false},
  };
  const fs::path blocked = fs::path(credsPath).parent_path() / "u2new.creds";
  fs::create_directory(blocked);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Store> now = Reload();
    const Plan plan = Rename(*now, "u", c.newName);
    const std::vector<Result> results = plan.Execute(store_.Runner());
    EXPECT_TRUE(Failed(results));
    EXPECT_EQ(Partial(results), c.partial) << Messages(results);
    EXPECT_EQ(RestoreOutcome(results), Restored::Done) << Messages(results);
    EXPECT_EQ(bytesOf(u.Path), jwt);
    EXPECT_EQ(bytesOf(credsPath), creds);
    EXPECT_TRUE(KeptCopies(plan).empty());
    std::unique_ptr<Store> after = Reload();
    EXPECT_EQ(AccountIn(*after, "A").FindUser("u2new"), nullptr);
    EXPECT_EQ(bytesOf((users / "taken.jwt").string()), taken);
    EXPECT_TRUE(fs::is_directory(blocked));
  }
}

}  // namespace
}  // namespace corvane::nsc
