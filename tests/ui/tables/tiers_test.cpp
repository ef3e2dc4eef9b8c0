// The JetStream tiers table against the real nsc: adding a tier to an account
// with global limits, editing and removing it, editing the global limits, the
// replication factor form, and the system account, which can have none.
#include <gtest/gtest.h>

#include "ui/live_model.h"

namespace corvane::ui {
namespace {

using namespace testing;

class TiersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    live.temp.Nsc(
        {"edit", "account", "-n", "alpha", "--js-mem-storage", "1G", "--js-disk-storage", "2G"});
    live.Press("r");
  }

  void show(const std::string& account) {
    live.m->showTiers(live.m->store->FindAccount(account));
    ASSERT_EQ(live.m->scr, screenTable);
  }
  std::vector<std::string> cells(int i) const { return live.m->tbl->rows.at(i).cells; }

  LiveModel live;
};

TEST_F(TiersTest, AddsR1InPlaceOfTheGlobalLimitsThenEditsAndRemovesIt) {
  show("alpha");
  ASSERT_EQ(live.m->tbl->rows.size(), 1u);
  EXPECT_EQ(cells(0), (std::vector<std::string>{"global", "1 GB", "2 GB", "unlimited", "unlimited",
                                                "unlimited", "unlimited", "unlimited", "no"}));

  live.Press("a");
  ASSERT_EQ(live.m->scr, screenPicker);
  EXPECT_EQ(live.m->pk->title, "Add a JetStream tier to alpha");
  EXPECT_EQ(live.m->pk->desc,
            "The account carries global JetStream limits, which are removed first: nsc will not "
            "let an account hold both.");
  std::vector<std::string> labels;
  for (const PickItem& item : live.m->pk->items) labels.push_back(item.label);
  EXPECT_EQ(labels, (std::vector<std::string>{
                        "R1 — streams kept in 1 place(s)", "R3 — streams kept in 3 place(s)",
                        "R5 — streams kept in 5 place(s)", "Another replication factor…"}));
  live.Press("enter");
  ASSERT_EQ(live.m->scr, screenEditor);
  EXPECT_EQ(live.m->editor->title, "R1 of alpha");
  EditorRow(*live.m, "js_mem").text = "10M";
  live.Press("ctrl+s");
  ASSERT_EQ(live.m->scr, screenPreview);
  ASSERT_EQ(live.m->plan.Cmds.size(), 2u);
  EXPECT_TRUE(live.m->plan.Cmds[0].Danger);
  EXPECT_EQ(live.m->plan.Cmds[0].Args,
            (nsc::ArgList{"edit", "account", "-n", "alpha", "--rm-js-tier", "0"}));
  live.Confirm();
  ASSERT_EQ(live.m->scr, screenTable);
  ASSERT_EQ(live.m->tbl->rows.size(), 1u);
  EXPECT_EQ(cells(0)[0], "R1");
  EXPECT_EQ(cells(0)[1], "10 MB");
  EXPECT_EQ(cells(0)[2], "unlimited");

  live.Press("e");
  ASSERT_EQ(live.m->scr, screenEditor);
  EditorRow(*live.m, "js_disk").text = "5M";
  live.Press("ctrl+s");
  EXPECT_EQ(live.m->plan.Title, "Edit JetStream tier R1 of account alpha");
  live.Confirm();
  EXPECT_EQ(cells(0)[2], "5 MB");

  live.Press("d");
  ASSERT_EQ(live.m->scr, screenPreview);
  EXPECT_EQ(live.m->plan.Title, "Remove R1 from account alpha");
  live.Confirm();
  ASSERT_EQ(live.m->scr, screenTable);
  EXPECT_TRUE(live.m->tbl->rows.empty());
  EXPECT_NE(live.Screen().find("no JetStream limits (a adds a tier; e on the account sets the "
                               "global one)"),
            std::string::npos);
}

TEST_F(TiersTest, EditsTheGlobalLimitsThroughTheAccount) {
  show("alpha");
  live.Press("enter");
  ASSERT_EQ(live.m->scr, screenEditor);
  EXPECT_EQ(live.m->editor->title, "the global tier of alpha");
  EditorRow(*live.m, "js_streams").text = "10";
  live.Press("ctrl+s");
  EXPECT_EQ(live.m->plan.Title, "Edit account alpha");
  live.Confirm();
  ASSERT_EQ(live.m->scr, screenTable);
  EXPECT_EQ(cells(0)[0], "global");
  EXPECT_EQ(cells(0)[3], "10");
  EXPECT_EQ(cells(0)[1], "1 GB");
}

