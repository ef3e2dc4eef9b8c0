// The account picker: its entries, the preselected current account, and the
// continuation that gets the account as the store holds it on choosing.
#include <gtest/gtest.h>

#include "support/fake_runner.h"
#include "ui/driver.h"
#include "ui/memory_store.h"

namespace corvane::ui {
namespace {

using namespace testing;
using namespace corvane::testing;

class PickAccountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_ = New(std::make_shared<FakeRunner>([](const nsc::ArgList&) { return Printed(""); }),
             nsc::Dirs{});
    m_->Update(Size(90, 30));
  }

  // Opens the picker and records the name of the account it hands on.
  void Open() {
    m_->pickAccount("Exports of which account?", [this](Model&, const nsc::Account& a) {
      chosen_ = a.Name;
      return term::Cmd{};
    });
  }

  std::shared_ptr<nsc::Store> Store(const std::string& current) {
    auto s = std::shared_ptr<nsc::Store>(NewStore());
    AddAccount(*s, "alpha");
    nsc::Account& broken = AddAccount(*s, "broken");
    broken.Claims.reset();
    AddAccount(*s, "gamma");
    Link(*s);
    s->Env.Account = current;
    return s;
  }

  std::unique_ptr<Model> m_;
  std::string chosen_ = "(none)";
};

TEST_F(PickAccountTest, ListsAccountsWithShortKeysAndPreselectsTheCurrentOne) {
  m_->Update(Loaded(Store("gamma")));
  Open();
  ASSERT_EQ(m_->scr, screenPicker);
  ASSERT_EQ(m_->pk->items.size(), 3u);
  const std::string alphaKey = FakeKey('A', "alpha");
  EXPECT_EQ(m_->pk->items[0].label,
            "alpha                " + alphaKey.substr(0, 8) + "…" + alphaKey.substr(52));
  EXPECT_EQ(m_->pk->items[0].value, "alpha");
  EXPECT_EQ(m_->pk->items[1].label, "broken               ");
  EXPECT_EQ(m_->pk->Value(), "gamma");
  EXPECT_NE(Plain(*m_).find("Exports of which account?"), std::string::npos);

  m_->Update(Key("up"));
  m_->Update(Key("enter"));
  EXPECT_EQ(chosen_, "broken");
  EXPECT_EQ(m_->scr, screenMain);
}

TEST_F(PickAccountTest, WithoutACurrentAccountTheFirstIsUnderTheCursor) {
  for (const std::string current : {"", "elsewhere"}) {
    SCOPED_TRACE(current);
    m_->Update(Loaded(Store(current)));
    Open();
    EXPECT_EQ(m_->pk->Value(), "alpha");
    m_->Update(Key("esc"));
    EXPECT_EQ(chosen_, "(none)");  // cancelling runs nothing
    EXPECT_EQ(m_->scr, screenMain);
  }
}

TEST_F(PickAccountTest, NoAccountsOnlySetsTheErrorLine) {
  m_->Update(Loaded(std::shared_ptr<nsc::Store>(NewStore())));
  m_->setStatus("old");
  EXPECT_FALSE(m_->pickAccount("t", nullptr));
  EXPECT_EQ(m_->scr, screenMain);
  EXPECT_EQ(m_->errMsg, "The operator has no accounts yet (A adds one)");
  EXPECT_EQ(m_->status, "");
}

TEST_F(PickAccountTest, AnAccountGoneAfterAReloadRunsNothing) {
  m_->Update(Loaded(Store("gamma")));
  Open();
  // A reload in between: the picker still lists gamma, the store does not.
  auto fewer = std::shared_ptr<nsc::Store>(NewStore());
  AddAccount(*fewer, "alpha");
  Link(*fewer);
  m_->store = fewer;
  m_->Update(Key("enter"));
  EXPECT_EQ(chosen_, "(none)");
}

}  // namespace
}  // namespace corvane::ui
