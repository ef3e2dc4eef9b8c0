// corvane started with -K and a seed, against the real nsc: the seed is a
// private key, so the preview and the result show only its kind and first
// characters while nsc signs with it.
#include <gtest/gtest.h>

#include <fstream>

#include "support/sample_store.h"
#include "ui/live_test.h"

namespace corvane::ui {
namespace {

using namespace testing;

class SigningSeedTest : public LiveModelTest {
 protected:
  // A second Model whose nsc runs carry -K with the operator's seed.
  void SetUp() override {
    LiveModelTest::SetUp();
    const std::string opKey = m_->store->Op->Claims->Claims.Subject;
    std::ifstream in(corvane::testing::KeyFilePath(temp_, opKey));
    std::getline(in, seed_);
    ASSERT_TRUE(nsc::IsSeed(seed_)) << seed_;
    nsc::Dirs dirs = temp_.Dirs();
    dirs.Key = seed_;
    m_ = New(std::make_shared<nsc::Exec>(dirs), dirs);
    Drive(m_->Update(Size(160, 50)));
    Drive(m_->Init());
    ASSERT_TRUE(m_->store) << m_->errMsg;
  }

  std::string seed_;
};

TEST_F(SigningSeedTest, PreviewAndResultShowTheSeedMasked) {
  const std::string masked = "-K <operator seed " + seed_.substr(0, 6) + "…>";
  nsc::Plan plan;
  plan.Title = "Tag account A";
  plan.Add("tag the account", {"edit", "account", "-n", "A", "--tag", "signed"});
  plan.Add("describe an account that is not there", {"describe", "account", "-n", "missing"});
  m_->runPlan(plan);
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_EQ(Screen().find(seed_), std::string::npos) << Screen();
  EXPECT_NE(Screen().find(masked + " edit account -n A --tag signed"), std::string::npos)
      << Screen();

  Press("y");
  ASSERT_EQ(m_->scr, screenResult);
  const std::string result = m_->resultText();
  EXPECT_NE(result.find("✗ Command 2 of 2 failed"), std::string::npos) << result;
  EXPECT_EQ(result.find(seed_), std::string::npos) << result;
  EXPECT_NE(result.find(masked + " describe account -n missing"), std::string::npos) << result;
  Press("enter");
  EXPECT_EQ(Describe({"account", "-n", "A"})["nats"]["tags"], nlohmann::json::array({"signed"}));
}

// The masked seed stands for one argument: a wrapped preview never breaks
// its line inside it, whichever width puts a break near it.
TEST_F(SigningSeedTest, AWrappedPreviewKeepsTheMaskedSeedOnOneLine) {
  const std::string masked = "<operator seed " + seed_.substr(0, 6) + "…>";
  nsc::Plan plan;
  plan.Title = "Tag account A";
  plan.Add("tag the account", {"edit", "account", "-n", "A", "--tag", "signed"});
  m_->runPlan(plan);
  ASSERT_EQ(m_->scr, screenPreview);
  for (int width = 40; width <= 160; ++width) {
    SCOPED_TRACE(width);
    Drive(m_->Update(Size(width, 50)));
    EXPECT_NE(Screen().find(masked), std::string::npos) << Screen();
  }
}

}  // namespace
}  // namespace corvane::ui
