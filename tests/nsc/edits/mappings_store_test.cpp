// The mapping plans run through the real nsc: deleting a later target and
// moving a target to another cluster must leave exactly the asked-for entries.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "nsc/claims.h"
#include "nsc/edits/mappings.h"
#include "plan_store_fixture.h"

namespace corvane::nsc {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test starts from the sample store plus four targets of subject f in account alpha, added in
// order t1 to t4 with weights 40, 30, 20 and 10, which together fill the share of 100.
class MappingPlanStoreTest : public PlanStoreTest {
 protected:
  void SetUp() override {
    PlanStoreTest::SetUp();
    // The cast narrows the int weights to the uint8_t that AddMapping takes; all four fit.
    for (auto [to, weight] : {std::pair{"t1", 40}, {"t2", 30}, {"t3", 20}, {"t4", 10}}) {
      Run(AddMapping("alpha", "f", to, static_cast<uint8_t>(weight), ""));
    }
  }

  // Reads the store again on each call, so every plan is built from what nsc holds after the
  // previous run; a failed reload gives empty mappings, after Reload has already failed the test.
  StoredMappings Stored() {
    auto s = Reload();
    return s ? Claims(*s, "alpha").Mappings : StoredMappings{};
  }

  std::vector<MappingEntry> Listed() { return MappingList(Stored()); }
};

TEST_F(MappingPlanStoreTest, DeletesALaterTargetAndKeepsTheOthers) {
  // t3 is the third target, so the plan rebuilds the subject; the check proves t1, t2 and t4 come
  // back with their weights.
  Run(DeleteMapping("alpha", "f", "t3", "", Stored()));
  EXPECT_THAT(Listed(),
              ElementsAre(MappingEntry{"f", "t1", 40, ""}, MappingEntry{"f", "t2", 30, ""},
                          MappingEntry{"f", "t4", 10, ""}));
  Run(DeleteMapping("alpha", "f", "t4", "", Stored()));
  EXPECT_THAT(Listed(),
              ElementsAre(MappingEntry{"f", "t1", 40, ""}, MappingEntry{"f", "t2", 30, ""}));
  // t1 is now among the first two targets, so this takes the direct delete path.
  Run(DeleteMapping("alpha", "f", "t1", "", Stored()));
  EXPECT_THAT(Listed(), ElementsAre(MappingEntry{"f", "t2", 30, ""}));
}

TEST_F(MappingPlanStoreTest, MovesATargetToAnotherCluster) {
  const std::vector<MappingEntry> moved = {
      {"f", "t1", 40, ""}, {"f", "t2", 30, ""}, {"f", "t3", 20, ""}, {"f", "t4", 10, "west"}};
  // t4 is the fourth target, so the plan adds the west entry and then rebuilds the subject with
  // it.
  Run(EditMapping("alpha", {"f", "t4", 10, ""}, {"f", "t4", 10, "west"}, Stored()));
  EXPECT_EQ(Listed(), moved);

  // Back with a weight nsc refuses: the plan stops before anything is deleted.
  Plan refused = EditMapping("alpha", {"f", "t4", 10, "west"}, {"f", "t4", 100, ""}, Stored());
  // Weight 100 in the default cluster beside t1 to t3's 90 overflows, so the add comes first and
  // nsc refuses it; Execute stops there, giving one result and leaving the store as it was.
  std::vector<Result> results = refused.Execute(store.Runner());
  EXPECT_EQ(results.size(), 1u);
  EXPECT_TRUE(Failed(results));
  EXPECT_EQ(Listed(), moved);

  // West holds only t4's 10, so t3's 20 fits there and the move succeeds.
  Run(EditMapping("alpha", {"f", "t3", 20, ""}, {"f", "t3", 20, "west"}, Stored()));
  EXPECT_THAT(
      Listed(),
      ElementsAre(MappingEntry{"f", "t1", 40, ""}, MappingEntry{"f", "t2", 30, ""},
                  MappingEntry{"f", "t3", 20, "west"}, MappingEntry{"f", "t4", 10, "west"}));
}

TEST_F(MappingPlanStoreTest, MovesATargetToAnotherDestination) {
  // The four targets fill the share, so the old one must go first.
  Run(EditMapping("alpha", {"f", "t2", 30, ""}, {"f", "t5", 30, ""}, Stored()));
  // After the first edit t4 sits third behind t1 and t3, so it is removed by a rebuild before t6
  // is added, which keeps the share at 100.
  Run(EditMapping("alpha", {"f", "t4", 10, ""}, {"f", "t6", 10, ""}, Stored()));
  EXPECT_THAT(Listed(),
              ElementsAre(MappingEntry{"f", "t1", 40, ""}, MappingEntry{"f", "t3", 20, ""},
                          MappingEntry{"f", "t5", 30, ""}, MappingEntry{"f", "t6", 10, ""}));
}

TEST_F(MappingPlanStoreTest, ChangesAWeightAndDeletesASubject) {
  Run(DeleteMapping("alpha", "f", "t4", "", Stored()));
  // Deleting t4 first frees 10, so raising t3 from 20 to 30 keeps the total at 100 and goes
  // through as one in-place add.
  Run(EditMapping("alpha", {"f", "t3", 20, ""}, {"f", "t3", 30, ""}, Stored()));
  EXPECT_THAT(Listed(),
              ElementsAre(MappingEntry{"f", "t1", 40, ""}, MappingEntry{"f", "t2", 30, ""},
                          MappingEntry{"f", "t3", 30, ""}));
  // An empty target deletes the whole subject, leaving no entries at all.
  Run(DeleteMapping("alpha", "f", "", "", Stored()));
  EXPECT_THAT(Listed(), IsEmpty());
}

}  // namespace
}  // namespace corvane::nsc
