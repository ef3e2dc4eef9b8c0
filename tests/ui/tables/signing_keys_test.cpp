// The signing keys table against the real nsc: scoped keys added, edited and
// removed from an account's table, keys added to the operator's, and the cells.
#include "ui/tables/signing_keys.h"

#include <gtest/gtest.h>

#include "nsc/claims.h"
#include "support/flowed.h"
#include "term/width.h"
#include "ui/actions/key_list.h"
#include "ui/live_test.h"
#include "ui/styles/palette.h"
#include "ui/tables/table.h"

namespace corvane::ui {
namespace {

using namespace testing;

class SigningKeysTest : public LiveTest {
 protected:
  void SetUp() override {
    temp_.Nsc({"add", "operator", "-n", "op"});
    temp_.Nsc({"add", "account", "-n", "A1"});
    Start();
  }
  void Open(const std::string& account) {
    m_->showSigningKeys(account.empty() ? Node::Of(*m_->store->Op) : Node::Of(Acct(account)));
    ASSERT_EQ(m_->scr, screenTable);
  }
  // Runs the previewed plan and comes back to the table.
  void Run() {
    Confirm();
    ASSERT_EQ(m_->scr, screenTable);
  }
  nlohmann::json Keys() { return Describe({"account", "-n", "A1"})["nats"]["signing_keys"]; }
};

TEST_F(SigningKeysTest, AddsEditsAndRemovesAScopedKey) {
  Open("A1");
  EXPECT_EQ(m_->tbl->title, "Signing keys of account A1");
  EXPECT_TRUE(m_->tbl->rows.empty());
  Press("a");
  ASSERT_EQ(m_->scr, screenPicker);
  EXPECT_EQ(m_->pk->Value(), "generate");
  Press("enter");
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->title, "New scoped signing key for A1");
  // A new key without a role is refused in the editor, which keeps what was typed.
  Set("pub_allow", "orders.>");
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_NE(m_->editor->errMsg.find("A generated key needs a role here"), std::string::npos);
  EXPECT_EQ(m_->editor->get("pub_allow").text, "orders.>");
  Set("role", "ops");
  Set("subs", "10");
  Set("conn", "standard, websocket");
  Press("ctrl+s");
  Run();
  nlohmann::json keys = Keys();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0]["role"], "ops");
  EXPECT_EQ(keys[0]["template"]["pub"]["allow"], nlohmann::json::array({"orders.>"}));
  EXPECT_EQ(keys[0]["template"]["subs"], 10);
  const std::string key = keys[0]["key"];
  ASSERT_EQ(m_->tbl->rows.size(), 1u);
  const trow& row = m_->tbl->rows[0];
  EXPECT_EQ(row.cells[0], key);
  EXPECT_EQ(row.cells[1], "ops");
  EXPECT_EQ(row.cells[2], "yes");
  EXPECT_EQ(row.style, nullptr);
  EXPECT_NE(row.cells[4].find("limits, standard,websocket"), std::string::npos) << row.cells[4];

  Press("e");
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->title, "Scope of signing key " + nsc::ShortKey(key));
  EXPECT_EQ(m_->editor->get("subs").text, "10");
  Set("description", "the ops team");
  Set("pub_allow", "");
  Set("times", "08:00:00-17:00:00");
  Press("ctrl+s");
  Run();
  keys = Keys();
  EXPECT_EQ(keys[0]["description"], "the ops team");
  EXPECT_FALSE(keys[0]["template"].contains("pub") && keys[0]["template"]["pub"].contains("allow"));
  EXPECT_EQ(keys[0]["template"]["times"][0]["start"], "08:00:00");

  Press("d");
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_EQ(m_->plan.Notes.back(),
            "users already signed with this key stop validating: re-sign or delete them, then "
            "push the account");
  Run();
  EXPECT_TRUE(m_->tbl->rows.empty());
  EXPECT_FALSE(Describe({"account", "-n", "A1"})["nats"].contains("signing_keys"));
}

TEST_F(SigningKeysTest, TheScopeEditorChecksTimesAndConnectionTypesInTheEditor) {
  Open("A1");
  Press("a");
  Press("enter");
  for (const auto& [row, text] : std::vector<std::pair<std::string, std::string>>{
           {"times", "8:00-17:00"}, {"conn", "websock"}}) {
    SCOPED_TRACE(row);
    GoTo(row);
    Press("enter");
    m_->editor->input.SetValue(text);
    Press("enter");
    EXPECT_NE(m_->editor->errMsg, "");
    Press("esc");
  }
  EXPECT_EQ(m_->scr, screenEditor);
}

// The template's source networks are the server's to read, as a user's are.
TEST_F(SigningKeysTest, TheScopeEditorRefusesSourceNetworksThatAreNotCIDRs) {
  Open("A1");
  Press("a");
  Press("enter");
  Set("role", "ops");
  TypeInto("src", "192.168.1.1");
  EXPECT_EQ(m_->editor->errMsg,
            "source network \"192.168.1.1\": write one address with its prefix length, "
            "192.168.1.1/32");
  Press("esc");
  Set("src", "192.168.1.1/32");
  Press("ctrl+s");
  Run();
  EXPECT_EQ(Keys()[0]["template"]["src"], nlohmann::json::array({"192.168.1.1/32"}));
}

