// The directories no output path may lie in, found however nsc was told
// where its keystore is.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/scoped_env.h"
#include "support/scratch_dir.h"
#include "ui/live_test.h"

namespace corvane::ui {
namespace {

namespace fs = std::filesystem;
using corvane::testing::ScopedEnv;
using corvane::testing::ScratchDir;
using namespace testing;

// nsc keeps its keys in its default keystore here: no flag and no NKEYS_PATH
// names it. A broken user JWT makes the key listing fail, so no listed key
// path shows it either; only nsc's environment does.
class DefaultKeystoreTest : public LiveTest {
 protected:
  void SetUp() override {
    dirs_.Config = (home_.Path() / "config").string();
    dirs_.Data = (home_.Path() / "stores").string();
    const nsc::Exec nsc(dirs_);
    for (const nsc::ArgList& args :
         {nsc::ArgList{"add", "operator", "-n", "acme"}, nsc::ArgList{"add", "account", "-n", "A"},
          nsc::ArgList{"add", "user", "-a", "A", "-n", "u"}}) {
      const nsc::Result r = nsc.Run(args);
      ASSERT_TRUE(r.OK()) << r.Output();
    }
    ASSERT_TRUE(fs::is_directory(keystore_)) << "nsc keeps its keys elsewhere";
    std::ofstream(home_.Path() / "stores" / "acme" / "accounts" / "A" / "users" / "bad.jwt")
        << "garbage\n";
    Start(dirs_);
  }

  ScratchDir home_{"corvane-default-keystore"};
  ScopedEnv keysPath_{"NKEYS_PATH", nullptr};
  ScopedEnv dataHome_{"XDG_DATA_HOME", (home_.Path() / "data").c_str()};
  const fs::path keystore_ = home_.Path() / "data" / "nats" / "nsc" / "keys";
  nsc::Dirs dirs_;
};

TEST_F(DefaultKeystoreTest, NoOutputGoesIntoItWhenTheKeyListingFailed) {
  ASSERT_FALSE(m_->store->KeysListed) << "the key listing did not fail";
  const std::string path = (keystore_ / "creds" / "u.out").string();
  const struct {
    std::string name;
    std::function<void()> open;
  } cases[] = {
      {"JWT export", [&] { m_->exportJWT(m_->rows[m_->cursor]); }},
      {"creds file",
       [&] {
         Press("c");
         Choose("save");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Select(nsc::KindUser, "u");
    c.open();
    ASSERT_EQ(m_->scr, screenForm);
    m_->form->input.SetValue(path);
    Press("enter");
    EXPECT_EQ(m_->scr, screenForm);
    EXPECT_EQ(m_->form->err, path + " is inside the keystore: pick a path outside it");
    Press("esc");
  }
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace corvane::ui
