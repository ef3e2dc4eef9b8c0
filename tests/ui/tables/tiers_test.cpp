// The JetStream tiers table against the real nsc: adding a tier to an account
// with global limits, editing and removing it, editing the global limits, the
// replication factor form, and the system account, which can have none.
#include <gtest/gtest.h>

#include "ui/live_test.h"

namespace corvane::ui {
namespace {

using namespace testing;

// Gives alpha global JetStream limits through the real nsc and then reloads with r, so each test
// starts with alpha holding a single global row.
class TiersTest : public SampleModelTest {
 protected:
  void SetUp() override {
    SampleModelTest::SetUp();
    temp_.Nsc(
        {"edit", "account", "-n", "alpha", "--js-mem-storage", "1G", "--js-disk-storage", "2G"});
    Press("r");
  }

  // ASSERT_EQ inside a void helper returns only from the helper; the calling test carries on.
  void show(const std::string& account) {
    m_->showTiers(m_->store->FindAccount(account));
    ASSERT_EQ(m_->scr, screenTable);
  }
  // Uses at(), so a missing row throws instead of being read past the end.
  std::vector<std::string> cells(int i) const { return m_->tbl->rows.at(i).cells; }
};

// The global row lists memory, disk, five unlimited counts and "no" for max bytes required. The
// cells read at 3 and 8 elsewhere are streams and that flag.
TEST_F(TiersTest, AddsR1InPlaceOfTheGlobalLimitsThenEditsAndRemovesIt) {
  show("alpha");
  ASSERT_EQ(m_->tbl->rows.size(), 1u);
  EXPECT_EQ(cells(0), (std::vector<std::string>{"global", "1 GB", "2 GB", "unlimited", "unlimited",
                                                "unlimited", "unlimited", "unlimited", "no"}));

  Press("a");
  ASSERT_EQ(m_->scr, screenPicker);
  EXPECT_EQ(m_->pk->title, "Add a JetStream tier to alpha");
  EXPECT_EQ(m_->pk->desc,
            "The account carries global JetStream limits, which are removed first: nsc will not "
            "let an account hold both.");
  std::vector<std::string> labels;
  for (const PickItem& item : m_->pk->items) labels.push_back(item.label);
  EXPECT_EQ(labels, (std::vector<std::string>{
                        "R1 — streams kept in 1 place(s)", "R3 — streams kept in 3 place(s)",
                        "R5 — streams kept in 5 place(s)", "Another replication factor…"}));
  // Enter on the first picker item chooses R1.
  Press("enter");
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->title, "R1 of alpha");
  Row("js_mem").text = "10M";
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenPreview);
  // The first command removes tier 0, the global limits, and is marked dangerous. The second
  // creates R1.
  ASSERT_EQ(m_->plan.Cmds.size(), 2u);
  EXPECT_TRUE(m_->plan.Cmds[0].Danger);
  EXPECT_EQ(m_->plan.Cmds[0].Args,
            (nsc::ArgList{"edit", "account", "-n", "alpha", "--rm-js-tier", "0"}));
  Confirm();
  ASSERT_EQ(m_->scr, screenTable);
  // After the plan runs, the table is rebuilt and stays shown. R1 has replaced the global row, and
  // its untouched disk limit reads unlimited.
  ASSERT_EQ(m_->tbl->rows.size(), 1u);
  EXPECT_EQ(cells(0)[0], "R1");
  EXPECT_EQ(cells(0)[1], "10 MB");
  EXPECT_EQ(cells(0)[2], "unlimited");

  Press("e");
  ASSERT_EQ(m_->scr, screenEditor);
  Row("js_disk").text = "5M";
  Press("ctrl+s");
  EXPECT_EQ(m_->plan.Title, "Edit JetStream tier R1 of account alpha");
  Confirm();
  EXPECT_EQ(cells(0)[2], "5 MB");

  // Removing the only tier leaves an empty table showing its empty text.
  Press("d");
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_EQ(m_->plan.Title, "Remove R1 from account alpha");
  Confirm();
  ASSERT_EQ(m_->scr, screenTable);
  EXPECT_TRUE(m_->tbl->rows.empty());
  EXPECT_NE(Plain(*m_).find("no JetStream limits (a adds a tier; e on the account sets the "
                            "global one)"),
            std::string::npos);
}

// Enter on the global row edits the account itself, so the plan is an account edit. Limits that
// were not touched, such as the 1 GB of memory, survive.
TEST_F(TiersTest, EditsTheGlobalLimitsThroughTheAccount) {
  show("alpha");
  Press("enter");
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->title, "the global tier of alpha");
  Row("js_streams").text = "10";
  Press("ctrl+s");
  EXPECT_EQ(m_->plan.Title, "Edit account alpha");
  Confirm();
  ASSERT_EQ(m_->scr, screenTable);
  EXPECT_EQ(cells(0)[0], "global");
  EXPECT_EQ(cells(0)[3], "10");
  EXPECT_EQ(cells(0)[1], "1 GB");
}

