/*
 * Tests the JetStream tier planning functions. TierSpecs reads an account's tiered limits, while
 * AddTier, EditTier and DeleteTier build Plans of nsc "edit account" commands. Expected arguments
 * are compared whole through argsOf. kZeroLimits is the run of limit flags that a newly created
 * set of limits carries. The cases cover the global limits that AddTier drops first and restores
 * if the tier fails, a tier with no limit, partial edits, max-bytes changes, and the notes
 * DeleteTier adds.
 */
#include "nsc/edits/tiers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace corvane::nsc {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Lists each command's arguments in plan order.
std::vector<ArgList> argsOf(const Plan& plan) {
  std::vector<ArgList> out;
  for (const Command& c : plan.Cmds) out.push_back(c.Args);
  return out;
}

// All seven limit flags at 0, in the order the plans write them; an unset limit is sent as 0 when
// limits are created.
const ArgList kZeroLimits = {"--js-mem-storage",     "0", "--js-disk-storage",   "0",
                             "--js-streams",         "0", "--js-consumer",       "0",
                             "--js-max-ack-pending", "0", "--js-max-mem-stream", "0",
                             "--js-max-disk-stream", "0"};

// Every tier in these tests belongs to account "A".
TierSpec tier(int n, JSSpec js) {
  return {"A", n, js};
}

TEST(TierSpecsTest, ReadsEveryTierInOrder) {
  jwt::AccountClaims claims;
  jwt::JetStreamLimits r3;
  r3.DiskStorage = 1000;
  r3.Streams = 5;
  r3.MaxBytesRequired = true;
  // The claims list R3 before R1, yet TierSpecs returns the tiers by ascending number; R1, with
  // empty limits, is enabled but not set.
  claims.Limits.JetStreamTiered = {{"R3", r3}, {"R1", {}}};
  std::vector<TierSpec> tiers = TierSpecs("A", claims);
  ASSERT_EQ(tiers.size(), 2u);
  EXPECT_EQ(tiers[0].Tier, 1);
  EXPECT_TRUE(tiers[0].JS.Enabled);
  EXPECT_FALSE(tiers[0].JS.Set());
  EXPECT_EQ(tiers[1].Tier, 3);
  EXPECT_EQ(tiers[1].JS.DiskStorage, 1000);
  EXPECT_EQ(tiers[1].JS.Streams, 5);
  EXPECT_TRUE(tiers[1].JS.MaxBytesRequired);
}

TEST(TierSpecsTest, LooksOddlyWrittenTiersUpUnderTheirPlainName) {
  jwt::AccountClaims claims;
  jwt::JetStreamLimits limits;
  limits.DiskStorage = 1000;
  // The tier numbers 1 and 3 come from these keys, but the limits are looked up under the plain
  // names R1 and R3, which these claims lack, so both come back unset.
  claims.Limits.JetStreamTiered = {{"3", limits}, {"R01", limits}};
  std::vector<TierSpec> tiers = TierSpecs("A", claims);
  ASSERT_EQ(tiers.size(), 2u);
  EXPECT_EQ(tiers[0].Tier, 1);
  EXPECT_EQ(tiers[1].Tier, 3);
  EXPECT_FALSE(tiers[0].JS.Set());
  EXPECT_FALSE(tiers[1].JS.Set());
}

TEST(AddTierTest, CreatesTheTierWithEveryLimit) {
  JSSpec js;
  js.DiskStorage = 1000;
  js.Streams = 0;
  js.MaxBytesRequired = true;
  // With no global limits there is one command. Streams 0 is sent as "0", every other unset limit
  // also goes as "0", and MaxBytesRequired adds a bare flag at the end.
  Plan plan = AddTier(tier(3, js), std::nullopt);
  EXPECT_EQ(plan.Title, "Add JetStream tier R3 to account A");
  ArgList expected = {"edit",
                      "account",
                      "-n",
                      "A",
                      "--js-tier",
                      "3",
                      "--js-mem-storage",
                      "0",
                      "--js-disk-storage",
                      "1000",
                      "--js-streams",
                      "0",
                      "--js-consumer",
                      "0",
                      "--js-max-ack-pending",
                      "0",
                      "--js-max-mem-stream",
                      "0",
                      "--js-max-disk-stream",
                      "0",
                      "--js-max-bytes-required"};
  EXPECT_THAT(argsOf(plan), ElementsAre(expected));
  EXPECT_EQ(plan.Cmds[0].Desc, "create tier R3 with these limits");
  EXPECT_FALSE(plan.Dangerous());
}

