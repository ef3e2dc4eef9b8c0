// The operator actions through the Model on a store made by the real nsc:
// the switcher and its add and init entries, select, and delete operator
// with its typed confirmation. Each change is run, reloaded and checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ui/live_test.h"

namespace corvane::ui {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// The values of the switcher's two action entries.
const std::string kAddEntry = std::string(1, '\0') + "add";
const std::string kInitEntry = std::string(1, '\0') + "init";

class OperatorsTest : public LiveTest {
 protected:
  // Operators "acme" (with SYS, accounts alpha and beta, user alice) and
  // "zeta"; acme is current, and beta its current account.
  void MakeTwoOperators() {
    temp_.Nsc({"add", "operator", "-n", "zeta"});
    temp_.Nsc({"add", "operator", "-n", "acme", "--sys"});
    temp_.Nsc({"add", "account", "-n", "alpha"});
    temp_.Nsc({"add", "user", "-a", "alpha", "-n", "alice"});
    temp_.Nsc({"add", "account", "-n", "beta"});
    Start();
    ASSERT_TRUE(m_->store && m_->store->Op);
    ASSERT_EQ(m_->store->Op->Name, "acme");
  }

  // The picker's labels, top to bottom.
  std::vector<std::string> PickerLabels() {
    std::vector<std::string> labels;
    if (m_->pk) {
      for (const PickItem& item : m_->pk->items) labels.push_back(item.label);
    }
    return labels;
  }
};

TEST_F(OperatorsTest, SwitcherListsOperatorsMarksCurrentAndSelectsAnother) {
  MakeTwoOperators();
  Press("O");
  ASSERT_EQ(m_->scr, screenPicker);
  EXPECT_EQ(PickerLabels(),
            (std::vector<std::string>{
                "acme   (current)", "zeta", "» add an operator…",
                "» initialize a new environment (operator + system account + account + user)…"}));
  EXPECT_NE(Plain(*m_).find("Operators in " + m_->store->Env.StoreDir), std::string::npos);

  // The current one only returns to the main screen.
  Choose("acme");
  EXPECT_EQ(m_->scr, screenMain);

  Press("O");
  Choose("zeta");
  EXPECT_EQ(Preview(), "select operator zeta\n");
  RunPreviewed();
  EXPECT_EQ(store().Op->Name, "zeta");
  EXPECT_EQ(store().Env.Operator, "zeta");
}

TEST_F(OperatorsTest, SelectMakesTheRowsOperatorOrAccountCurrent) {
  MakeTwoOperators();
  EXPECT_EQ(store().Env.Account, "beta");
  Select(nsc::KindUser, "alice", "alpha");
  Press("S");
  EXPECT_EQ(Preview(), "select account alpha\n");
  RunPreviewed();
  EXPECT_EQ(store().Env.Account, "alpha");

  Select(nsc::KindAccount, "beta");
  Press("S");
  RunPreviewed();
  EXPECT_EQ(store().Env.Account, "beta");

  Select(nsc::KindOperator, "acme");
  Press("S");
  EXPECT_EQ(Preview(), "select operator acme\n");
  RunPreviewed();
  EXPECT_EQ(store().Env.Operator, "acme");
}

TEST_F(OperatorsTest, AddOperatorWithTheDefaultsGetsASigningKeyAndSystemAccount) {
  MakeTwoOperators();
  Press("O");
  Choose(kAddEntry);
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->title, "Add operator");
  EXPECT_TRUE(m_->editor->on("sk"));
  EXPECT_TRUE(m_->editor->on("sys"));

  // Names are checked while the dialog is open.
  Press("ctrl+s");
  EXPECT_EQ(m_->editor->errMsg, "Name: a name is required");
  TypeInto("name", "-op");
  EXPECT_EQ(m_->editor->errMsg, "a name cannot begin with -");
  Press("esc");
  TypeInto("expiry", "soon");
  EXPECT_EQ(m_->scr, screenEditor);
  EXPECT_FALSE(m_->editor->errMsg.empty());
  Press("esc");