// Beta already has R1, so the picker offers R3 first and says nothing about removing global
// limits. The last item opens a form that takes any factor.
TEST_F(TiersTest, AnotherFactorIsReadWithinBounds) {
  temp_.Nsc({"edit", "account", "-n", "beta", "--js-tier", "1", "--js-mem-storage", "1M"});
  Press("r");
  show("beta");
  Press("a");
  // R1 is there already; no global limits to remove.
  EXPECT_EQ(m_->pk->items.front().value, "3");
  EXPECT_EQ(m_->pk->desc,
            "The limits of the new tier are asked next; a tier exists as soon as it has one.");
  // Moves to the last item, "Another replication factor…".
  m_->pk->cursor = static_cast<int>(m_->pk->items.size()) - 1;
  Press("enter");
  ASSERT_EQ(m_->scr, screenForm);
  struct Case {
    const char* text;
    const char* err;
  };
  // Blank, zero, negative and trailing-junk input all give the general message. Only a number too
  // large for an int names the bound 2147483647. " 1" is trimmed before the check for an existing
  // tier.
  const Case cases[] = {
      {"", "a number of 1 or more"},
      {"0", "a number of 1 or more"},
      {"-3", "a number of 1 or more"},
      {"3x", "a number of 1 or more"},
      {"99999999999999999999", "a number of 1 or more, at most 2147483647"},
      {"99999999999999999999x", "a number of 1 or more"},
      {" 1", "tier R1 is already there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    m_->form->input.SetValue(c.text);
    Press("enter");
    ASSERT_EQ(m_->scr, screenForm);
    EXPECT_EQ(m_->form->err, c.err);
  }
  // Surrounding blanks are trimmed, so " 2 " is accepted as factor 2.
  m_->form->input.SetValue(" 2 ");
  Press("enter");
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->title, "R2 of beta");
  Press("ctrl+s");
  // The untouched defaults create the tier unlimited.
  ASSERT_EQ(m_->plan.Cmds.size(), 1u);
  const nsc::ArgList& args = m_->plan.Cmds[0].Args;
  // Only the first six arguments are fixed here; the limits that follow are not checked.
  EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 6),
            (nsc::ArgList{"edit", "account", "-n", "beta", "--js-tier", "2"}));
  Confirm();
  // The new R2 row comes after R1.
  ASSERT_EQ(m_->tbl->rows.size(), 2u);
  EXPECT_EQ(cells(1)[0], "R2");
  EXPECT_EQ(cells(1)[1], "unlimited");
}

// nsc honours max-bytes-required only while a tier's limits are created: the
// editor refuses a change of it on limits already there, with its advice read
// whole, and the advice works.
TEST_F(TiersTest, MaxBytesRequiredOnLimitsThereIsRefusedWithWholeAdvice) {
  // Beta gets a tier R1 while alpha keeps its global limits, so the two refusals take different
  // advice. Both widths must show the whole advice line.
  temp_.Nsc({"edit", "account", "-n", "beta", "--js-tier", "1", "--js-mem-storage", "1M"});
  Press("r");
  struct Case {
    std::string account;
    std::string advice;
  };
  const Case cases[] = {
      {"alpha",
       "remove the limits (d), then set them again (e on the account): nsc sets this only then"},
      {"beta", "remove the tier (d) and add it again (a): nsc sets this only then"},
  };
  for (int width : {120, 250}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.account + " at " + std::to_string(width));
      // Drive carries out whatever command the resize returns before the table is opened again.
      Drive(m_->Update(Size(width, 40)));
      show(c.account);
      Press("enter");
      Toggle("js_bytes_req");
      Press("ctrl+s");
      ASSERT_EQ(m_->scr, screenEditor);
      EXPECT_NE(Screen().find(" Streams must set max bytes: " + c.advice), std::string::npos)
          << Screen();
      Press("esc");
    }
  }

  // Following the advice for beta: remove R1, add it back and set the flag during creation. The
  // flag then reads "yes" in cell 8.
  show("beta");
  Press("d");
  Confirm();
  Press("a");
  Choose("1");
  ASSERT_EQ(m_->scr, screenEditor);
  Set("js_mem", "1M");
  Toggle("js_bytes_req");
  SaveAndRun();
  ASSERT_EQ(m_->tbl->rows.size(), 1u);
  EXPECT_EQ(cells(0)[8], "yes");
}