// nsc leaves a template limit of 0 out of the JWT, and servers then apply no
// limit: the rows refuse 0 (in any unit), and take -1 and 1.
TEST_F(SigningKeysTest, TheScopeEditorRefusesATemplateLimitOf0) {
  Open("A1");
  Press("a");
  Press("enter");
  Set("role", "ops");
  for (const auto& [row, text] : std::vector<std::pair<std::string, std::string>>{
           {"payload", "0"}, {"payload", "0kb"}, {"data", "0"}, {"subs", "0"}}) {
    SCOPED_TRACE(row + " " + text);
    TypeInto(row, text);
    EXPECT_EQ(m_->editor->errMsg,
              "a template cannot hold 0: nsc leaves it out of the JWT and servers then apply no "
              "limit (forbid with the permissions, or give 1 or more)");
    Press("esc");
    EXPECT_EQ(m_->editor->get(row).text, "-1");
  }
  Set("subs", "1");
  Set("data", "-1");
  Press("ctrl+s");
  Run();
  EXPECT_EQ(Keys()[0]["template"]["subs"], 1);
  // A limit left out of the template reads as no limit, to nsc and servers.
  EXPECT_EQ(Keys()[0]["template"].value("data", int64_t{-1}), -1);
}

// The role row says what a blank role does, as nsc does it: a new key is
// refused without one (nsc would make it scoped with an empty role), a plain
// key stays plain, and a scoped key stays scoped.
TEST_F(SigningKeysTest, TheRoleNoteSaysWhatABlankRoleDoes) {
  temp_.Nsc({"edit", "account", "-n", "A1", "--sk", "generate"});
  temp_.Nsc({"edit", "signing-key", "-a", "A1", "--sk", "generate", "--role", "ops"});
  Reload();
  std::string plain, scoped;
  for (const auto& [key, scope] : Claims("A1").SigningKeys) (scope ? scoped : plain) = key;
  ASSERT_FALSE(plain.empty());
  ASSERT_FALSE(scoped.empty());
  // Every run of blanks as one: the note is wrapped under its row.
  const auto shown = [&] { return corvane::testing::Flowed(Screen()); };
  const struct {
    std::string name;
    std::function<void()> open;
    std::string says;
  } cases[] = {
      {"a new key",
       [&] {
         Press("a");
         Press("enter");
       },
       "a new key needs one here (a plain key is added in the account editor's signing key "
       "list)"},
      {"a plain key",
       [&] {
         Select(0, plain);
         Press("e");
       },
       "(blank: it stays a plain signing key, as long as the template is left as it is)"},
      {"a scoped key",
       [&] {
         Select(0, scoped);
         Press("e");
       },
       "blank leaves it scoped without a role (nsc cannot make a scoped key plain again)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open("A1");
    c.open();
    ASSERT_EQ(m_->scr, screenEditor);
    GoTo("role");
    m_->Update(Size(120, 40));  // drawn with the cursor on the role row
    EXPECT_NE(shown().find(c.says), std::string::npos) << Screen();
    EXPECT_EQ(shown().find("(blank: a plain signing key)"), std::string::npos) << Screen();
    Press("esc");
  }

  // What the notes say is what nsc does with a blank role.
  Open("A1");
  Press("a");
  Press("enter");
  Set("pub_allow", "orders.>");
  Press("ctrl+s");
  EXPECT_EQ(m_->scr, screenEditor);
  Press("esc");
  Select(0, scoped);
  Press("e");
  Set("role", "");
  Press("ctrl+s");
  Run();
  for (const nlohmann::json& key : Keys()) {
    if (key.is_string()) {
      EXPECT_EQ(key, plain);
      continue;
    }
    EXPECT_EQ(key["key"], scoped);
    EXPECT_EQ(key["kind"], "user_scope");
    EXPECT_EQ(key["role"], "");
  }
}

TEST_F(SigningKeysTest, ATypedKeyIsAddedAsAPlainKeyNotStoredHere) {
  const std::string typed = NewKey("account");
  Open("A1");
  Press("a");
  Press("down");
  Press("enter");
  ASSERT_EQ(m_->scr, screenForm);
  EXPECT_EQ(m_->form->title, "Public key");
  // Taken as typed: a trailing space makes 57 characters.
  EXPECT_EQ(m_->form->validate(typed + " "),
            "an account public key is 56 characters starting with A");
  Type(typed);
  Press("enter");
  Run();
  ASSERT_EQ(m_->tbl->rows.size(), 1u);
  const trow& row = m_->tbl->rows[0];
  EXPECT_EQ(row.cells[0], typed);
  EXPECT_EQ(row.cells[2], "no");
  EXPECT_EQ(row.style, &palette().warnStyle);
  EXPECT_NE(row.cells[4].find("(not scoped: users keep their own permissions)"), std::string::npos);
  // The same key again changes nothing.
  Press("a");
  Press("down");
  Press("enter");
  Type(typed);
  Press("enter");
  EXPECT_EQ(m_->status, "Nothing to change");
}

TEST_F(SigningKeysTest, TheOperatorTableAddsOperatorKeysOnly) {
  Open("");
  EXPECT_EQ(m_->tbl->title, "Signing keys of operator op");
  Press("a");
  Press("down");
  Press("enter");
  ASSERT_EQ(m_->scr, screenForm);
  EXPECT_EQ(m_->form->validate(NewKey("account")),
            "an operator public key is 56 characters starting with O");
  Press("esc");
  ASSERT_EQ(m_->scr, screenTable);
  Press("a");
  Press("enter");
  Run();
  ASSERT_EQ(m_->tbl->rows.size(), 1u);
  const std::string made = m_->tbl->rows[0].cells[0];
  EXPECT_EQ(made[0], 'O');
  EXPECT_EQ(m_->tbl->rows[0].cells[2], "yes");
  Press("e");  // no scopes on the operator's keys
  EXPECT_EQ(m_->scr, screenTable);
  Press("d");
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_TRUE(m_->plan.Notes.empty());
  Run();
  EXPECT_TRUE(m_->tbl->rows.empty());
}

// The note of a key without a scope was drawn as escape text ("^[[38;2;…").
TEST_F(SigningKeysTest, TheTemplateNoteIsDrawnInItsStyleNotAsText) {
  temp_.Nsc({"edit", "account", "-n", "A1", "--sk", "generate"});
  temp_.Nsc({"edit", "account", "-n", "A1", "--sk", "generate"});
  Reload();
  const std::string note = "(not scoped: users keep their own permissions)";
  struct Case {
    int width;
    std::string shown;  // the note as the drawn table shows it
  } cases[] = {{240, note}, {130, "(not scoped: users kee…"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    m_->Update(Size(c.width, 40));
    Open("A1");
    ASSERT_EQ(m_->tbl->rows.size(), 2u);
    EXPECT_EQ(m_->tbl->rows[1].cells[4], note);
    const std::string view = m_->View();
    const std::string plain = term::StripEscapes(view);
    EXPECT_EQ(plain.find("[38;"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("^["), std::string::npos) << plain;
    // The second row is not under the cursor: its note is dimmed, the first
    // row's is drawn in the cursor's style.
    const std::vector<std::string> lines = Lines(*m_);
    const size_t first = m_->tbl->firstRowLine();  // after the wrapped description
    ASSERT_GT(lines.size(), first + 1);
    EXPECT_NE(lines[first].find(c.shown), std::string::npos) << lines[first];
    EXPECT_NE(lines[first + 1].find(c.shown), std::string::npos) << lines[first + 1];
    const std::string dimmed = palette().dimStyle.Render("x");
    EXPECT_NE(view.find(dimmed.substr(0, dimmed.find('x')) + c.shown), std::string::npos);
    Press("esc");
  }
}

TEST_F(SigningKeysTest, RemovingAKeyThatIssuedUsersIsDangerousAndNamesThem) {
  temp_.Nsc({"edit", "account", "-n", "A1", "--sk", "generate"});
  Reload();
  const std::string key = Claims("A1").SigningKeys.begin()->first;
  nsc::Dirs withKey = temp_.Dirs();
  withKey.Key = key;
  ASSERT_TRUE(nsc::Exec(withKey).Run({"add", "user", "-a", "A1", "-n", "carol"}).OK());
  Reload();
  Open("A1");
  Press("d");
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_TRUE(m_->plan.Dangerous());
  const std::string screen = Screen();
  EXPECT_NE(screen.find("⚠ This changes what servers or other accounts see"), std::string::npos)
      << screen;
  EXPECT_EQ(m_->plan.Notes.back(), "signing key " + nsc::ShortKey(key) +
                                       " issued 1 user(s) of account A1: carol; they fail "
                                       "validation once it is removed, until they are signed "
                                       "again with a key the account keeps");
  Run();
  EXPECT_FALSE(UserOf("A1", "carol").Verified);
}

TEST(ScopeSummary, ListsWhatTheTemplateHolds) {
  jwt::UserScope empty;
  empty.Template.Limits.Subs = empty.Template.Limits.Data = empty.Template.Limits.Payload = -1;
  const jwt::UserScope zero;  // every limit 0
  jwt::UserScope full = empty;
  full.Template.Limits.Src = {"10.0.0.0/8", "192.168.0.0/16"};
  full.Template.Limits.Times = {{"08:00:00", "17:00:00"}};
  full.Template.AllowedConnectionTypes = {"STANDARD", "WEBSOCKET"};
  full.Template.BearerToken = true;
  struct Case {
    std::string name;
    jwt::UserScope scope;
    std::string want;
  } cases[] = {
      {"empty", empty, "(empty template: no permissions at all)"},
      {"zero limits", zero, "limits"},
      {"everything", full, "src 10.0.0.0/8,192.168.0.0/16, times, standard,websocket, bearer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(term::StripEscapes(scopeSummary(c.scope)), c.want);
  }
}

}  // namespace
}  // namespace corvane::ui
