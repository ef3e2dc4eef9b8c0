// The details pane on a store made by the real nsc: each kind's sections, the
// raw JSON view, the keys of the pane and the way back.
#include <gtest/gtest.h>

#include "nsc/claims.h"
#include "support/sample_store.h"
#include "support/temp_store.h"
#include "ui/driver.h"
#include "ui/tree/summary.h"

namespace corvane::ui {
namespace {

using corvane::testing::SampleStore;
using corvane::testing::TempStore;
using namespace testing;

// Fixture: the sample store is made with the real nsc once for the whole suite and parsed once;
// each test then builds its own Model over an Exec runner in that store's directories and loads
// the shared parsed store into it.
class DetailsPaneTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    temp_ = new TempStore;
    sample_ = new SampleStore(corvane::testing::MakeSampleStore(*temp_));
    nsc::Loaded loaded = nsc::Load(temp_->Runner());
    // Kept behind a raw pointer so the one parsed store outlives each test and every test loads
    // the same instance.
    store_ = new std::shared_ptr<const nsc::Store>(std::move(loaded.store));
  }
  static void TearDownTestSuite() {
    // Deleted in the reverse order of creation, the temp store last.
    delete store_;
    delete sample_;
    delete temp_;
  }

  void SetUp() override {
    m_ = New(std::make_shared<nsc::Exec>(temp_->Dirs()), temp_->Dirs());
    m_->Update(Size(120, 200));  // tall enough to show every section
    m_->Update(Loaded(*store_));
    // Open looks only through the model's rows, so the rows it opens must be in them after this
    // key.
    m_->Update(Key("*"));
  }

  // Opens the details of the row with that name.
  void Open(const std::string& name, const std::string& key = "enter") {
    // There is no break, so if two rows share the name the last one is taken; if none matches, the
    // cursor stays where it was and the assertion below fails.
    for (size_t i = 0; i < m_->rows.size(); ++i) {
      if (m_->rows[i].name() == name) m_->cursor = static_cast<int>(i);
    }
    ASSERT_EQ(m_->selected().name(), name);
    // enter opens the usual pane; "J" opens it straight in the JSON view.
    m_->Update(Key(key));
    ASSERT_EQ(m_->scr, screenDetails);
  }

  void ExpectLines(const std::vector<std::string>& lines) {
    const std::string text = Plain(*m_);
    for (const std::string& line : lines) {
      // The newlines on both sides make the line match whole, not as a prefix or a tail of a
      // longer line.
      EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line << "\n" << text;
    }
  }

  // Builds a details row: one space, the label padded (or cut) to 22 characters, one space, then
  // the value, so every value starts at column 24.
  static std::string Row(const std::string& label, const std::string& value) {
    std::string padded = label;
    padded.resize(22, ' ');
    return " " + padded + " " + value;
  }

  static TempStore* temp_;
  static SampleStore* sample_;
  static std::shared_ptr<const nsc::Store>* store_;
  std::unique_ptr<Model> m_;
};

TempStore* DetailsPaneTest::temp_ = nullptr;
SampleStore* DetailsPaneTest::sample_ = nullptr;
std::shared_ptr<const nsc::Store>* DetailsPaneTest::store_ = nullptr;

TEST_F(DetailsPaneTest, OperatorSections) {
  Open("acme");
  const nsc::Operator& op = *(*store_)->Op;
  EXPECT_EQ(Lines(*m_)[0].rfind(" corvane — operator acme — operator acme", 0), 0u);
  ExpectLines({
      "Identity",
      Row("Name", "acme"),
      Row("Type", "operator"),
      Row("Public key", sample_->Operator.Key),
      Row("Issuer", "acme  " + sample_->Operator.Key),
      Row("Expires", "never"),
      Row("Signature", "verified"),
      "Store",
      Row("Directory", op.Dir),
      Row("Accounts", "3 (6 users)"),
      Row("Current account", "beta"),
      "Servers",
      Row("Account server URL", "(none)"),
      Row("System account", "SYS  " + sample_->System.Key),
      "Signing",
      Row("Require signing keys", "no"),
      Row("Signing keys", sample_->SigningKey.Key + "  (stored)"),
      Row("Tags", "(none)"),
  });
  EXPECT_EQ(Plain(*m_).find("Valid from"), std::string::npos);
}

