// The user revocation plans run through the real nsc.

#include <gtest/gtest.h>

#include "nsc/edits/revocations.h"
#include "plan_store_fixture.h"

namespace corvane::nsc {
namespace {

using RevocationPlanStoreTest = PlanStoreTest;

TEST_F(RevocationPlanStoreTest, RevokesByNameAndKeyAndTakesItBack) {
  Run(RevokeUser("alpha", "alice"));
  Run(RevokeKey("beta", sample.Bob.Key));
  {
    auto s = Reload();
    ASSERT_TRUE(s);
    EXPECT_EQ(Claims(*s, "alpha").Revocations.count(sample.Alice.Key), 1u);
    EXPECT_EQ(Claims(*s, "beta").Revocations.count(sample.Bob.Key), 1u);
  }
  Run(UnrevokeKey("beta", sample.Bob.Key));
  Run(UnrevokeKey("alpha", sample.Revoked.Key));
  auto s = Reload();
  ASSERT_TRUE(s);
  EXPECT_EQ(Claims(*s, "beta").Revocations.count(sample.Bob.Key), 0u);
  EXPECT_EQ(Claims(*s, "alpha").Revocations.count(sample.Revoked.Key), 0u);
  EXPECT_EQ(Claims(*s, "alpha").Revocations.count(sample.Alice.Key), 1u);
}

}  // namespace
}  // namespace corvane::nsc
