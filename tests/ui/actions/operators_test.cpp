// The operator actions through the Model on a store made by the real nsc:
// the switcher and its add and init entries, select, and delete operator
// with its typed confirmation. Each change is run, reloaded and checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ui/actions/live_model.h"

namespace corvane::ui {
namespace {

using namespace testing;
namespace fs = std::filesystem;

class OperatorsTest : public LiveModel {
 protected:
  // Operators "acme" (with SYS, accounts alpha and beta, user alice) and
  // "zeta"; acme is current, and beta its current account.
  void MakeTwoOperators() {
    temp_.Nsc({"add", "operator", "-n", "zeta"});
    temp_.Nsc({"add", "operator", "-n", "acme", "--sys"});
    temp_.Nsc({"add", "account", "-n", "alpha"});
    temp_.Nsc({"add", "user", "-a", "alpha", "-n", "alice"});
    temp_.Nsc({"add", "account", "-n", "beta"});
    Reload();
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

  // Moves the switcher's cursor to the entry whose label starts with prefix and picks it.
  term::Cmd Pick(const std::string& prefix) {
    m_->Update(Key("home"));
    for (size_t i = 0; i < m_->pk->items.size(); ++i) {
      if (PickerLabelUnderCursor().rfind(prefix, 0) == 0) break;
      m_->Update(Key("down"));
    }
    EXPECT_EQ(PickerLabelUnderCursor().rfind(prefix, 0), 0u) << PickerLabelUnderCursor();
    return m_->Update(Key("enter"));
  }

  std::string PickerLabelUnderCursor() {
    for (const PickItem& item : m_->pk->items) {
      if (item.value == m_->pk->Value()) return item.label;
    }
    return "";
  }
};

TEST_F(OperatorsTest, SwitcherListsOperatorsMarksCurrentAndSelectsAnother) {
  MakeTwoOperators();
  m_->Update(Key("O"));
  ASSERT_EQ(m_->scr, screenPicker);
  EXPECT_EQ(PickerLabels(),
            (std::vector<std::string>{
                "acme   (current)", "zeta", "» add an operator…",
                "» initialize a new environment (operator + system account + account + user)…"}));
  EXPECT_NE(Plain(*m_).find("Operators in " + m_->store->Env.StoreDir), std::string::npos);

  // The current one only returns to the main screen.
  EXPECT_FALSE(Pick("acme"));
  EXPECT_EQ(m_->scr, screenMain);

  m_->Update(Key("O"));
  EXPECT_FALSE(Pick("zeta"));
  EXPECT_EQ(Preview(), "select operator zeta\n");
  Confirm();
  EXPECT_EQ(store().Op->Name, "zeta");
  EXPECT_EQ(store().Env.Operator, "zeta");
}

TEST_F(OperatorsTest, SelectMakesTheRowsOperatorOrAccountCurrent) {
  MakeTwoOperators();
  EXPECT_EQ(store().Env.Account, "beta");
  Select(nsc::KindUser, "alice", "alpha");
  m_->Update(Key("S"));
  EXPECT_EQ(Preview(), "select account alpha\n");
  Confirm();
  EXPECT_EQ(store().Env.Account, "alpha");

  Select(nsc::KindAccount, "beta");
  m_->Update(Key("S"));
  Confirm();
  EXPECT_EQ(store().Env.Account, "beta");

  Select(nsc::KindOperator, "acme");
  m_->Update(Key("S"));
  EXPECT_EQ(Preview(), "select operator acme\n");
  Confirm();
  EXPECT_EQ(store().Env.Operator, "acme");
}

TEST_F(OperatorsTest, AddOperatorWithTheDefaultsGetsASigningKeyAndSystemAccount) {
  MakeTwoOperators();
  m_->Update(Key("O"));
  EXPECT_FALSE(Pick("» add"));
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->title, "Add operator");
  EXPECT_TRUE(m_->editor->on("sk"));
  EXPECT_TRUE(m_->editor->on("sys"));

  // Names are checked while the dialog is open.
  EXPECT_FALSE(Save());
  EXPECT_EQ(m_->editor->errMsg, "Name: a name is required");
  Type("name", "-op");
  EXPECT_EQ(m_->editor->errMsg, "a name cannot begin with -");
  m_->Update(Key("esc"));
  Type("expiry", "soon");
  EXPECT_EQ(m_->scr, screenEditor);
  EXPECT_FALSE(m_->editor->errMsg.empty());
  m_->Update(Key("esc"));

  Type("name", "orbit");
  EXPECT_FALSE(Save());
  EXPECT_EQ(Preview(), "add operator -n orbit --generate-signing-key --sys\n");
  Confirm();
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
  Reload();
  ASSERT_TRUE(m_->store);
  ASSERT_FALSE(m_->store->Op);
  const std::string storeDir = m_->store->Env.StoreDir;

  m_->Update(Key("enter"));
  ASSERT_EQ(m_->scr, screenPicker);
  EXPECT_FALSE(Pick("» initialize"));
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->title, "Initialize");
  EXPECT_EQ(m_->editor->str("dir"), storeDir);

  // Without a directory nsc would create the environment elsewhere.
  Type("dir", "");
  EXPECT_EQ(m_->editor->errMsg, "a store directory is required");
  m_->Update(Key("esc"));
  EXPECT_EQ(m_->editor->str("dir"), storeDir);
  Type("name", "lab");
  EXPECT_FALSE(Save());
  EXPECT_EQ(Preview(), "init -n lab -d " + storeDir + "\n");
  Confirm();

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
  m_->Update(Key("d"));
  ASSERT_EQ(m_->scr, screenEditor);
  const std::string dialog = Plain(*m_);
  EXPECT_NE(dialog.find("the operator JWT, its 3 account(s) and 2 user(s)"), std::string::npos)
      << dialog;
  EXPECT_NE(dialog.find("1 other operator(s) stay in the store; nsc selects one of them"),
            std::string::npos);
  EXPECT_FALSE(m_->editor->get("creds").key.empty());
  EXPECT_FALSE(m_->editor->get("keys").key.empty());

  // Another letter case is not the name: the dialog stays open.
  Type("confirm", "ACME");
  EXPECT_EQ(m_->editor->errMsg, "type acme to confirm");
  m_->Update(Key("esc"));
  EXPECT_FALSE(Save());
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

  Type("confirm", " acme ");
  Toggle("creds");
  EXPECT_FALSE(Save());
  EXPECT_NE(Preview().find("rm -r " + opDir), std::string::npos) << Preview();
  Confirm();
  EXPECT_FALSE(fs::exists(opDir));
  EXPECT_FALSE(fs::exists(temp_.Dir() / "creds" / "acme"));
  ASSERT_TRUE(m_->store);
  EXPECT_EQ(m_->store->Operators, (std::vector<std::string>{"zeta"}));
}

}  // namespace
}  // namespace corvane::ui
