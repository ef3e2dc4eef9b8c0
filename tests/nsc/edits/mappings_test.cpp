/*
 * Unit tests of the mapping plan builders against fixed stored mappings, without running nsc: each
 * test checks the nsc argument lists, title, step descriptions, danger flags and notes of the
 * returned Plan. Together they pin down the rules the builders follow. A weight is sent only when
 * it is a partial share. The first two targets of a subject are deleted directly, and later ones
 * by rebuilding the subject. A moved entry is added before the old one is deleted, unless both
 * together would overflow the share, in which case the delete comes first.
 */
#include "nsc/edits/mappings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace corvane::nsc {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Flattens a plan to its commands' argument lists so a whole plan can be compared with one
// matcher.
std::vector<ArgList> argsOf(const Plan& plan) {
  std::vector<ArgList> out;
  for (const Command& c : plan.Cmds) out.push_back(c.Args);
  return out;
}

// Builds the expected add command for account A and subject f; extra flags such as --weight or
// --cluster are appended after --to.
ArgList add(const std::string& to, std::initializer_list<std::string> more = {}) {
  ArgList a = {"add", "mapping", "-a", "A", "--from", "f", "--to", to};
  a.insert(a.end(), more);
  return a;
}

// In kFour, t3 sits in cluster east and t4 has weight 0, so a rebuilt t4 is expected with no
// --weight flag; its weights sum to 90, not 100.
const StoredMappings kFour = {
    {"f", {{"t1", 40, ""}, {"t2", 30, ""}, {"t3", 20, "east"}, {"t4", 0, ""}}}};
// Targets whose weights fill the share, as nsc accepts them.
const StoredMappings kFull = {
    {"f", {{"t1", 40, ""}, {"t2", 30, ""}, {"t3", 20, ""}, {"t4", 10, ""}}}};

