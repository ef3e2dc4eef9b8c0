// The account editor against the real nsc: limits, JetStream, tracing, tags,
// expiry and signing keys through the key list, read back from nsc.
#include <gtest/gtest.h>

#include <algorithm>

#include "nsc/claims.h"
#include "ui/actions/entity_editors.h"
#include "ui/actions/key_list.h"
#include "ui/live_test.h"

namespace corvane::ui {
namespace {

using namespace testing;

// Creates operator "op" with a system account ("--sys", which makes SYS) and account A1 before
// Start(). The tier test runs more nsc commands and calls Start() again.
class AccountEditorTest : public LiveTest {
 protected:
  void SetUp() override {
    temp_.Nsc({"add", "operator", "-n", "op", "--sys"});
    temp_.Nsc({"add", "account", "-n", "A1"});
    Start();
  }
  // Opens the account's editor through the model and requires the editor screen.
  void Edit(const std::string& name) {
    m_->editAccount(Acct(name));
    ASSERT_EQ(m_->scr, screenEditor);
  }
  // The "nats" object of nsc's describe JSON for the account.
  nlohmann::json Nats(const std::string& name) { return Describe({"account", "-n", name})["nats"]; }
};

TEST_F(AccountEditorTest, SavesLimitsJetStreamTracingTagsAndExpiry) {
  Edit("A1");
  EXPECT_EQ(m_->editor->title, "Edit account A1");
  // JetStream off shows the limits of an unlimited JetStream.
  EXPECT_FALSE(m_->editor->on("js"));
  // With JetStream off, the streams row still shows -1.
  EXPECT_EQ(m_->editor->get("js_streams").text, "-1");
  Set("conns", "10");
  Set("payload", "1k");
  Set("tags", "team:red, blue");
  Toggle("js");
  Set("js_mem", "0");
  Set("js_disk", "0");
  Set("js_streams", "5");
  Set("trace", "trace.a1");
  Set("trace_pct", "50");
  Set("expiry", "2031-01-02");
  SaveAndRun();
  const nlohmann::json nats = Nats("A1");
  EXPECT_EQ(nats["limits"]["conn"], 10);
  // "1k" is read as decimal, 1000 bytes.
  EXPECT_EQ(nats["limits"]["payload"], 1000);
  // On with memory and disk 0 asks for unlimited storage.
  EXPECT_EQ(nats["limits"]["mem_storage"], -1);
  EXPECT_EQ(nats["limits"]["disk_storage"], -1);
  EXPECT_EQ(nats["limits"]["streams"], 5);
  EXPECT_EQ(nats["trace"]["dest"], "trace.a1");
  EXPECT_EQ(nats["trace"]["sampling"], 50);
  // Read back from nsc, the tags come out sorted: "team:red, blue" gives blue, then team:red.
  EXPECT_EQ(nats["tags"], nlohmann::json::array({"blue", "team:red"}));
  const int64_t exp = Describe({"account", "-n", "A1"})["exp"];
  // Only the year and month of the expiry are compared.
  EXPECT_EQ(nsc::Date(nsc::Time{std::chrono::seconds{exp}}).substr(0, 7), "2031-01");

  // Reopened from the store, the editor shows what was saved; off removes it all.
  Edit("A1");
  EXPECT_TRUE(m_->editor->on("js"));
  EXPECT_EQ(m_->editor->get("js_streams").text, "5");
  EXPECT_EQ(m_->editor->get("trace_pct").text, "50");
  Toggle("js");
  SaveAndRun();
  // Turning JetStream off removes the storage keys entirely instead of setting them to a value.
  EXPECT_FALSE(Nats("A1")["limits"].contains("mem_storage"));
}

TEST(AccountFields, WithoutClaimsFortyOneRowsAndTiersMakeJetStreamThree) {
  auto m = New(nullptr, nsc::Dirs{});
  nsc::AccountSpec spec = nsc::AccountSpecFrom("n", nullptr);
  // With no claims the editor has 41 rows; giving the spec tiers 1 and 3 takes away 7 of them.
  EXPECT_EQ(m->accountFields(nullptr, spec).size(), 41u);
  spec.Tiers = {1, 3};
  EXPECT_EQ(m->accountFields(nullptr, spec).size(), 34u);
}

TEST_F(AccountEditorTest, SamplingOutsideOneToHundredIsRefused) {
  Edit("A1");
  for (const char* bad : {"0", "101"}) {
    SCOPED_TRACE(bad);
    GoTo("trace_pct");
    Press("enter");
    // SetValue replaces whatever the row held, so each bad value is checked by itself, and esc
    // then leaves the row's editing.
    m_->editor->input.SetValue(bad);
    Press("enter");
    EXPECT_EQ(m_->editor->errMsg, "1 to 100");
    Press("esc");
  }
}

TEST_F(AccountEditorTest, TypedSizesAndLimitsMeanWhatTheySay) {
  Edit("A1");
  Toggle("js");
  // Typed after the -1 the field opens with, a size became a negative one
  // that nsc stored as unlimited memory.
  GoTo("js_mem");
  Press("enter");
  Type("512MiB");
  Press("enter");
  // The row opens with "-1", so typing appends and gives "-1512MiB". The message shows it
  // lower-cased and the row keeps -1.
  EXPECT_EQ(m_->editor->errMsg, "not a size: \"-1512mib\" (use a number, optionally with k/m/g/t)");
  Press("esc");
  EXPECT_EQ(m_->editor->get("js_mem").text, "-1");

  // A typo is refused in its row, which keeps the editor open.
  struct Case {
    const char* row;
    const char* typed;
    const char* error;
  } cases[] = {
      {"data", "1,000", "not a size: \"1,000\" (use a number, optionally with k/m/g/t)"},
      {"data", "0x10", "not a size: \"0x10\" (use a number, optionally with k/m/g/t)"},
      {"data", "2mb3", "not a size: \"2mb3\" (use a number, optionally with k/m/g/t)"},
      {"payload", "1.5.3m", "not a size: \"1.5.3m\" (use a number, optionally with k/m/g/t)"},
      {"data", "-5", "not a size: \"-5\" (use a number, optionally with k/m/g/t)"},
      {"payload", "-1k", "not a size: \"-1k\" (use a number, optionally with k/m/g/t)"},
      {"data", "1e3", "not a size: \"1e3\" (use a number, optionally with k/m/g/t)"},
      // A size names whole bytes and reaches nsc, which reads it through a
      // double, as the value typed.
      {"data", "0.5", "not a whole number of bytes: \"0.5\""},
      {"data", "1.0000000001k", "not a whole number of bytes: \"1.0000000001k\""},
      {"js_disk", "9007199254740993",
       "a size nsc cannot store exactly: \"9007199254740993\" (it would keep 9007199254740992)"},
      {"js_mem", "9223372036854775806",
       "too large a size: \"9223372036854775806\" (at most 9223372036854774784 bytes)"},
      {"conns", "-5", "not a number: \"-5\" (use -1 for unlimited)"},
      {"js_streams", "10 x", "not a number: \"10 x\" (use -1 for unlimited)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row) + " " + c.typed);
    TypeInto(c.row, c.typed);
    EXPECT_EQ(m_->editor->errMsg, c.error);
    Press("esc");
    // A refused value keeps the editor open instead of leaving it.
    EXPECT_EQ(m_->scr, screenEditor);
  }

  // What the rows accept reaches nsc as the value typed.
  Set("js_mem", "512MiB");
  Set("js_disk", "-1");
  Set("data", "1.5k");
  SaveAndRun();
  const nlohmann::json limits = Nats("A1")["limits"];
  // "512MiB" is binary, 512×1024×1024, while "1.5k" is decimal and whole, 1500.
  EXPECT_EQ(limits["mem_storage"], 536870912);
  EXPECT_EQ(limits["disk_storage"], -1);
  EXPECT_EQ(limits["data"], 1500);
}

TEST_F(AccountEditorTest, TiersShowTheirSummaryAndASaveNeverTouchesJetStream) {
  temp_.Nsc({"edit", "account", "-n", "A1", "--js-tier", "1", "--js-mem-storage", "1M"});
  temp_.Nsc({"edit", "account", "-n", "A1", "--js-tier", "3", "--js-disk-storage", "2M"});
  Start();
  Edit("A1");
  // With tiers there is no editable js row (its key is empty), only a "Tiers" summary reading "R1,
  // R3".
  EXPECT_EQ(m_->editor->get("js").key, "");
  bool shown = false;
  for (const Field& f : m_->editor->fields)
    shown = shown || (f.label == "Tiers" && f.text == "R1, R3");
  EXPECT_TRUE(shown);
  const nlohmann::json before = Nats("A1")["limits"]["tiered_limits"];
  Set("conns", "7");
  SaveAndRun();
  const nlohmann::json limits = Nats("A1")["limits"];
  EXPECT_EQ(limits["conn"], 7);
  // Saving conns leaves tiered_limits exactly as they were.
  EXPECT_EQ(limits["tiered_limits"], before);
}

TEST_F(AccountEditorTest, TheSystemAccountOffersNoJetStreamThatNscWouldDrop) {
  Edit("SYS");
  EXPECT_EQ(m_->editor->get("js").key, "");
  EXPECT_EQ(m_->editor->get("js_mem").key, "");
  bool said = false;
  for (const Field& f : m_->editor->fields) {
    said = said ||
           f.text.find("nsc keeps no JetStream limits on the system account") != std::string::npos;
  }
  EXPECT_TRUE(said);
  Set("conns", "20");
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenPreview);
  for (const nsc::Command& c : m_->plan.Cmds) {
    // rfind with position 0 tests for a prefix: no argument of any planned command may start with
    // "--js".
    for (const std::string& a : c.Args) EXPECT_EQ(a.rfind("--js", 0), std::string::npos) << a;
  }
  // Confirms the preview, then runs it.
  Press("y");
  Press("enter");
  EXPECT_EQ(Nats("SYS")["limits"]["conn"], 20);
}

TEST_F(AccountEditorTest, SigningKeysAddedAndRemovedThroughTheKeyList) {
  temp_.Nsc({"add", "account", "-n", "B2"});
  temp_.Nsc({"edit", "account", "-n", "B2", "--sk", "generate"});
  // A public key made by nsc, to be typed into the form.
  const std::string typed = NewKey("account");
  Start();
  // B2's generated signing key, used later as a key from another account.
  const std::string spare = nsc::SigningKeyList(Acct("B2").Claims->SigningKeys)[0];
  Edit("A1");
  GoTo("sk");
  Press("enter");
  ASSERT_EQ(m_->scr, screenPicker);
  Choose("generate");
  Choose(kTypeKeyValue);
  ASSERT_EQ(m_->scr, screenForm);
  // The spaces around the typed key are trimmed, as the row's text shows.
  Type(" " + typed + " ");
  Press("enter");
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->get("sk").text, "generate, " + typed);
  EXPECT_EQ(m_->editor->get("sk").note(),
            "generate: a new key pair, " + nsc::ShortKey(typed) + " (private key not here)");
  SaveAndRun();
  std::vector<std::string> keys = nsc::SigningKeyList(Acct("A1").Claims->SigningKeys);
  ASSERT_EQ(keys.size(), 2u);
  ASSERT_NE(std::find(keys.begin(), keys.end(), typed), keys.end());
  // Two keys came back, so the one that is not the typed key is the generated one, and the store
  // holds its private part.
  const std::string made = keys[0] == typed ? keys[1] : keys[0];
  EXPECT_EQ(m_->store->Keys.at(made).Stored(), true);

  // Remove the typed key, add B2's stored signing key.
  Edit("A1");
  GoTo("sk");
  Press("enter");
  // In the picker, choosing a listed key removes it and choosing another adds it; esc closes the
  // picker.
  Choose(typed);
  Choose(spare);
  Press("esc");
  SaveAndRun();
  keys = nsc::SigningKeyList(Acct("A1").Claims->SigningKeys);
  // Both lists are sorted because nsc's order of signing keys is not relied on.
  std::sort(keys.begin(), keys.end());
  std::vector<std::string> want{made, spare};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(keys, want);
  const nlohmann::json sks = Nats("A1")["signing_keys"];
  EXPECT_EQ(sks.size(), 2u);
}

TEST_F(AccountEditorTest, ATypedSigningKeyOfAnotherKindIsRefusedInTheEditor) {
  Edit("A1");
  GoTo("sk");
  Press("e");
  // An operator public key is put into the row's input in place of an account key.
  m_->editor->input.SetValue(NewKey("operator"));
  Press("enter");
  EXPECT_EQ(m_->editor->errMsg,
            "an account public key is 56 characters starting with A (or generate)");
}

}  // namespace
}  // namespace corvane::ui
