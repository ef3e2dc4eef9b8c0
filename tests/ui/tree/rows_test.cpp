/*
 * These tests cover how the tree's rows come from a RowIndex built over a store. buildRows takes
 * the index, a map of account names to their expanded state, and a filter already passed through
 * filterQuery. It returns the operator, then the accounts, then each expanded or matching
 * account's users. findSelection and findRow look a row up again by its selection key or by its
 * entity, and both fall back to row 0. uniqueKeys reports whether two entities share the same key
 * and name joined together.
 */
#include "ui/tree/rows.h"

#include <gtest/gtest.h>

#include "ui/memory_store.h"

namespace corvane::ui {
namespace {

using testing::AddAccount;
using testing::AddUser;
using testing::Link;
using testing::NewStore;

// op "acme"; account "alpha" with users "alice" (tag "Team:Red") and "bob";
// account "beta" with user "carol"; account "empty" without users.
class RowsTest : public ::testing::Test {
 protected:
  // The index is built once here, so a test that edits the store afterwards builds a new RowIndex
  // to see the change.
  void SetUp() override {
    store_ = NewStore("acme");
    nsc::Account& alpha = AddAccount(*store_, "alpha");
    AddUser(*store_, alpha, "alice").Claims->Claims.Tags = {"Team:Red"};
    AddUser(*store_, alpha, "bob");
    nsc::Account& beta = AddAccount(*store_, "beta");
    AddUser(*store_, beta, "carol");
    AddAccount(*store_, "empty");
    Link(*store_);
    index_ = RowIndex(*store_);
  }

  // Passes the raw filter through filterQuery first, so cases can give blanks and mixed case the
  // way a user would type them.
  std::vector<std::string> names(const std::map<std::string, bool>& expanded,
                                 const std::string& filter) const {
    std::vector<std::string> out;
    for (const Node& row : buildRows(index_, expanded, filterQuery(filter))) {
      out.push_back(row.name());
    }
    return out;
  }

  std::unique_ptr<nsc::Store> store_;
  RowIndex index_;
};

TEST_F(RowsTest, ListsRowsByExpansionAndFilter) {
  struct Case {
    std::string name;
    std::map<std::string, bool> expanded;
    std::string filter;
    std::vector<std::string> rows;
  };
  // Twelve characters from the middle of carol's subject, to show that filtering finds a part of a
  // key.
  const std::string carolKey = store_->Op->Accounts[1].Users[0].Claims->Claims.Subject;
  // A name in the expansion map with no account, such as "gone", is ignored. A user that matches
  // shows under its account without its siblings. An account that matches shows without its users,
  // even when expanded. A filter of only blanks filters nothing. When nothing matches, only the
  // operator remains. Matches through keys can list rows with no "l" in their names.
  const Case cases[] = {
      {"collapsed", {}, "", {"acme", "alpha", "beta", "empty"}},
      {"expanded alpha", {{"alpha", true}}, "", {"acme", "alpha", "alice", "bob", "beta", "empty"}},
      {"expanded then collapsed", {{"alpha", false}}, "", {"acme", "alpha", "beta", "empty"}},
      {"a gone account stays in the table",
       {{"gone", true}},
       "",
       {"acme", "alpha", "beta", "empty"}},
      {"user match hides its siblings", {{"alpha", true}}, "ali", {"acme", "alpha", "alice"}},
      {"account match without users", {{"beta", true}}, "bet", {"acme", "beta"}},
      {"blanks filter nothing",
       {{"beta", true}},
       "   ",
       {"acme", "alpha", "beta", "carol", "empty"}},
      {"case is ignored", {}, "  BOB ", {"acme", "alpha", "bob"}},
      {"tags match", {}, "team:red", {"acme", "alpha", "alice"}},
      {"keys match", {}, carolKey.substr(10, 12), {"acme", "beta", "carol"}},
      {"nothing matches", {{"alpha", true}}, "zzz", {"acme"}},
      {"any key matches a letter",
       {},
       "l",
       {"acme", "alpha", "alice", "bob", "beta", "carol", "empty"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(names(c.expanded, c.filter), c.rows);
  }
}

// With alpha expanded, rows 0–2 are operator, account and user. account() of a user or of an
// account gives the account's acct, and the operator has none.
TEST_F(RowsTest, UserRowsReachTheirAccount) {
  const std::vector<Node> rows = buildRows(index_, {{"alpha", true}}, "");
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0].kind, nsc::KindOperator);
  EXPECT_EQ(rows[1].kind, nsc::KindAccount);
  EXPECT_EQ(rows[2].kind, nsc::KindUser);
  EXPECT_EQ(rows[2].account(), rows[1].acct);
  EXPECT_EQ(rows[1].account(), rows[1].acct);
  EXPECT_EQ(rows[0].account(), nullptr);
}

// A store whose operator was removed, and a default RowIndex, both give an empty row list.
TEST_F(RowsTest, NoOperatorGivesNoRows) {
  store_->Op.reset();
  EXPECT_TRUE(buildRows(RowIndex(*store_), {}, "").empty());
  EXPECT_TRUE(buildRows(RowIndex(), {}, "").empty());
}

// An unknown or empty key falls back to row 0. In the list {operator, alice, alpha, alice},
// alice's key gives 3, not 1.
TEST_F(RowsTest, FindsTheSelectionByKeyAndName) {
  const std::vector<Node> rows = buildRows(index_, {{"alpha", true}}, "");
  EXPECT_EQ(findSelection(rows, selectionKey(rows[3])), 3);
  EXPECT_EQ(findSelection(rows, "nobody"), 0);
  EXPECT_EQ(findSelection(rows, ""), 0);
  // Two rows with the same key and name: the last one wins.
  std::vector<Node> twice = {rows[0], rows[2], rows[1], rows[2]};
  EXPECT_EQ(findSelection(twice, selectionKey(rows[2])), 3);
}

// Every listed row is found at its own index. carol stays hidden because beta is not expanded, and
// a default Node matches nothing, so both give 0.
TEST_F(RowsTest, FindsARowByItsEntity) {
  const std::vector<Node> rows = buildRows(index_, {{"alpha", true}}, "");
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name());
    EXPECT_EQ(findRow(rows, rows[i]), static_cast<int>(i));
  }
  const nsc::Account& beta = store_->Op->Accounts[1];
  EXPECT_EQ(findRow(rows, Node::Of(beta.Users[0])), 0) << "carol is not listed";
  EXPECT_EQ(findRow(rows, Node{}), 0);
}

