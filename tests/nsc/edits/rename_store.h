#pragma once
// A fixture for renaming a user through the real nsc: a store of operator
// OP, account A and its user u (tagged blue), and the rename plan of a row.

#include <string>

#include "nsc/edits/live_store.h"
#include "nsc/edits/user.h"
#include "nsc/plan_targets.h"

namespace corvane::nsc {

class RenameStore : public LiveStore {
 protected:
  void SetUp() override {
    store_.Nsc({"add", "operator", "-n", "OP"});
    store_.Nsc({"add", "account", "-n", "A"});
    store_.Nsc({"add", "user", "-a", "A", "-n", "u", "--tag", "blue"});
  }

  /// The plan renaming the user as the store s has it, with its sources as
  /// the preview sets them; fails the test when refused.
  Plan Rename(const Store& s, const std::string& name, const std::string& newName) {
    const User& user = UserIn(s, "A", name);
    Expected<Plan> plan =
        RenameUser("A", StoredUserOf(s, user), newName, *user.Claims, SignerOf(s, user));
    EXPECT_TRUE(plan.has_value()) << plan.error().Message();
    if (!plan) return {};
    plan->Sources = SourcesOf(s, *plan);
    return *plan;
  }
};

}  // namespace corvane::nsc
