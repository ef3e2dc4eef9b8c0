// The JetStream tier plans run through the real nsc: a limit of 0 must stay 0.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "nsc/edits/account.h"
#include "nsc/edits/tiers.h"
#include "plan_store_fixture.h"

namespace corvane::nsc {
namespace {

using ::testing::IsEmpty;

// The real nsc, except that every command creating a tier fails as a
// refusal of nsc's would.
class TierRefusingRunner : public Runner {
 public:
  // Holds the real runner by reference, so that runner must outlive this one.
  explicit TierRefusingRunner(const Runner& real) : real_(real) {}
  Result Run(const ArgList& args) const override {
    // Only a command whose arguments contain "--js-tier" is refused, with exit code 1 and an
    // error; the removal of the global limits and their restore still reach the real nsc.
    if (std::find(args.begin(), args.end(), "--js-tier") == args.end()) return real_.Run(args);
    Result refused;
    refused.Args = args;
    refused.ExitCode = 1;
    refused.Stderr = "Error: refused by the test";
    refused.Err = Error("nsc refused the tier");
    return refused;
  }

 private:
  const Runner& real_;
};

class TierPlanStoreTest : public PlanStoreTest {
 protected:
  std::vector<TierSpec> Tiers() {
    auto s = Reload();
    // Account beta's tiers as nsc stored them; the list is empty if the reload gives nothing.
    return s ? TierSpecs("beta", Claims(*s, "beta")) : std::vector<TierSpec>{};
  }
  // The account's global limits as nsc left them, when it has any.
  std::optional<JSSpec> Global() {
    auto s = Reload();
    if (!s) return std::nullopt;
    JSSpec js = AccountSpecFrom("beta", &Claims(*s, "beta")).JS;
    // Unset global limits count as none, so a test can tell that a plan dropped them.
    return js.Set() ? std::optional<JSSpec>(js) : std::nullopt;
  }
};

TEST_F(TierPlanStoreTest, AddsEditsAndRemovesATier) {
  // An account edit leaves unlimited global limits behind, which block tiers.
  store.Nsc({"edit", "account", "-n", "beta", "--description", "with global limits"});
  // Streams and Consumers of 0 must survive the round trip as 0, not come back unset.
  TierSpec r3{"beta", 3, {}};
  r3.JS.Enabled = true;
  r3.JS.DiskStorage = 1 << 20;
  r3.JS.MemStorage = -1;
  r3.JS.Streams = 0;
  r3.JS.Consumers = 0;
  r3.JS.MaxBytesRequired = true;
  ASSERT_TRUE(Global().has_value());
  // Given the global limits, AddTier removes them before it creates the tier, so none remain
  // afterwards.
  Run(AddTier(r3, Global()));
  EXPECT_FALSE(Global().has_value());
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
  // The global limits are already gone, so this tier needs no removal first.
  Run(AddTier(r1, std::nullopt));
  EXPECT_EQ(Tiers().size(), 2u);

  Run(DeleteTier("beta", 3));
  tiers = Tiers();
  ASSERT_EQ(tiers.size(), 1u);
  EXPECT_EQ(tiers[0], r1);
}

TEST_F(TierPlanStoreTest, MaxBytesOnEmptyLimitsCreatesThem) {
  Run(AddTier(TierSpec{"beta", 1, {.Enabled = true, .MemStorage = 1}}, Global()));
  // Setting the tier's only limit to 0 leaves its limits empty, which the next assertion checks.
  store.Nsc({"edit", "account", "-n", "beta", "--js-tier", "1", "--js-mem-storage", "0"});
  std::vector<TierSpec> tiers = Tiers();
  ASSERT_EQ(tiers.size(), 1u);
  ASSERT_FALSE(tiers[0].JS.Set());
  TierSpec required = tiers[0];
  required.JS.MaxBytesRequired = true;
  // The only change is the max-bytes requirement; on empty limits it creates them, and Streams
  // stays 0.
  Run(EditTier(tiers[0], required));
  tiers = Tiers();
  ASSERT_EQ(tiers.size(), 1u);
  EXPECT_TRUE(tiers[0].JS.MaxBytesRequired);
  EXPECT_EQ(tiers[0].JS.Streams, 0);
}

TEST_F(TierPlanStoreTest, ATierThatCannotBeCreatedLeavesTheGlobalLimitsAsTheyWere) {
  store.Nsc({"edit", "account", "-n", "beta", "--js-mem-storage", "1000", "--js-disk-storage",
             "5000", "--js-streams", "7", "--js-max-bytes-required"});
  const std::optional<JSSpec> before = Global();
  ASSERT_TRUE(before.has_value());
  ASSERT_EQ(before->Streams, 7);

  TierSpec r3{"beta", 3, {.Enabled = true, .DiskStorage = 1 << 20}};
  // The first command drops the global limits, then the tier command is refused, so the restore
  // command attached to the drop puts them back.
  const std::vector<Result> results =
      AddTier(r3, before).Execute(TierRefusingRunner(store.Runner()));
  EXPECT_TRUE(Failed(results));
  EXPECT_EQ(RestoreOutcome(results), Restored::Done);
  // The restored limits must equal the earlier ones, including Streams 7 and the max-bytes flag.
  EXPECT_EQ(Global(), before);
  EXPECT_THAT(Tiers(), IsEmpty());
}

}  // namespace
}  // namespace corvane::nsc