TEST_F(TiersTest, AnotherFactorIsReadWithinBounds) {
  live.temp.Nsc({"edit", "account", "-n", "beta", "--js-tier", "1", "--js-mem-storage", "1M"});
  live.Press("r");
  show("beta");
  live.Press("a");
  // R1 is there already; no global limits to remove.
  EXPECT_EQ(live.m->pk->items.front().value, "3");
  EXPECT_EQ(live.m->pk->desc,
            "The limits of the new tier are asked next; a tier exists as soon as it has one.");
  live.m->pk->cursor = static_cast<int>(live.m->pk->items.size()) - 1;
  live.Press("enter");
  ASSERT_EQ(live.m->scr, screenForm);
  struct Case {
    const char* text;
    const char* err;
  };
  const Case cases[] = {
      {"", "a number of 1 or more"},
      {"0", "a number of 1 or more"},
      {"-3", "a number of 1 or more"},
      {"3x", "a number of 1 or more"},
      {"99999999999999999999", "a number of 1 or more, at most 2147483647"},
      {" 1", "tier R1 is already there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    live.m->form->input.SetValue(c.text);
    live.Press("enter");
    ASSERT_EQ(live.m->scr, screenForm);
    EXPECT_EQ(live.m->form->err, c.err);
  }
  live.m->form->input.SetValue(" 2 ");
  live.Press("enter");
  ASSERT_EQ(live.m->scr, screenEditor);
  EXPECT_EQ(live.m->editor->title, "R2 of beta");
  live.Press("ctrl+s");
  // The untouched defaults create the tier unlimited.
  ASSERT_EQ(live.m->plan.Cmds.size(), 1u);
  const nsc::ArgList& args = live.m->plan.Cmds[0].Args;
  EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 6),
            (nsc::ArgList{"edit", "account", "-n", "beta", "--js-tier", "2"}));
  live.Confirm();
  ASSERT_EQ(live.m->tbl->rows.size(), 2u);
  EXPECT_EQ(cells(1)[0], "R2");
  EXPECT_EQ(cells(1)[1], "unlimited");
}

TEST_F(TiersTest, UnlimitedCountsLeftByAnAccountEditStillGoFirst) {
  // Any account edit leaves streams, consumers and ack pending at -1 with no
  // storage: no global row, yet nsc refuses a tier beside them.
  live.temp.Nsc({"edit", "account", "-n", "beta", "--conns", "5"});
  live.Press("r");
  show("beta");
  EXPECT_TRUE(live.m->tbl->rows.empty());
  live.Press("a");
  EXPECT_EQ(live.m->pk->desc,
            "The account carries global JetStream limits, which are removed first: nsc will not "
            "let an account hold both.");
  live.Press("enter");
  EditorRow(*live.m, "js_mem").text = "1M";
  live.Press("ctrl+s");
  ASSERT_EQ(live.m->plan.Cmds.size(), 2u);
  EXPECT_EQ(live.m->plan.Cmds[0].Args.back(), "0");
  live.Confirm();
  ASSERT_EQ(live.m->tbl->rows.size(), 1u);
  EXPECT_EQ(cells(0)[0], "R1");
}

TEST_F(TiersTest, WithoutAnAccountTheAccountIsAskedFirst) {
  live.m->cursor = 0;  // the operator row
  live.Press("T");
  ASSERT_EQ(live.m->scr, screenPicker);
  EXPECT_EQ(live.m->pk->title, "JetStream tiers of which account?");
  live.m->pk->cursor = 1;  // SYS, alpha, beta
  ASSERT_EQ(live.m->pk->Value(), "alpha");
  live.Press("enter");
  ASSERT_EQ(live.m->scr, screenTable);
  EXPECT_EQ(live.m->tbl->title, "JetStream tiers of account alpha");
}

TEST_F(TiersTest, SystemAccountSaysItCannotHaveAny) {
  show("SYS");
  EXPECT_TRUE(live.m->tbl->rows.empty());
  EXPECT_EQ(live.m->tbl->desc,
            "The system account cannot have JetStream limits or tiers: nsc refuses them.");
  for (const char* key : {"a", "e", "d"}) {
    SCOPED_TRACE(key);
    live.Press(key);
    EXPECT_EQ(live.m->scr, screenTable);
    EXPECT_EQ(live.m->status,
              "The system account cannot have JetStream limits or tiers: nsc refuses them.");
  }
  // What nsc does with such a change: refuse it.
  const nsc::Result r = live.temp.Runner().Run(
      {"edit", "account", "-n", "SYS", "--js-tier", "1", "--js-mem-storage", "1M"});
  EXPECT_FALSE(r.OK());
}

}  // namespace
}  // namespace corvane::ui