// Removing the account's last JetStream limits, global or a tier, turns
// JetStream off for it: the preview says so, and only then.
TEST_F(TiersTest, RemovingTheLastLimitsSaysJetStreamIsThenOff) {
  // The note is the exact text the preview must carry.
  const std::string off =
      "the account then has no JetStream limits: JetStream is off for account alpha until limits "
      "are set again";
  show("alpha");
  ASSERT_EQ(m_->tbl->rows.size(), 1u);  // the global limits alone
  Press("d");
  ASSERT_EQ(m_->scr, screenPreview);
  // The plan holds exactly one note, and the preview screen shows it after "Note: ".
  EXPECT_EQ(m_->plan.Notes, std::vector<std::string>{off});
  EXPECT_NE(Screen().find("Note: " + off), std::string::npos) << Screen();
  // n declines the plan, and the store stays as it was.
  Press("n");

  // nsc will not let global limits and a tier coexist, so tier 0 is removed before R1 and R3 are
  // added.
  temp_.Nsc({"edit", "account", "-n", "alpha", "--rm-js-tier", "0"});
  temp_.Nsc({"edit", "account", "-n", "alpha", "--js-tier", "1", "--js-mem-storage", "1M"});
  temp_.Nsc({"edit", "account", "-n", "alpha", "--js-tier", "3", "--js-mem-storage", "1M"});
  Press("r");
  show("alpha");
  ASSERT_EQ(m_->tbl->rows.size(), 2u);
  Press("d");  // R1, with R3 left
  ASSERT_EQ(m_->scr, screenPreview);
  // With R3 remaining, removing R1 leaves JetStream on and the plan has no notes.
  EXPECT_TRUE(m_->plan.Notes.empty());
  Confirm();
  ASSERT_EQ(m_->tbl->rows.size(), 1u);
  Press("d");  // R3, the last
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_EQ(m_->plan.Notes, std::vector<std::string>{off});
  Confirm();
  // As nsc sees the account then.
  const std::string described = temp_.Nsc({"describe", "account", "-n", "alpha"}).Stdout;
  EXPECT_NE(described.find("| Jetstream                 | Disabled"), std::string::npos)
      << described;
}

TEST_F(TiersTest, UnlimitedCountsLeftByAnAccountEditStillGoFirst) {
  // Any account edit leaves streams, consumers and ack pending at -1 with no
  // storage: no global row, yet nsc refuses a tier beside them.
  temp_.Nsc({"edit", "account", "-n", "beta", "--conns", "5"});
  Press("r");
  show("beta");
  // The account has no rows at all, yet the picker still removes the global limits first.
  EXPECT_TRUE(m_->tbl->rows.empty());
  Press("a");
  EXPECT_EQ(m_->pk->desc,
            "The account carries global JetStream limits, which are removed first: nsc will not "
            "let an account hold both.");
  Press("enter");
  Row("js_mem").text = "1M";
  Press("ctrl+s");
  ASSERT_EQ(m_->plan.Cmds.size(), 2u);
  // The last argument of the first command is the tier 0 to remove.
  EXPECT_EQ(m_->plan.Cmds[0].Args.back(), "0");
  Confirm();
  ASSERT_EQ(m_->tbl->rows.size(), 1u);
  EXPECT_EQ(cells(0)[0], "R1");
}

TEST_F(TiersTest, WithoutAnAccountTheAccountIsAskedFirst) {
  m_->cursor = 0;  // the operator row
  Press("T");
  ASSERT_EQ(m_->scr, screenPicker);
  EXPECT_EQ(m_->pk->title, "JetStream tiers of which account?");
  m_->pk->cursor = 1;  // SYS, alpha, beta
  // Index 1 of the accounts listed in that order is alpha.
  ASSERT_EQ(m_->pk->Value(), "alpha");
  Press("enter");
  ASSERT_EQ(m_->scr, screenTable);
  EXPECT_EQ(m_->tbl->title, "JetStream tiers of account alpha");
}

// Every key that would change tiers on the system account stays on the table. Each shows the same
// refusal that the description gives.
TEST_F(TiersTest, SystemAccountSaysItCannotHaveAny) {
  show("SYS");
  EXPECT_TRUE(m_->tbl->rows.empty());
  EXPECT_EQ(m_->tbl->desc,
            "The system account cannot have JetStream limits or tiers: nsc refuses them.");
  for (const char* key : {"a", "e", "d"}) {
    SCOPED_TRACE(key);
    Press(key);
    EXPECT_EQ(m_->scr, screenTable);
    EXPECT_EQ(m_->status,
              "The system account cannot have JetStream limits or tiers: nsc refuses them.");
  }
  // What nsc does with such a change: refuse it.
  const nsc::Result r = temp_.Runner().Run(
      {"edit", "account", "-n", "SYS", "--js-tier", "1", "--js-mem-storage", "1M"});
  EXPECT_FALSE(r.OK());
}

}  // namespace
}  // namespace corvane::ui
