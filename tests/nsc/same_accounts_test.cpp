// The checks at "y" of an operator's or an account's delete, on stores made
// by the real nsc: they name only what was added since the load, and say
// plainly when an account's users were never read because its JWT could
// not be.
#include <filesystem>

#include "nsc/edits/account.h"
#include "nsc/edits/live_store.h"
#include "nsc/plan_checks.h"

namespace corvane::nsc {
namespace {

namespace fs = std::filesystem;

class SameAccountsAndUsersTest : public LiveStore {
 protected:
  void SetUp() override {
    store_.Nsc({"add", "operator", "-n", "OP"});
    for (const char* acct : {"A", "B"}) {
      store_.Nsc({"add", "account", "-n", acct});
      store_.Nsc({"add", "user", "-a", acct, "-n", std::string(acct) + "1"});
    }
  }

  std::string Checked(const Store& store) {
    const std::optional<Error> err = SameAccountsAndUsers(*store.Op)(store_.Runner());
    return err ? err->Message() : "";
  }

  // The first refusal of the checks made at "y" for deleting the account.
  std::string CheckedDelete(const Store& store, const std::string& account) {
    const Plan plan = DeleteAccount(account, false, false, false, false);
    for (const PreRunCheck& check : StoreChecks(store, plan, store_.Dirs(), {})) {
      if (const std::optional<Error> err = check(store_.Runner())) return err->Message();
    }
    return "";
  }
};

TEST_F(SameAccountsAndUsersTest, NamesOnlyTheAccountsAndUsersAddedSinceTheLoad) {
  std::unique_ptr<Store> s = Reload();
  EXPECT_EQ(Checked(*s), "");
  store_.Nsc({"add", "user", "-a", "B", "-n", "late"});
  store_.Nsc({"add", "account", "-n", "C"});
  store_.Nsc({"add", "user", "-a", "C", "-n", "c1"});
  EXPECT_EQ(Checked(*s),
            "operator \"OP\" has accounts or users on disk that were not there when the store "
            "was loaded (user late of account B, account C): deleting it would delete them too; "
            "nothing was run, reload the store and make the change again");
  // Removed since the load: nothing the delete would take unseen.
  s = Reload();
  store_.Nsc({"delete", "user", "-a", "B", "-n", "late"});
  EXPECT_EQ(Checked(*s), "");
}

// An account whose JWT could not be read at the load had its users left
// unread: they are not new, and the message says why they were not shown.
TEST_F(SameAccountsAndUsersTest, AnAccountLoadedWithAnErrorIsNamedForWhatItIs) {
  std::unique_ptr<Store> s = Reload();
  const fs::path jwt = fs::path(AccountIn(*s, "B").Path);
  fs::rename(jwt, jwt.string() + ".away");
  fs::create_directory(jwt);  // read as a directory: an error, not a missing file
  s = Reload();
  const Account& b = AccountIn(*s, "B");
  ASSERT_TRUE(b.Err.has_value());
  const std::string unread =
      "the JWT of account \"B\" could not be read when the store was loaded (" + b.Err->Message() +
      "), so its users were not shown: deleting the operator would delete "
      "them too (B1); nothing was run, make its JWT readable or move the "
      "account out of the store, then reload the store and make the change "
      "again";
  EXPECT_EQ(Checked(*s), unread);
  std::string deleting = unread;
  deleting.replace(deleting.find("the operator"), 12, "it");
  EXPECT_EQ(CheckedDelete(*s, "B"), deleting);
  EXPECT_EQ(CheckedDelete(*s, "A"), "");

  // Without users on disk there is nothing unseen to lose.
  fs::remove_all(fs::path(b.Dir) / "users");
  s = Reload();
  EXPECT_EQ(Checked(*s), "");
  EXPECT_EQ(CheckedDelete(*s, "B"), "");
}

}  // namespace
}  // namespace corvane::nsc
