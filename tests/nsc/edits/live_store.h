#pragma once
// A fixture for plan builders run through the real nsc: a temporary store,
// a plan runner that fails the test on any failed step, and a reload.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "nsc/plan.h"
#include "nsc/store.h"
#include "support/temp_store.h"

namespace corvane::nsc {

class LiveStore : public ::testing::Test {
 protected:
  /// Runs the plan with the real runner; every step must succeed.
  void Run(const Plan& plan) {
    ASSERT_FALSE(plan.Empty()) << plan.Title;
    std::vector<Result> results = plan.Execute(store_.Runner());
    ASSERT_EQ(results.size(), plan.Cmds.size()) << plan.Title;
    for (const Result& r : results) {
      std::string line;
      for (const std::string& a : r.Args) line += " " + a;
      EXPECT_TRUE(r.OK()) << line << "\n" << r.Stdout << r.Stderr;
    }
  }

  /// The store as nsc now has it; fails the test on a load error.
  std::unique_ptr<Store> Reload() {
    Loaded loaded = Load(store_.Runner());
    EXPECT_FALSE(loaded.err.has_value()) << loaded.err->Message();
    if (!loaded.store) {
      ADD_FAILURE() << "no store loaded";
      return std::make_unique<Store>();
    }
    return std::move(loaded.store);
  }

  /// The user's record in the reloaded store; fails the test when missing.
  const User& UserIn(const Store& store, const std::string& account, const std::string& name) {
    static const User none;
    const Account* acct = store.FindAccount(account);
    EXPECT_NE(acct, nullptr) << account;
    const User* user = acct ? acct->FindUser(name) : nullptr;
    EXPECT_NE(user, nullptr) << account << "/" << name;
    return user ? *user : none;
  }

  const Account& AccountIn(const Store& store, const std::string& name) {
    static const Account none;
    const Account* acct = store.FindAccount(name);
    EXPECT_NE(acct, nullptr) << name;
    return acct ? *acct : none;
  }

  testing::TempStore store_;
};

}  // namespace corvane::nsc