  TypeInto("name", "orbit");
  Press("ctrl+s");
  EXPECT_EQ(Preview(), "add operator -n orbit --generate-signing-key --sys\n");
  RunPreviewed();
  ASSERT_TRUE(store().Op);
  EXPECT_EQ(store().Op->Name, "orbit");
  ASSERT_TRUE(store().Op->Claims);
  EXPECT_EQ(store().Op->Claims->SigningKeys.size(), 1u);
  const nsc::Account* sys = store().FindAccount("SYS");
  ASSERT_NE(sys, nullptr);
  ASSERT_TRUE(sys->Claims);
  EXPECT_EQ(store().Op->Claims->SystemAccount, sys->Claims->Claims.Subject);
  EXPECT_EQ(store().Operators, (std::vector<std::string>{"acme", "orbit", "zeta"}));
}

TEST_F(OperatorsTest, InitFromTheEmptyStoreCreatesTheEnvironmentInTheStore) {
  Start();
  ASSERT_FALSE(m_->store->Op);
  const std::string storeDir = m_->store->Env.StoreDir;

  Press("enter");
  ASSERT_EQ(m_->scr, screenPicker);
  Choose(kInitEntry);
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->title, "Initialize");
  EXPECT_EQ(m_->editor->str("dir"), storeDir);

  // Without a directory nsc would create the environment elsewhere.
  TypeInto("dir", "");
  EXPECT_EQ(m_->editor->errMsg, "a store directory is required");
  Press("esc");
  EXPECT_EQ(m_->editor->str("dir"), storeDir);
  // Its own command after init would refuse it, leaving the environment without it.
  TypeInto("url", "nats://local host:4222");
  EXPECT_EQ(m_->editor->errMsg,
            "account server URL \"nats://local host:4222\": invalid character \" \" in host "
            "name; write it as nats://host:4222 or https://host/jwt/v1");
  Press("esc");
  EXPECT_EQ(m_->editor->str("url"), "");
  TypeInto("name", "lab");
  Press("ctrl+s");
  EXPECT_EQ(Preview(), "init -n lab -d " + storeDir + "\n");
  RunPreviewed();

  ASSERT_TRUE(store().Op);
  EXPECT_EQ(store().Op->Name, "lab");
  std::vector<std::string> accounts;
  for (const nsc::Account& a : store().Op->Accounts) accounts.push_back(a.Name);
  EXPECT_EQ(accounts, (std::vector<std::string>{"SYS", "lab"}));
  ASSERT_NE(store().FindAccount("lab"), nullptr);
  EXPECT_NE(store().FindAccount("lab")->FindUser("lab"), nullptr);
}

TEST_F(OperatorsTest, DeleteOperatorNeedsItsExactNameAndRemovesItsFiles) {
  MakeTwoOperators();
  const std::string opDir = store().Op->Dir;
  Select(nsc::KindOperator, "acme");
  Press("d");
  ASSERT_EQ(m_->scr, screenEditor);
  const std::string dialog = Plain(*m_);
  EXPECT_NE(dialog.find("the operator JWT, its 3 account(s) and 2 user(s)"), std::string::npos)
      << dialog;
  EXPECT_NE(dialog.find("1 other operator(s) stay in the store; nsc selects one of them"),
            std::string::npos);
  EXPECT_FALSE(m_->editor->get("creds").key.empty());
  EXPECT_FALSE(m_->editor->get("keys").key.empty());

  // Another letter case is not the name: the dialog stays open.
  TypeInto("confirm", "ACME");
  EXPECT_EQ(m_->editor->errMsg, "type acme to confirm");
  Press("esc");
  Press("ctrl+s");
  EXPECT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->errMsg, "Type acme to confirm: type acme to confirm");

  // Should the save handler still see a wrong name, nothing is built.
  Editor wrong = *m_->editor;
  for (Field& f : wrong.fields) {
    if (f.key == "confirm") f.text = "acm";
  }
  Model::EditFn save = m_->onEdit;
  EXPECT_FALSE(save(*m_, wrong));
  EXPECT_EQ(m_->errMsg, "Type acme in the last field to confirm");
  EXPECT_EQ(m_->scr, screenEditor);

  TypeInto("confirm", " acme ");
  Toggle("creds");
  Press("ctrl+s");
  EXPECT_NE(Preview().find("rm -r " + opDir), std::string::npos) << Preview();
  RunPreviewed();
  EXPECT_FALSE(fs::exists(opDir));
  EXPECT_FALSE(fs::exists(temp_.Dir() / "creds" / "acme"));
  ASSERT_TRUE(m_->store);
  EXPECT_EQ(m_->store->Operators, (std::vector<std::string>{"zeta"}));
}

}  // namespace
}  // namespace corvane::ui
