// A user signed by a scoped signing key, made by the real nsc: nsc writes
// zero limits into the user's own JWT, but the scope's template is what nsc
// and the server apply, so the tree, the selection line and the details show
// the scope and its template.
#include <gtest/gtest.h>

#include "nsc/claims.h"
#include "support/temp_store.h"
#include "ui/driver.h"
#include "ui/tree/summary.h"

namespace corvane::ui {
namespace {

using corvane::testing::TempStore;
using namespace testing;

// The whole suite shares one store made by the real nsc. It has an operator and an account with
// one generated signing key, edited into scope "dev" with a publish allow, a subscribe allow and
// payload and subscription limits. One user is signed by that key and one normally. The suite's
// state is held in static pointers so it is built once in SetUpTestSuite and deleted in
// TearDownTestSuite.
class ScopedUserTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    temp_ = new TempStore;
    temp_->Nsc({"add", "operator", "acme"});
    temp_->Nsc({"add", "account", "alpha"});
    temp_->Nsc({"edit", "account", "alpha", "--sk", "generate"});
    // The first load only reads back the key nsc generated, so that the scope can be set on it and
    // the scoped user signed with it.
    nsc::Loaded first = nsc::Load(temp_->Runner());
    const auto& keys = first.store->FindAccount("alpha")->Claims->SigningKeys;
    ASSERT_EQ(keys.size(), 1u);
    sk_ = new std::string(keys.begin()->first);
    temp_->Nsc({"edit", "signing-key", "--account", "alpha", "--sk", *sk_, "--role", "dev",
                "--allow-pub", "foo.>", "--allow-sub", "bar", "--payload", "1024", "--subs", "5"});
    temp_->Nsc({"add", "user", "-a", "alpha", "scoped", "-K", *sk_});
    temp_->Nsc({"add", "user", "-a", "alpha", "plain"});
    nsc::Loaded loaded = nsc::Load(temp_->Runner());
    ASSERT_FALSE(loaded.err) << loaded.err->Message();
    // The store from the second load, taken after all nsc changes, is the one every test reads.
    store_ = new std::shared_ptr<const nsc::Store>(std::move(loaded.store));
  }
  static void TearDownTestSuite() {
    delete store_;
    delete sk_;
    delete temp_;
  }

  // Each test gets a fresh model that runs the real nsc in the temporary store's directories. The
  // model is sized 170×60, loaded with the shared store, fully expanded with "*", and has its
  // cursor on "scoped".
  void SetUp() override {
    m_ = New(std::make_shared<nsc::Exec>(temp_->Dirs()), temp_->Dirs());
    m_->Update(Size(170, 60));
    m_->Update(Loaded(*store_));
    m_->Update(Key("*"));
    for (size_t i = 0; i < m_->rows.size(); ++i) {
      if (m_->rows[i].name() == "scoped") m_->cursor = static_cast<int>(i);
    }
    ASSERT_EQ(m_->selected().name(), "scoped");
  }

  // Looks up a user of account "alpha" in the shared store and dereferences the result, so the
  // name must exist there.
  const nsc::User& user(const std::string& name) const {
    return *(*store_)->FindAccount("alpha")->FindUser(name);
  }

  static TempStore* temp_;
  static std::string* sk_;
  static std::shared_ptr<const nsc::Store>* store_;
  std::unique_ptr<Model> m_;
};

TempStore* ScopedUserTest::temp_ = nullptr;
std::string* ScopedUserTest::sk_ = nullptr;
std::shared_ptr<const nsc::Store>* ScopedUserTest::store_ = nullptr;

// The user's own JWT names the signing key as issuer and holds zero payload and subscription
// limits. userScope still finds a scope for this user, and none for "plain".
TEST_F(ScopedUserTest, NscWritesZeroLimitsIntoTheUsersOwnJWT) {
  const jwt::UserClaims& c = *user("scoped").Claims;
  EXPECT_EQ(c.Claims.Issuer, *sk_);
  EXPECT_EQ(c.User.Limits.Payload, 0);
  EXPECT_EQ(c.User.Limits.Subs, 0);
  ASSERT_NE(userScope(user("scoped")), nullptr);
  EXPECT_EQ(userScope(user("plain")), nullptr);
}

// The template's one publish allow and one subscribe allow give "pub 1 sub 1", and its limits give
// "limits". The plain user's summary shows only that credentials exist.
TEST_F(ScopedUserTest, TreeAndSelectionLineShowTheScopeAndItsTemplate) {
  EXPECT_EQ(summary(**store_, Node::Of(user("scoped"))), "scope dev, pub 1 sub 1, limits, creds");
  EXPECT_EQ(summary(**store_, Node::Of(user("plain"))), "creds");
  const std::string plain = Plain(*m_);
  EXPECT_NE(plain.find("scope dev, pub 1 sub 1, limits, creds"), std::string::npos) << plain;
  EXPECT_NE(plain.find(" · scope dev applies · pub foo.>  sub bar · creds "), std::string::npos)
      << plain;
}

TEST_F(ScopedUserTest, DetailsShowTheTemplatesPermissionsAndLimits) {
  m_->Update(Key("enter"));
  ASSERT_EQ(m_->scr, screenDetails);
  const std::string text = Plain(*m_);
  // Pads each label to 22 cells and frames the row with newlines, so each expected row only
  // matches as a whole line of the details screen.
  const auto row = [](std::string label, const std::string& value) {
    label.resize(22, ' ');
    return "\n " + label + " " + value + "\n";
  };
  // "Data" reads unlimited because the scope edit set only payload and subscriptions.
  for (const std::string& line :
       {row("Scope", "scope dev of signing key " + nsc::ShortKey(*sk_) +
                         " applies: its permissions and limits, not the user's own"),
        std::string("\nPermissions (scope dev)\n"), row("Publish allow", "foo.>"),
        row("Subscribe allow", "bar"), std::string("\nLimits (scope dev)\n"),
        row("Message payload", nsc::Bytes(1024)), row("Data", "unlimited"),
        row("Subscriptions", "5")}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
}

}  // namespace
}  // namespace corvane::ui