TEST_F(DetailsPaneTest, AccountSections) {
  Open("alpha");
  // Relies on alpha being the second account in the loaded store's order.
  const nsc::Account& alpha = (*store_)->Op->Accounts[1];
  // at() throws if the revoked user's key is not among the account's revocations.
  const int64_t revokedAt = alpha.Claims->Revocations.at(sample_->Revoked.Key);
  ExpectLines({
      Row("Issuer", "acme  " + sample_->Operator.Key),
      "Account",
      Row("Directory", alpha.Dir),
      Row("Users", "4"),
      "Limits",
      Row("Connections", "unlimited"),
      Row("Wildcard exports", "yes"),
      "Default permissions (users without their own)",
      Row("Publish allow", "(none)"),
      Row("Responses", "(none)"),
      "JetStream",
      Row("Enabled", "no"),
      "Exports (0)",
      Row("", "(none)"),
      "Imports (0)",
      "Signing keys",
      Row("Keys", "(none)"),
      "Revocations (1)",
  });
  // The styled value is cut to the room right of the labels (95 cells).
  const std::string revoked = Row(
      "revoked", "credentials issued before " + nsc::Date(time0(revokedAt)) + " are rejected  ");
  // Only the first 38 characters of the revoked key fit after the date at 120 columns.
  EXPECT_NE(Plain(*m_).find("\n" + revoked + sample_->Revoked.Key.substr(0, 38) + "\n"),
            std::string::npos);
  EXPECT_EQ(Plain(*m_).find("Subject mappings"), std::string::npos);
  EXPECT_EQ(Plain(*m_).find("Auth callout"), std::string::npos);
  EXPECT_NE(Plain(*m_).find("x/i/M/R exports/imports/mappings/revocations"), std::string::npos);
}

TEST_F(DetailsPaneTest, SystemAccountAndSigningKeyIssuer) {
  Open("SYS");
  ExpectLines({Row("Role", "system account of the operator")});
  m_->Update(Key("esc"));
  Open("beta");
  // beta was issued through the operator's signing key, and the issuer row names that key instead
  // of the operator's.
  ExpectLines({Row("Issuer", "acme (signing key)  " + sample_->SigningKey.Key)});
}

TEST_F(DetailsPaneTest, UserSections) {
  Open("revoked");
  const nsc::Account& alpha = (*store_)->Op->Accounts[1];
  const int64_t revokedAt = alpha.Claims->Revocations.at(sample_->Revoked.Key);
  ExpectLines({
      "User",
      Row("Account", "alpha"),
      Row("Revoked",
          "⚠ credentials issued before " + nsc::Date(time0(revokedAt)) + " are rejected"),
      Row("Bearer token", "no"),
      "Permissions",
      Row("", "none of its own: the account's default permissions apply"),
      Row("Subscribe deny", "(none)"),
      "Limits",
      Row("Message payload", "unlimited"),
      Row("Subscriptions", "unlimited"),
      Row("Times", "(none)"),
  });
  m_->Update(Key("q"));
  Open("keyless");
  ExpectLines({Row("Private key", "⚠ not in the keystore")});
  m_->Update(Key("q"));
  Open("expiring");
  const jwt::Common& c = m_->detail.user->Claims->Claims;
  // HumanExpiry is given the model's own clock so the expected text matches the one the pane
  // computed.
  ExpectLines(
      {Row("Expires", nsc::Date(time0(c.Expires)) + " (" + nsc::HumanExpiry(&c, m_->now) + ")")});
  m_->Update(Key("q"));
  Open("alice");
  ExpectLines(
      {Row("Tags", "team:red"), Row("Credentials file", (*store_)->Creds.at(sample_->Alice.Key))});
}

TEST_F(DetailsPaneTest, RawJSONViewFlipsWithJ) {
  Open("alice", "J");
  EXPECT_TRUE(m_->rawJSON);
  EXPECT_EQ(Lines(*m_)[0].rfind(" corvane — user alice (JSON)", 0), 0u) << Lines(*m_)[0];
  ExpectLines({"{", "  \"name\": \"alice\",", "  \"sub\": \"" + sample_->Alice.Key + "\","});
  // The JSON view is scrolled so the check below can show that flipping back resets the scroll to
  // the top.
  m_->vp.LineDown(3);
  m_->Update(Key("J"));
  EXPECT_FALSE(m_->rawJSON);
  EXPECT_EQ(m_->vp.YOffset(), 0);
  EXPECT_EQ(Lines(*m_)[1], "Identity");
  // esc from the JSON view closes the pane itself and returns to the main screen.
  m_->Update(Key("J"));
  m_->Update(Key("esc"));
  EXPECT_EQ(m_->scr, screenMain);
}

TEST_F(DetailsPaneTest, LaidOutAgainWhenTheTerminalIsResized) {
  m_->Update(Size(120, 30));
  Open("alice");
  const std::string& path = (*store_)->Keys.at(sample_->Alice.Key).KeyPath;
  const auto shows = [&](const std::string& text) {
    return Plain(*m_).find(text) != std::string::npos;
  };
  ASSERT_TRUE(shows(Row("Private key", path))) << Plain(*m_);
  // Scrolled down before the resize, to show below that relaying out keeps the offset.
  m_->vp.LineDown(2);
  m_->Update(Size(60, 30));
  EXPECT_FALSE(shows(path)) << Plain(*m_);
  // At 60 columns the path is cut from the left: an ellipsis, then its last 34 characters.
  EXPECT_TRUE(shows(Row("Private key", "…" + path.substr(path.size() - 34)))) << Plain(*m_);
  EXPECT_EQ(m_->vp.YOffset(), 2);  // the scroll position stays
  m_->Update(Size(120, 30));
  EXPECT_TRUE(shows(Row("Private key", path))) << Plain(*m_);
}