// Both 100 and 0 leave out --weight, so only 1 to 99 reaches nsc; --cluster follows --weight when
// both are set.
TEST(AddMappingTest, SendsTheWeightOnlyWhenItIsAShare) {
  struct Case {
    std::string name;
    uint8_t weight;
    std::string cluster;
    ArgList args;
  };
  const Case cases[] = {
      {"full share", 100, "", add("t")},
      {"no weight", 0, "", add("t")},
      {"half", 50, "", add("t", {"--weight", "50"})},
      {"cluster", 30, "west", add("t", {"--weight", "30", "--cluster", "west"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plan plan = AddMapping("A", "f", "t", c.weight, c.cluster);
    EXPECT_EQ(plan.Title, "Map f → t in account A");
    EXPECT_THAT(argsOf(plan), ElementsAre(c.args));
    EXPECT_EQ(plan.Cmds[0].Desc, "add or update the mapping entry");
    EXPECT_FALSE(plan.Dangerous());
    EXPECT_THAT(plan.Notes, IsEmpty());
  }
}

TEST(DeleteMappingTest, DeletesTheFirstTwoTargetsDirectly) {
  struct Case {
    std::string name, to, cluster;
    ArgList args;
  };
  // With no target the delete names only the subject, so the whole subject goes.
  const ArgList base = {"delete", "mapping", "-a", "A", "--from", "f"};
  auto with = [&](std::initializer_list<std::string> more) {
    ArgList a = base;
    a.insert(a.end(), more);
    return a;
  };
  // "zz" is not in kFour and still gets a direct delete that carries its cluster, so only a known
  // later target triggers a rebuild.
  const Case cases[] = {
      {"whole subject", "", "", base},
      {"first", "t1", "", with({"--to", "t1"})},
      {"second", "t2", "", with({"--to", "t2"})},
      {"unknown target", "zz", "west", with({"--to", "zz", "--cluster", "west"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plan plan = DeleteMapping("A", "f", c.to, c.cluster, kFour);
    EXPECT_EQ(plan.Title, "Delete mapping f in account A");
    EXPECT_THAT(argsOf(plan), ElementsAre(c.args));
    EXPECT_EQ(plan.Cmds[0].Desc, "delete the mapping");
    EXPECT_TRUE(plan.Cmds[0].Danger);
    EXPECT_THAT(plan.Notes, IsEmpty());
  }
}

TEST(DeleteMappingTest, RebuildsTheSubjectForALaterTarget) {
  // t3 is the third target, so the plan deletes all of subject f and re-adds t1, t2 and t4 with
  // their stored weights (t4's 0 sends no flag); one note explains the rebuild, and only the
  // delete is dangerous.
  Plan plan = DeleteMapping("A", "f", "t3", "east", kFour);
  EXPECT_THAT(argsOf(plan),
              ElementsAre(ArgList{"delete", "mapping", "-a", "A", "--from", "f"},
                          add("t1", {"--weight", "40"}), add("t2", {"--weight", "30"}), add("t4")));
  EXPECT_TRUE(plan.Cmds[0].Danger);
  EXPECT_FALSE(plan.Cmds[1].Danger);
  EXPECT_EQ(plan.Notes.size(), 1u);
}

TEST(EditMappingTest, ChangesAWeightInPlace) {
  // Same target and cluster with a new weight gives one add, since the add step also updates an
  // existing entry; no delete and no note.
  Plan plan = EditMapping("A", {"f", "t2", 30, ""}, {"f", "t2", 60, ""}, kFour);
  EXPECT_THAT(argsOf(plan), ElementsAre(add("t2", {"--weight", "60"})));
  EXPECT_THAT(plan.Notes, IsEmpty());
}

TEST(EditMappingTest, AddsTheMovedEntryBeforeDeletingTheOldOne) {
  // Cluster west has room for t1's 40, so the add comes first and the delete names only the
  // target, leaving no moment without the entry.
  Plan plan = EditMapping("A", {"f", "t1", 40, ""}, {"f", "t1", 40, "west"}, kFour);
  EXPECT_THAT(argsOf(plan),
              ElementsAre(add("t1", {"--weight", "40", "--cluster", "west"}),
                          ArgList{"delete", "mapping", "-a", "A", "--from", "f", "--to", "t1"}));
  EXPECT_FALSE(plan.Cmds[0].Danger);
  EXPECT_TRUE(plan.Cmds[1].Danger);
  EXPECT_EQ(plan.Notes.size(), 1u);

  // The old entry is the fourth, so the subject is rebuilt, the moved entry
  // (added at the end) included.
  Plan later = EditMapping("A", {"f", "t4", 10, ""}, {"f", "t4", 10, "west"}, kFull);
  EXPECT_THAT(argsOf(later),
              ElementsAre(add("t4", {"--weight", "10", "--cluster", "west"}),
                          ArgList{"delete", "mapping", "-a", "A", "--from", "f"},
                          add("t1", {"--weight", "40"}), add("t2", {"--weight", "30"}),
                          add("t3", {"--weight", "20"}),
                          add("t4", {"--weight", "10", "--cluster", "west"})));
  // One note for the move and one for the rebuild.
  EXPECT_EQ(later.Notes.size(), 2u);
}

// Each case is ordered by whether old and new entries together would exceed the share in the new
// entry's cluster.
TEST(EditMappingTest, DeletesFirstWhenBothEntriesWouldExceedTheWeights) {
  const StoredMappings one = {{"f", {{"t1", 0, ""}}}};
  const ArgList deleteT1 = {"delete", "mapping", "-a", "A", "--from", "f", "--to", "t1"};
  struct Case {
    std::string name;
    StoredMappings stored;
    MappingEntry before, after;
    std::vector<ArgList> args;
  };
  // Here the stored weight 0 is read as the full share given by before: 100 + 100 would overflow,
  // so t1 goes first and t5 is added with no weight flag.
  const Case cases[] = {
      {"the only target, full share, to another destination",
       one,
       {"f", "t1", 100, ""},
       {"f", "t5", 100, ""},
       {deleteT1, add("t5")}},
      {"one of targets whose weights fill the share",
       kFull,
       {"f", "t2", 30, ""},
       {"f", "t5", 30, ""},
       {ArgList{"delete", "mapping", "-a", "A", "--from", "f", "--to", "t2"},
        add("t5", {"--weight", "30"})}},
      {"the fourth target: the subject is rebuilt before the add",
       kFull,
       {"f", "t4", 10, ""},
       {"f", "t5", 10, ""},
       {ArgList{"delete", "mapping", "-a", "A", "--from", "f"}, add("t1", {"--weight", "40"}),
        add("t2", {"--weight", "30"}), add("t3", {"--weight", "20"}),
        add("t5", {"--weight", "10"})}},
      {"too much even without the old entry: added first, to be refused",
       one,
       {"f", "t1", 100, ""},
       {"f", "t5", 101, ""},
       {add("t5", {"--weight", "101"}), deleteT1}},
      {"another cluster has room: added first",
       one,
       {"f", "t1", 100, ""},
       {"f", "t5", 100, "west"},
       {add("t5", {"--cluster", "west"}), deleteT1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plan plan = EditMapping("A", c.before, c.after, c.stored);
    EXPECT_EQ(argsOf(plan), c.args);
    EXPECT_EQ(plan.Title, "Map f → " + c.after.To + " in account A");
    // In every case each delete step is dangerous and each add is not.
    for (const Command& cmd : plan.Cmds) EXPECT_EQ(cmd.Danger, cmd.Args[0] == "delete");
  }
}

}  // namespace
}  // namespace corvane::nsc