// Once claims are removed, an entity's key is its name. So bob and a claim-less user renamed "bob"
// in another account share one key.
TEST_F(RowsTest, TheIndexKnowsWhetherKeysAreShared) {
  EXPECT_TRUE(index_.uniqueKeys());
  // Two users without claims and of one name, in two accounts: one key.
  store_->Op->Accounts[0].Users[1].Claims.reset();
  store_->Op->Accounts[1].Users[0].Claims.reset();
  store_->Op->Accounts[1].Users[0].Name = "bob";
  EXPECT_FALSE(RowIndex(*store_).uniqueKeys());
}

TEST_F(RowsTest, KeysAreComparedAsTheKeyAndNameJoined) {
  // bob's key and name, split elsewhere: "empty" without claims named after
  // both, then a user whose key takes part of the name.
  nsc::User& bob = store_->Op->Accounts[0].Users[1];
  nsc::Account& empty = store_->Op->Accounts[2];
  // With no claims, "empty" is keyed by its name alone. Naming it bob's subject + "bob" equals
  // bob's joined string, while subject + "bo" is one letter short. carol's subject + "b" joined
  // with "ob" spells bob's string again.
  empty.Claims.reset();
  empty.Name = bob.Claims->Claims.Subject + "bob";
  EXPECT_FALSE(RowIndex(*store_).uniqueKeys());
  empty.Name = bob.Claims->Claims.Subject + "bo";
  EXPECT_TRUE(RowIndex(*store_).uniqueKeys());
  nsc::User& carol = store_->Op->Accounts[1].Users[0];
  carol.Claims->Claims.Subject = bob.Claims->Claims.Subject + "b";
  carol.Name = "ob";
  EXPECT_FALSE(RowIndex(*store_).uniqueKeys());
}

TEST_F(RowsTest, SelectionKeyOfAnEntityWithoutClaimsIsItsName) {
  store_->Op->Accounts[0].Claims.reset();
  EXPECT_EQ(selectionKey(Node::Of(store_->Op->Accounts[0])), "alpha");
}

// lowerText lowers non-ASCII letters such as É as well as ASCII. filterQuery also trims tabs,
// newlines and blanks from both ends.
TEST(LowerText, LowersUnicodeAndAscii) {
  EXPECT_EQ(lowerText("ÉCOLE Team"), "école team");
  EXPECT_EQ(filterQuery("\t Alice \n"), "alice");
}

// The keys come back in std::map byte order, so uppercase "B" sorts before lowercase "a".
TEST(SortedKeys, SortsByBytes) {
  std::map<std::string, int> byName{{"b", 1}, {"B", 2}, {"a", 3}};
  EXPECT_EQ(sortedKeys(byName), (std::vector<std::string>{"B", "a", "b"}));
}

}  // namespace
}  // namespace corvane::ui
