// The JetStream tier plans run through the real nsc: a limit of 0 must stay 0.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "nsc/edits/tiers.h"
#include "plan_store_fixture.h"

namespace corvane::nsc {
namespace {

using ::testing::IsEmpty;

class TierPlanStoreTest : public PlanStoreTest {
 protected:
  std::vector<TierSpec> Tiers() {
    auto s = Reload();
    return s ? TierSpecs("beta", Claims(*s, "beta")) : std::vector<TierSpec>{};
  }
};

TEST_F(TierPlanStoreTest, AddsEditsAndRemovesATier) {
  // An account edit leaves unlimited global limits behind, which block tiers.
  store.Nsc({"edit", "account", "-n", "beta", "--description", "with global limits"});
  TierSpec r3{"beta", 3, {}};
  r3.JS.Enabled = true;
  r3.JS.DiskStorage = 1 << 20;
  r3.JS.MemStorage = -1;
  r3.JS.Streams = 0;
  r3.JS.Consumers = 0;
  r3.JS.MaxBytesRequired = true;
  Run(AddTier(r3, true));
  std::vector<TierSpec> tiers = Tiers();
  ASSERT_EQ(tiers.size(), 1u);
  EXPECT_EQ(tiers[0], r3);

  TierSpec edited = tiers[0];
  edited.JS.Streams = 10;
  edited.JS.Consumers = -1;
  edited.JS.MaxAckPending = 100;
  Run(EditTier(tiers[0], edited));
  tiers = Tiers();
  ASSERT_EQ(tiers.size(), 1u);
  EXPECT_EQ(tiers[0], edited);

  TierSpec r1{"beta", 1, {}};
  r1.JS.Enabled = true;
  r1.JS.MemStorage = 4096;
  Run(AddTier(r1, false));
  EXPECT_EQ(Tiers().size(), 2u);

  Run(DeleteTier("beta", 3));
  tiers = Tiers();
  ASSERT_EQ(tiers.size(), 1u);
  EXPECT_EQ(tiers[0], r1);
}

TEST_F(TierPlanStoreTest, MaxBytesOnEmptyLimitsCreatesThem) {
  Run(AddTier(TierSpec{"beta", 1, {.Enabled = true, .MemStorage = 1}}, true));
  store.Nsc({"edit", "account", "-n", "beta", "--js-tier", "1", "--js-mem-storage", "0"});
  std::vector<TierSpec> tiers = Tiers();
  ASSERT_EQ(tiers.size(), 1u);
  ASSERT_FALSE(tiers[0].JS.Set());
  TierSpec required = tiers[0];
  required.JS.MaxBytesRequired = true;
  Run(EditTier(tiers[0], required));
  tiers = Tiers();
  ASSERT_EQ(tiers.size(), 1u);
  EXPECT_TRUE(tiers[0].JS.MaxBytesRequired);
  EXPECT_EQ(tiers[0].JS.Streams, 0);
}

}  // namespace
}  // namespace corvane::nsc
