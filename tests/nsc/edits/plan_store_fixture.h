#pragma once
// A sample store made by the real nsc, with helpers that run a plan through
// the real runner and read the store back with Load, for the tests that prove
// the plan builders against nsc itself.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "jwt/claims.h"
#include "nsc/plan.h"
#include "nsc/store.h"
#include "support/sample_store.h"
#include "support/temp_store.h"

namespace corvane::nsc {

class PlanStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { sample = testing::MakeSampleStore(store); }

  /// Runs every command of the plan; each one must succeed. Returns the results.
  std::vector<Result> Run(const Plan& plan) {
    EXPECT_FALSE(plan.Empty()) << plan.Title;
    std::vector<Result> results = plan.Execute(store.Runner());
    EXPECT_EQ(results.size(), plan.Cmds.size()) << plan.Title;
    for (const Result& r : results) {
      std::string line;
      for (const std::string& a : r.Args) line += " " + a;
      EXPECT_TRUE(r.OK()) << "nsc" << line << "\n" << r.Stdout << r.Stderr;
    }
    return results;
  }

  /// The store as nsc left it.
  std::unique_ptr<Store> Reload() {
    Loaded loaded = Load(store.Runner());
    EXPECT_TRUE(loaded.store != nullptr) << (loaded.err ? loaded.err->Message() : "");
    return std::move(loaded.store);
  }

  /// The decoded claims of the account in a reloaded store; fails the test
  /// when the account or its claims are missing.
  const jwt::AccountClaims& Claims(const Store& s, const std::string& account) {
    static const jwt::AccountClaims none;
    const Account* a = s.FindAccount(account);
    EXPECT_TRUE(a != nullptr && a->Claims.has_value()) << "account " << account;
    return a != nullptr && a->Claims ? *a->Claims : none;
  }

  testing::TempStore store;
  testing::SampleStore sample;
};

}  // namespace corvane::nsc
