// The operator editor against the real nsc: servers, require-signing-keys,
// operator signing keys, and a system account that stays put.
#include <gtest/gtest.h>

#include "ui/live_test.h"

namespace corvane::ui {
namespace {

using namespace testing;

class OperatorEditorTest : public LiveTest {
 protected:
  void SetUp() override {
    temp_.Nsc({"add", "operator", "-n", "op", "--sys"});
    temp_.Nsc({"add", "account", "-n", "A1"});
    Start();
  }
  void Edit() {
    m_->editOperator(*m_->store->Op);
    ASSERT_EQ(m_->scr, screenEditor);
  }
  nlohmann::json Nats() { return Describe({"operator"})["nats"]; }
  std::string Sub(const std::string& account) { return Acct(account).Claims->Claims.Subject; }
};

TEST_F(OperatorEditorTest, SavesServersSigningAndAnOperatorSigningKey) {
  // nsc requires signing keys only when no account is signed by the identity
  // key: a new operator without accounts (nsc makes it the current one).
  temp_.Nsc({"add", "operator", "-n", "op2"});
  Start();
  const std::string key = NewKey("operator");
  Edit();
  EXPECT_EQ(m_->editor->title, "Edit operator op2");
  EXPECT_EQ(m_->editor->choice("sys"), "(none)");
  Set("asu", "nats://localhost:4222");
  Set("urls", "nats://a:4222, tls://b:4222");
  Toggle("req_sk");
  Set("sk", "generate, " + key);
  SaveAndRun();
  nlohmann::json nats = Nats();
  EXPECT_EQ(nats["account_server_url"], "nats://localhost:4222");
  EXPECT_EQ(nats["operator_service_urls"],
            nlohmann::json::array({"nats://a:4222", "tls://b:4222"}));
  EXPECT_EQ(nats["strict_signing_key_usage"], true);
  ASSERT_EQ(nats["signing_keys"].size(), 2u);
  for (const std::string k : nats["signing_keys"]) EXPECT_EQ(k[0], 'O');

  // Clear the server, drop one URL, switch signing keys off again.
  Edit();
  Set("asu", "");
  Set("urls", "tls://b:4222");
  Toggle("req_sk");
  SaveAndRun();
  nats = Nats();
  EXPECT_FALSE(nats.contains("account_server_url"));
  EXPECT_EQ(nats["operator_service_urls"], nlohmann::json::array({"tls://b:4222"}));
  EXPECT_FALSE(nats.value("strict_signing_key_usage", false));
}

// nsc refused these after "y", and the form was lost.
TEST_F(OperatorEditorTest, URLsNscRefusesStayInTheirRows) {
  Edit();
  Set("tags", "blue");
  const std::string serviceHowTo = "; write it as nats://host:4222 (or tls://, ws://, wss://)";
  const struct {
    const char* row;
    const char* typed;
    std::string error;
  } cases[] = {
      {"urls", "localhost:4222",
       "service URL \"localhost:4222\": nsc takes only nats, tls, ws and wss" + serviceHowTo},
      {"urls", "nats://a:4222, ftp://x",
       "service URL \"ftp://x\": nsc takes only nats, tls, ws and wss" + serviceHowTo},
      {"urls", "nats://local host:4222",
       "service URL \"nats://local host:4222\": invalid character \" \" in host name" +
           serviceHowTo},
      {"asu", "http://local host/jwt/v1",
       "account server URL \"http://local host/jwt/v1\": invalid character \" \" in host "
       "name; write it as nats://host:4222 or https://host/jwt/v1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    TypeInto(c.row, c.typed);
    EXPECT_EQ(m_->editor->errMsg, c.error);
    Press("esc");
    Row(c.row).text = c.typed;  // as if put there past the row's check
    Press("ctrl+s");
    ASSERT_EQ(m_->scr, screenEditor);
    EXPECT_EQ(m_->editor->row().key, c.row);
    EXPECT_EQ(Row("tags").text, "blue");  // nothing typed is lost
    Row(c.row).text = "";
  }
  Set("urls", "nats://localhost:4222, wss://edge:443");
  Set("asu", "http://localhost:9090/jwt/v1");
  SaveAndRun();
  const nlohmann::json nats = Nats();
  EXPECT_EQ(nats["account_server_url"], "http://localhost:9090/jwt/v1");
  EXPECT_EQ(nats["operator_service_urls"],
            nlohmann::json::array({"nats://localhost:4222", "wss://edge:443"}));
}

TEST_F(OperatorEditorTest, AnAccountKeyIsRefusedAsAnOperatorSigningKey) {
  Edit();
  GoTo("sk");
  Press("e");
  m_->editor->input.SetValue(NewKey("account"));
  Press("enter");
  EXPECT_EQ(m_->editor->errMsg,
            "an operator public key is 56 characters starting with O (or generate)");
  Press("esc");
  // The key list offers operator keys and types them.
  Press("enter");
  ASSERT_EQ(m_->scr, screenPicker);
  for (const PickItem& i : m_->pk->items) {
    if (i.value.size() == 56) {
      EXPECT_EQ(i.value[0], 'O');
    }
  }
}

TEST_F(OperatorEditorTest, SetsTheSystemAccountByItsExactName) {
  // nsc refuses to add "sys" beside "SYS", but a rename makes one.
  temp_.Nsc({"add", "account", "-n", "other"});
  temp_.Nsc({"rename", "account", "other", "sys", "--OK"});
  Start();
  Edit();
  EXPECT_EQ(m_->editor->choice("sys"), "SYS");
  Set("tags", "t1");
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenPreview);
  ASSERT_EQ(m_->plan.Cmds.size(), 1u);
  for (const std::string& a : m_->plan.Cmds[0].Args) EXPECT_NE(a, "--system-account");
  Press("y");
  Press("enter");
  EXPECT_EQ(Nats()["system_account"], Sub("SYS"));

  Edit();
  GoTo("sys");
  while (m_->editor->choice("sys") != "sys") Press("right");
  SaveAndRun();
  EXPECT_EQ(Nats()["system_account"], Sub("sys"));
}

TEST_F(OperatorEditorTest, ASystemAccountFromElsewhereIsKeptByAnUnrelatedSave) {
  const std::string elsewhere = NewKey("account");
  temp_.Nsc({"edit", "operator", "--system-account", elsewhere});
  Start();
  Edit();
  EXPECT_EQ(m_->editor->choice("sys"), elsewhere);
  Set("tags", "t1");
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_TRUE(m_->plan.Notes.empty());
  Press("y");
  Press("enter");
  EXPECT_EQ(Nats()["system_account"], elsewhere);
  EXPECT_EQ(Nats()["tags"], nlohmann::json::array({"t1"}));
}

}  // namespace
}  // namespace corvane::ui
