// The account, user and operator dialogs on hand-made stores: which rows they
// show, and what they refuse before any nsc command is built.
#include <gtest/gtest.h>

#include "support/fake_runner.h"
#include "ui/driver.h"
#include "ui/memory_store.h"

namespace corvane::ui {
namespace {

using namespace testing;
namespace ct = corvane::testing;

// Each test gets a Model on a fake runner that prints nothing, so dialogs open over hand-made
// stores and any nsc call is only recorded.
class LifecycleDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runner_ = std::make_shared<ct::FakeRunner>([](const nsc::ArgList&) { return ct::Printed(""); });
    m_ = New(runner_, nsc::Dirs{});
    m_->Update(Size(120, 40));
  }

  // The labels of the open editor's rows, top to bottom.
  std::vector<std::string> Labels() {
    std::vector<std::string> labels;
    for (const Field& f : m_->editor->fields) labels.push_back(f.label);
    return labels;
  }

  bool HasRow(const std::string& label) {
    for (const std::string& l : Labels()) {
      if (l == label) return true;
    }
    return false;
  }

  std::shared_ptr<ct::FakeRunner> runner_;
  std::unique_ptr<Model> m_;
};

TEST_F(LifecycleDialogsTest, DeleteOperatorOfTheLastOperatorWithoutKeystore) {
  // Loaded alone, acme is the last operator, so the dialog adds the Last operator row and the note
  // that the store is left empty.
  m_->Update(Loaded(SmallStore()));
  m_->deleteOperator(*m_->store->Op);
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->title, "Delete operator acme");
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Delete operator acme", "This removes", "Directory",
                                                "Not through nsc", "Keep a copy", "Last operator",
                                                "Type acme to confirm", ""}));
  EXPECT_NE(Plain(*m_).find("the store is left empty; O can initialize a new environment "
                            "afterwards"),
            std::string::npos);
}

TEST_F(LifecycleDialogsTest, DeleteOperatorAmongThreeCountsTheOthers) {
  std::unique_ptr<nsc::Store> store = ct::NewStore("acme");
  // Listing three operators makes acme one of three, so the dialog counts two others and drops the
  // Last operator row.
  store->Operators = {"acme", "beta", "gamma"};
  ct::AddAccount(*store, "alpha");
  ct::Link(*store);
  // Key paths that name one keystore, outside the store's directory.
  for (auto& [pub, key] : store->Keys) {
    // For a key starting ADK the path is /ks/keys/A/DK/<pub>.nk, so every key falls under one /ks
    // root.
    key.KeyPath = "/ks/keys/" + pub.substr(0, 1) + "/" + pub.substr(1, 2) + "/" + pub + ".nk";
  }
  // A fresh store with default key paths, loaded later to compare with the agreeing ones.
  std::unique_ptr<nsc::Store> disagreeing = ct::NewStore("acme");
  m_->Update(Loaded(std::move(store)));
  m_->deleteOperator(*m_->store->Op);
  EXPECT_FALSE(HasRow("Last operator"));
  EXPECT_NE(Plain(*m_).find("2 other operator(s) stay in the store; nsc selects one of them"),
            std::string::npos);
  // The stored keys are offered, with their number.
  EXPECT_TRUE(
      HasRow("Also delete the 2 private key(s) of the operator, its accounts and its "
             "users"));
  EXPECT_TRUE(HasRow("Shared keystore"));
  EXPECT_FALSE(HasRow("Private keys"));

  // Key paths that disagree: the plan would remove none, so none is offered.
  m_->Update(Key("esc"));
  m_->Update(Loaded(std::move(disagreeing)));
  m_->deleteOperator(*m_->store->Op);
  EXPECT_FALSE(
      HasRow("Also delete the 1 private key(s) of the operator, its accounts and its "
             "users"));
  // Without agreeing key paths there is no key-deletion offer, and a Private keys row appears
  // instead of Shared keystore.
  EXPECT_TRUE(HasRow("Private keys"));
}

TEST_F(LifecycleDialogsTest, RenameUserNeedsDecodedClaimsAndNotesAMissingKey) {
  m_->Update(Loaded(SmallStore()));
  // SmallStore's user has no decoded claims, so the rename is refused with an error and the Model
  // stays on the main screen.
  m_->renameUser(m_->store->Op->Accounts[0].Users[0]);
  EXPECT_EQ(m_->scr, screenMain);
  EXPECT_EQ(m_->errMsg,
            "the user JWT could not be decoded, so it cannot be rebuilt under another name");

  std::unique_ptr<nsc::Store> store = ct::NewStore();
  nsc::Account& acct = ct::AddAccount(*store, "alpha");
  ct::AddUser(*store, acct, "kept");
  ct::AddUser(*store, acct, "lost");
  ct::Link(*store);
  const nsc::User* keptUser = &acct.Users[0];
  const nsc::User* lostUser = &acct.Users[1];
  // Marking lost's key invalid is the only difference between the two users, and it makes the
  // rename dialog add the No private key row.
  store->Keys[lostUser->Claims->Claims.Subject].Invalid = true;
  m_->Update(Loaded(std::move(store)));
  m_->renameUser(*keptUser);
  EXPECT_FALSE(HasRow("No private key"));
  EXPECT_EQ(Labels().at(0), "Rename user kept of account alpha");
  m_->Update(Key("esc"));
  m_->renameUser(*lostUser);
  EXPECT_TRUE(HasRow("No private key"));
}

TEST_F(LifecycleDialogsTest, DeleteDialogsOpenWithTheirDefaults) {
  m_->Update(Loaded(SmallStore()));
  const nsc::Account& alpha = m_->store->Op->Accounts[0];
  // Users[1] of alpha is amy. A user delete opens with revoke, creds and keys all off.
  m_->deleteEntity(Node::Of(alpha.Users[1]));
  EXPECT_EQ(m_->editor->title, "Delete user amy");
  for (const char* key : {"revoke", "creds", "keys"}) EXPECT_FALSE(m_->editor->on(key)) << key;
  m_->Update(Key("esc"));
  // esc closes the editor and sets the Cancelled status.
  EXPECT_EQ(m_->status, "Cancelled");

  m_->deleteEntity(Node::Of(alpha));
  EXPECT_EQ(m_->editor->title, "Delete account alpha");
  EXPECT_EQ(Labels().at(0), "Delete account alpha (2 users)");
  // An account delete starts with revoke on and creds, keys and force off.
  EXPECT_TRUE(m_->editor->on("revoke"));
  for (const char* key : {"creds", "keys", "force"}) EXPECT_FALSE(m_->editor->on(key)) << key;
  // ctrl+s only builds the plan for preview. Its one command carries --revoke from the default,
  // and the fake runner records no call.
  m_->Update(Key("ctrl+s"));
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_EQ(m_->plan.Cmds.at(0).Args,
            (nsc::ArgList{"delete", "account", "-n", "alpha", "--revoke"}));
  EXPECT_TRUE(runner_->Calls().empty());
}

TEST_F(LifecycleDialogsTest, SwitcherNeedsAStore) {
  // Without a loaded store, switchOperator returns false and stays on the main screen.
  EXPECT_FALSE(m_->switchOperator());
  EXPECT_EQ(m_->scr, screenMain);
  m_->Update(Loaded(SmallStore()));
  m_->switchOperator();
  EXPECT_EQ(m_->scr, screenPicker);
}

}  // namespace
}  // namespace corvane::ui