TEST(AddTierTest, DropsTheGlobalLimitsFirstAndSetsThemAgainIfTheTierFails) {
  JSSpec js;
  js.Streams = -1;
  JSSpec global;
  global.MemStorage = 1000;
  global.DiskStorage = -1;
  // The first command removes tier 0, the global limits, and is marked dangerous. Its restore
  // command sets every global limit again: mem 1000 and disk -1 as stored, and the rest as 0. The
  // tier command itself carries no restore.
  Plan plan = AddTier(tier(1, js), global);
  ASSERT_EQ(plan.Cmds.size(), 2u);
  EXPECT_EQ(plan.Cmds[0].Args, (ArgList{"edit", "account", "-n", "A", "--rm-js-tier", "0"}));
  EXPECT_TRUE(plan.Cmds[0].Danger);
  EXPECT_FALSE(plan.Cmds[1].Danger);
  ASSERT_EQ(plan.Cmds[0].Restore.size(), 1u);
  EXPECT_EQ(plan.Cmds[0].Restore[0].Args,
            (ArgList{"edit", "account", "-n", "A", "--js-mem-storage", "1000", "--js-disk-storage",
                     "-1", "--js-streams", "0", "--js-consumer", "0", "--js-max-ack-pending", "0",
                     "--js-max-mem-stream", "0", "--js-max-disk-stream", "0"}));
  EXPECT_THAT(plan.Cmds[1].Restore, IsEmpty());
}

TEST(AddTierTest, NeedsALimit) {
  // With global limits the plan still holds one command and adds a note; without them it is empty.
  Plan plan = AddTier(tier(1, JSSpec{}), JSSpec{.MemStorage = 1});
  EXPECT_EQ(plan.Cmds.size(), 1u);
  EXPECT_THAT(plan.Notes, ElementsAre("a tier needs at least one limit: nothing to create"));
  EXPECT_TRUE(AddTier(tier(1, JSSpec{}), std::nullopt).Empty());
}

TEST(EditTierTest, SendsTheChangedLimits) {
  JSSpec before;
  before.DiskStorage = 1000;
  before.Streams = 5;
  JSSpec after = before;
  after.Streams = 0;
  after.Consumers = -1;
  // Only the changed limits are sent: Streams 5 to 0 and Consumers to -1. The unchanged
  // DiskStorage is left out, and identical specs give an empty plan.
  Plan plan = EditTier(tier(3, before), tier(3, after));
  EXPECT_EQ(plan.Title, "Edit JetStream tier R3 of account A");
  EXPECT_THAT(argsOf(plan), ElementsAre(ArgList{"edit", "account", "-n", "A", "--js-tier", "3",
                                                "--js-streams", "0", "--js-consumer", "-1"}));
  EXPECT_EQ(plan.Cmds[0].Desc, "set the limits of the tier");
  EXPECT_THAT(plan.Notes, IsEmpty());
  EXPECT_TRUE(EditTier(tier(3, before), tier(3, before)).Empty());
}

TEST(EditTierTest, LeavesOutAMaxBytesChangeOfExistingLimits) {
  JSSpec before;
  before.DiskStorage = 1000;
  JSSpec after = before;
  after.MaxBytesRequired = true;
  // Changing only the max-bytes requirement of existing limits produces no command, just a note
  // quoting the JSON field name.
  Plan plan = EditTier(tier(1, before), tier(1, after));
  EXPECT_TRUE(plan.Empty());
  ASSERT_EQ(plan.Notes.size(), 1u);
  EXPECT_THAT(plan.Notes[0], HasSubstr("\"js-max-ack-required\""));

  // On empty limits the requirement creates them.
  JSSpec required;
  required.MaxBytesRequired = true;
  // From empty limits, the requirement sends all seven limits at 0 plus the flag.
  Plan created = EditTier(tier(1, JSSpec{}), tier(1, required));
  ArgList expected = {"edit", "account", "-n", "A", "--js-tier", "1"};
  expected.insert(expected.end(), kZeroLimits.begin(), kZeroLimits.end());
  expected.push_back("--js-max-bytes-required");
  EXPECT_THAT(argsOf(created), ElementsAre(expected));
  EXPECT_TRUE(EditTier(tier(1, JSSpec{}), tier(1, JSSpec{})).Empty());
}

TEST(DeleteTierTest, NamesTheGlobalTier) {
  // Tier 0 is the global tier. Removing it takes away the stream allowance, so the command is
  // marked dangerous.
  Plan global = DeleteTier("A", 0);
  EXPECT_EQ(global.Title, "Remove the global tier from account A");
  EXPECT_THAT(argsOf(global),
              ElementsAre(ArgList{"edit", "account", "-n", "A", "--rm-js-tier", "0"}));
  EXPECT_TRUE(global.Cmds[0].Danger);
  EXPECT_EQ(global.Cmds[0].Desc,
            "remove the tier and its limits (its streams lose their allowance)");
  // Any other tier is named by its R number in the title.
  EXPECT_EQ(DeleteTier("A", 3).Title, "Remove R3 from account A");
}

// nsc leaves an account without limits when its last one goes: JetStream off.
TEST(DeleteTierTest, TheLastLimitsSayJetStreamIsThenOff) {
  const std::string off =
      "the account then has no JetStream limits: JetStream is off for account A until limits are "
      "set again";
  // Passing true as the last argument adds the JetStream-off note for the global tier and for a
  // numbered tier alike; the commands are the same as without it.
  EXPECT_THAT(DeleteTier("A", 3, true).Notes, ElementsAre(off));
  EXPECT_THAT(DeleteTier("A", 0, true).Notes, ElementsAre(off));
  EXPECT_TRUE(DeleteTier("A", 3).Notes.empty());
  EXPECT_EQ(argsOf(DeleteTier("A", 3, true)), argsOf(DeleteTier("A", 3)));
}

}  // namespace
}  // namespace corvane::nsc