// Every screen opened over the pane shares its viewport: coming back, the
// pane shows its entity where it was scrolled to, never what was left (a
// preview, or credentials with their seed).
TEST_F(DetailsPaneTest, ShowsItsEntityWheneverItShowsAgain) {
  // One plan is shared by the three cases that open a preview or a result over the pane.
  nsc::Plan plan;
  plan.Title = "Edit user alice";
  plan.Add("apply the changes", {"edit", "user", "-n", "alice", "--tag", "left-behind"});
  struct Case {
    const char* name;
    std::function<void(Model&)> leave;  // opens a screen over the pane
    std::string left;                   // what that screen showed
    std::vector<std::string> back;      // the keys back to the pane
    std::string message;                // the message line then
  } cases[] = {
      {"preview, n", [&](Model& m) { m.runPlan(plan); }, "left-behind", {"n"}, ""},
      {"preview, esc", [&](Model& m) { m.runPlan(plan); }, "left-behind", {"esc"}, ""},
      {"result and reload",
       [&](Model& m) {
         m.runPlan(plan);
         // A RanMsg built by hand stands for a finished run, with "left-behind" as its output, so
         // nothing is run against the store.
         auto ran = std::make_shared<RanMsg>();
         nsc::Result r;
         r.Args = plan.Cmds[0].Args;
         r.Stdout = "left-behind";
         ran->results = {r};
         m.Update(App(ran));
       },
       "left-behind",
       {"q"},
       ""},
      {"text screen",
       [](Model& m) {
         m.showText("Credentials of alice", "-----BEGIN USER NKEY SEED-----\nSUALEFTBEHIND", {});
       },
       "SUALEFTBEHIND",
       {"esc"},
       ""},
      {"credentials menu",
       [](Model& m) { m.Update(Key("c")); },
       "Show the credentials",
       {"esc"},
       ""},
      {"editor", [](Model& m) { m.Update(Key("e")); }, "Edit user alice", {"esc"}, " Cancelled"},
  };
  m_->Update(Size(120, 30));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open("alice");
    m_->Update(Key("down"));
    m_->Update(Key("down"));
    ASSERT_EQ(m_->vp.YOffset(), 2);
    const std::vector<std::string> before = Lines(*m_);
    c.leave(*m_);
    ASSERT_NE(m_->scr, screenDetails);
    ASSERT_NE(Plain(*m_).find(c.left), std::string::npos) << Plain(*m_);
    for (const std::string& key : c.back) m_->Update(Key(key));
    // Leaving the result screen starts a reload; feeding the loaded store finishes it and brings
    // the pane back.
    if (m_->scr == screenBusy) m_->Update(Loaded(*store_));  // the reload after a run
    ASSERT_EQ(m_->scr, screenDetails);
    const std::vector<std::string> after = Lines(*m_);
    EXPECT_EQ(Plain(*m_).find(c.left), std::string::npos) << Plain(*m_);
    // The same lines from the top, less the one the message takes at the bottom.
    ASSERT_EQ(after.size(), before.size());
    const size_t message = c.message.empty() ? 0 : 1;
    // With no message, all lines but the last are compared; with one, the last two are skipped.
    // For example, 30 lines and a message give i from 0 to 27.
    for (size_t i = 0; i + 1 + message < after.size(); ++i) EXPECT_EQ(after[i], before[i]);
    // The second-to-last line holds the message when there is one; otherwise it must be the same
    // as before.
    EXPECT_EQ(after[after.size() - 2], message != 0 ? c.message : before[before.size() - 2]);
    // Back to the main screen so the next case opens the pane from the tree again.
    m_->Update(Key("esc"));
  }
}

TEST_F(DetailsPaneTest, KeysOfThePane) {
  Open("acme");
  // These pane keys do nothing on an operator: the pane stays and no status is set.
  for (const char* key : {"x", "i", "M", "R", "C"}) {
    SCOPED_TRACE(key);
    m_->Update(Key(key));
    EXPECT_EQ(m_->scr, screenDetails);
    EXPECT_EQ(m_->status, "");
  }
  // enter closes the pane as well.
  m_->Update(Key("enter"));
  EXPECT_EQ(m_->scr, screenMain);
  Open("bob");
  m_->Update(Key("x"));  // the user's account
  ASSERT_EQ(m_->scr, screenTable);
  EXPECT_EQ(m_->tbl->title, "Exports of account beta");
  m_->Update(Key("q"));
  Open("bob");
  // Cancelling the editor opened from the pane returns to the pane with "Cancelled" on the status
  // line; q then leaves the pane.
  m_->Update(Key("e"));
  EXPECT_EQ(m_->scr, screenEditor);
  m_->Update(Key("esc"));
  EXPECT_EQ(m_->scr, screenDetails);
  EXPECT_EQ(m_->status, "Cancelled");
  m_->Update(Key("q"));
  EXPECT_EQ(m_->scr, screenMain);
}

}  // namespace
}  // namespace corvane::ui
