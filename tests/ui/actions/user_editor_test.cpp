// The user editor on a store made by the real nsc: its rows, the plan that
// saving previews, and the claims after it ran.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "nsc/arg_limits.h"
#include "support/next_second.h"
#include "support/scoped_env.h"
#include "ui/actions/user_editor.h"
#include "ui/live_test.h"

namespace corvane::ui {
namespace {

using namespace testing;
using corvane::testing::WaitForNextSecond;

class UserEditorTest : public LiveModelTest {
 protected:
  std::vector<std::string> Labels() {
    std::vector<std::string> labels;
    for (const Field& f : m_->editor->fields) labels.push_back(f.label);
    return labels;
  }
};

TEST_F(UserEditorTest, RowsOfAUserWithAndWithoutClaims) {
  Select(nsc::KindUser, "u");
  Press({"e"});
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_NE(Screen().find("Edit user u of account A"), std::string::npos);
  std::vector<std::string> withClaims = Labels();
  ASSERT_EQ(withClaims.size(), 26u);  // 25 rows and the buttons
  EXPECT_EQ(withClaims[3], "Public key");
  EXPECT_EQ(m_->editor->fields[3].text, UserOf("A", "u").Claims->Claims.Subject);
  EXPECT_EQ(Row("payload").text, "-1");
  EXPECT_EQ(Row("subs").text, "-1");
  EXPECT_EQ(Row("times").text, "");
  EXPECT_EQ(m_->editor->fields[22].text, "never");
  Press({"esc"});

  // A JWT that does not decode: the unlimited record, no public key row.
  std::ofstream(UserOf("A", "u").Path) << "not a jwt";
  Reload();
  Select(nsc::KindUser, "u");
  Press({"e"});
  ASSERT_EQ(m_->scr, screenEditor);
  std::vector<std::string> without = Labels();
  ASSERT_EQ(without.size(), 25u);
  withClaims.erase(withClaims.begin() + 3);
  EXPECT_EQ(without, withClaims);
  EXPECT_EQ(Row("payload").text, "-1");
  EXPECT_EQ(m_->editor->fields[21].text, "never");
}

// Saving reissues the JWT, and servers refuse a JWT only while its
// revocation is at or after its issue time: a revoked user is revoked again.
TEST_F(UserEditorTest, EditingARevokedUserRevokesItAgain) {
  const std::string key = KeyOf("A", "u");
  temp_.Nsc({"revocations", "add-user", "-a", "A", "-u", key});
  Reload();
  WaitForNextSecond();
  Select(nsc::KindUser, "u");
  Press({"e"});
  Set("tags", "audited");
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_EQ(Preview(),
            "edit user -a A -n u --tag audited\nrevocations add-user -a A -u " + key + "\n");
  ASSERT_EQ(m_->plan.Notes.size(), 1u);
  EXPECT_NE(m_->plan.Notes[0].find("without the last command the reissued JWT would be accepted"),
            std::string::npos);
  Confirm();
  const nsc::User& u = UserOf("A", "u");
  ASSERT_TRUE(u.Claims);
  EXPECT_EQ(u.Claims->Claims.Tags, (std::vector<std::string>{"audited"}));
  const auto by = nsc::RevokedBy(u);
  ASSERT_TRUE(by);
  EXPECT_GE(by->At, u.Claims->Claims.IssuedAt);

  // A user that is not revoked gets no such step.
  temp_.Nsc({"revocations", "delete-user", "-a", "A", "-u", key});
  Reload();
  Select(nsc::KindUser, "u");
  Press({"e"});
  Set("tags", "audited, more");
  Press("ctrl+s");
  EXPECT_EQ(Preview(), "edit user -a A -n u --tag more\n");
  EXPECT_TRUE(m_->plan.Notes.empty());
}

TEST_F(UserEditorTest, AScopedUserOffersOnlyWhatNscKeeps) {
  // nsc refuses a scoped user's permissions, limits, bearer flag and
  // connection types ("user was NOT edited"); its tags and expiry it keeps.
  temp_.Nsc({"edit", "account", "-n", "A", "--sk", "generate"});
  const std::string sk =
      Describe({"account", "-n", "A"})["nats"]["signing_keys"][0].get<std::string>();
  temp_.Nsc({"edit", "signing-key", "-a", "A", "--sk", sk, "--role", "ops", "--allow-pub", "x.>"});
  temp_.Nsc({"add", "user", "-a", "A", "-n", "s", "-K", "ops"});
  Reload();
  Select(nsc::KindUser, "s");
  Press({"e"});
  ASSERT_EQ(m_->scr, screenEditor);
  for (const char* key : {"bearer", "pub_allow", "sub_deny", "payload", "subs", "conn"}) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(m_->editor->get(key).key.empty());
  }
  EXPECT_NE(Screen().find("scope ops of signing key " + nsc::ShortKey(sk)), std::string::npos)
      << Screen();
  Set("tags", "team:x");
  Set("expiry", "2035-01-02");
  SaveAndRun();
  const nlohmann::json user = DescribeUser("A", "s");
  EXPECT_EQ(user.value("iss", ""), sk);
  EXPECT_EQ(user["nats"].value("tags", nlohmann::json()), nlohmann::json::array({"team:x"}));
  EXPECT_GT(user.value("exp", int64_t{0}), 0);
}

TEST_F(UserEditorTest, AnEditIsPreviewedRunAndLandsInTheStore) {
  Select(nsc::KindUser, "u");
  Press({"e"});
  Row("pub_allow").text = "orders.>, shared";
  Row("sub_deny").text = "admin.>";
  Row("resp_max").text = "3";
  Row("resp_ttl").text = "5s";
  Row("payload").text = "64k";
  Row("subs").text = "10";
  Row("times").text = "08:00:00-17:00:00";
  Row("conn").text = "mqtt, standard";
  Row("expiry").text = "2035-01-02";
  Press({"ctrl+s"});
  ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
  ASSERT_EQ(m_->plan.Cmds.size(), 1u);
  const std::string line = m_->commandLine(m_->plan.Cmds[0]);
  EXPECT_EQ(line, "nsc -H " + nsc::ShellQuote(temp_.Dir().string()) +
                      " edit user -a A -n u --allow-pub 'orders.>,shared' --deny-sub 'admin.>' "
                      "--allow-pub-response=3 --response-ttl 5s --payload 64000 --subs 10 --time "
                      "08:00:00-17:00:00 --conn-type MQTT,STANDARD --expiry 2035-01-02");
  EXPECT_NE(Screen().find("[1/1] apply the changes"), std::string::npos);
  EXPECT_NE(Screen().find("edit user -a A -n u --allow-pub 'orders.>,shared'"), std::string::npos);

  Press({"y"});
  ASSERT_EQ(m_->scr, screenResult);
  EXPECT_NE(Screen().find("✓ 1 command(s) ran."), std::string::npos) << Screen();
  Press({"q"});
  EXPECT_EQ(m_->scr, screenMain);

  const nlohmann::json nats = DescribeUser("A", "u")["nats"];
  EXPECT_EQ(nats["pub"]["allow"], (nlohmann::json{"orders.>", "shared"}));
  EXPECT_EQ(nats["sub"]["deny"], (nlohmann::json{"admin.>"}));
  EXPECT_EQ(nats["resp"]["max"], 3);
  EXPECT_EQ(nats["payload"], 64000);
  EXPECT_EQ(nats["subs"], 10);
  EXPECT_EQ(nats["allowed_connection_types"], (nlohmann::json{"MQTT", "STANDARD"}));
  EXPECT_EQ(nats["times"][0]["start"], "08:00:00");
  EXPECT_EQ(DescribeUser("A", "u")["exp"], 2051308800);  // 2035-01-02 00:00 UTC

  // The reloaded editor shows what landed, and saving it again changes nothing.
  Select(nsc::KindUser, "u");
  Press({"e"});
  EXPECT_EQ(Row("pub_allow").text, "orders.>, shared");
  EXPECT_EQ(Row("payload").text, "64000");
  EXPECT_EQ(Row("conn").text, "MQTT, STANDARD");
  EXPECT_NE(m_->editor->fields[22].text, "never");
  Press({"ctrl+s"});
  EXPECT_EQ(m_->scr, screenMain);
  EXPECT_EQ(m_->status, "Nothing to change");
}

TEST_F(UserEditorTest, ImpossibleDatesStayInTheRowAndPastOnesAreNoted) {
  Select(nsc::KindUser, "u");
  Press({"e"});
  for (const std::string day : {"2027-13-01", "2027-02-30"}) {
    SCOPED_TRACE(day);
    TypeInto("expiry", day);
    EXPECT_EQ(m_->editor->errMsg, "no such date: " + day);
    Press("esc");
  }
  EXPECT_EQ(Row("expiry").text, "");

  // nsc takes a day already past without a word, and the user is expired at once.
  Set("expiry", "2020-01-01");
  Press({"ctrl+s"});
  ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
  EXPECT_EQ(m_->plan.Notes, (std::vector<std::string>{
                                "the expiry 2020-01-01 has already passed: the user is expired "
                                "as soon as nsc writes it"}));
  EXPECT_NE(Screen().find("Note: the expiry 2020-01-01 has already passed"), std::string::npos);
  Confirm();
  EXPECT_EQ(DescribeUser("A", "u")["exp"], 1577836800);  // 2020-01-01 00:00 UTC
  EXPECT_TRUE(nsc::Expired(&UserOf("A", "u").Claims->Claims, m_->now));

  // A day to come is no news.
  Select(nsc::KindUser, "u");
  Press({"e"});
  Set("expiry", "2099-01-01");
  Press({"ctrl+s"});
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_TRUE(m_->plan.Notes.empty());
}

// nsc wrote orders..x into a permission and the server then refused the
// user; a queue name goes only with a subscribe permission.
// A list longer than the input's old 4,096 characters was cut when opened,
// and keeping it previewed the removal of the subjects past the cut (and the
// cut one added as a new subject). It opens whole now and, kept, changes
// nothing; pasted whole it lands whole; a paste past the row's limit is
// refused with a message instead of being cut.
TEST_F(UserEditorTest, ALongListOpensWholeAndAPastePastTheLimitIsRefused) {
  std::vector<std::string> subjects;
  for (int i = 0; i < 400; ++i) {
    char subject[32];
    snprintf(subject, sizeof subject, "team.%03d.orders", i);
    subjects.push_back(subject);
  }
  temp_.Nsc({"edit", "user", "-a", "A", "-n", "u", "--deny-pub", base::Join(subjects, ",")});
  temp_.Nsc({"add", "user", "-a", "A", "-n", "v"});
  Reload();
  const std::string list = nsc::JoinList(subjects);
  ASSERT_GT(list.size(), 4096u);

  Select(nsc::KindUser, "u");
  Press({"e"});
  GoTo("pub_deny");
  EXPECT_EQ(Row("pub_deny").text, list);
  Press("enter");
  EXPECT_EQ(m_->editor->input.Value(), list);
  Press("enter");
  EXPECT_EQ(Row("pub_deny").text, list);
  Press("ctrl+s");
  EXPECT_EQ(m_->scr, screenMain);
  EXPECT_EQ(m_->status, "Nothing to change");

  Select(nsc::KindUser, "v");
  Press({"e"});
  GoTo("pub_deny");
  Press("enter");
  const std::string tooLong(Editor::kListCharLimit + 1, 'x');
  Drive(m_->Update(term::KeyMsg{"paste", tooLong, false, true}));
  EXPECT_EQ(m_->editor->input.Value(), "");
  EXPECT_EQ(m_->editor->errMsg, "not added: the field holds at most 1048576 characters");
  EXPECT_NE(Screen().find("not added: the field holds at most 1048576 characters"),
            std::string::npos);
  Drive(m_->Update(term::KeyMsg{"paste", list, false, true}));
  EXPECT_EQ(m_->editor->errMsg, "");
  Press("enter");
  SaveAndRun();
  const nlohmann::json deny = DescribeUser("A", "v")["nats"]["pub"]["deny"];
  EXPECT_EQ(deny.get<std::vector<std::string>>(), subjects);
}

// A 258 KB publish list was refused at ctrl+s ("over the 131071 bytes") and
// the editor closed: the list goes over --allow-pub repeated and lands. What
// is still refused (one subject longer than an argument) keeps the editor
// open with what was typed and the whole message.
TEST_F(UserEditorTest, AListLongerThanOneArgumentSavesAndARefusedPlanKeepsTheEditor) {
  std::vector<std::string> subjects;
  for (size_t bytes = 0; bytes < 258 * 1000; bytes += subjects.back().size() + 2) {
    subjects.push_back("orders.region." + std::to_string(subjects.size()) + ".>");
  }
  Select(nsc::KindUser, "u");
  Press({"e"});
  Set("pub_allow", nsc::JoinList(subjects));
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
  ASSERT_EQ(m_->plan.Cmds.size(), 1u);
  const nsc::ArgList& args = m_->plan.Cmds[0].Args;
  EXPECT_EQ(std::count(args.begin(), args.end(), "--allow-pub"), 2);
  Confirm();
  std::vector<std::string> stored = DescribeUser("A", "u")["nats"]["pub"]["allow"];
  std::sort(stored.begin(), stored.end());
  std::sort(subjects.begin(), subjects.end());
  EXPECT_EQ(stored, subjects);

  Select(nsc::KindUser, "u");
  Press({"e"});
  Set("tags", "green");
  const std::string huge(nsc::kMaxArgBytes + 1, 'x');
  Set("pub_deny", huge);
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->errMsg,
            "command 1: the value of --deny-pub is 131072 bytes, over the 131071 bytes the system "
            "passes in one argument: nothing was run");
  EXPECT_EQ(Row("tags").text, "green");
  EXPECT_EQ(Row("pub_deny").text, huge);
  Set("pub_deny", "x.>");
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_EQ(Preview(), "edit user -a A -n u --deny-pub x.> --tag green\n");
}

TEST_F(UserEditorTest, PermissionSubjectsAreCheckedInTheirRows) {
  Select(nsc::KindUser, "u");
  Press({"e"});
  struct Case {
    const char* row;
    const char* typed;
    const char* error;
  } cases[] = {
      {"pub_allow", "a.b, foo bar", "subject \"foo bar\" cannot have spaces"},
      {"pub_deny", "orders..x", "subject \"orders..x\" cannot contain \"..\""},
      {"sub_allow", ">.a", "subject \">.a\" can have \">\" only as its last token"},
      {"sub_deny", "a b c", "\"a b c\": a subject, or a subject, one space and a queue name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TypeInto(c.row, c.typed);
    EXPECT_EQ(m_->editor->errMsg, c.error);
    Press("esc");
  }
  Set("pub_allow", "a.b");
  Set("sub_allow", "work.> workers");
  Press({"ctrl+s"});
  Confirm();
  const nlohmann::json nats = DescribeUser("A", "u")["nats"];
  EXPECT_EQ(nats["pub"]["allow"], (nlohmann::json{"a.b"}));
  EXPECT_EQ(nats["sub"]["allow"], (nlohmann::json{"work.> workers"}));
}

TEST_F(UserEditorTest, AnUnknownConnectionTypeKeepsTheEditorOpen) {
  Select(nsc::KindUser, "u");
  Press({"e"});
  Row("tags").text = "blue";
  Row("conn").text = "mqtt, websock";
  Press({"ctrl+s"});
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->errMsg,
            "Connection types: connection type \"WEBSOCK\": use STANDARD, WEBSOCKET, LEAFNODE, "
            "LEAFNODE_WS, MQTT, MQTT_WS, IN_PROCESS");
  EXPECT_EQ(Row("tags").text, "blue");  // nothing typed is lost
  Row("conn").text = "mqtt, websocket";
  Press({"ctrl+s"});
  EXPECT_EQ(m_->scr, screenPreview);
}

// nsc refused these only when the plan ran, and the form was lost.
TEST_F(UserEditorTest, TimesAndTimeZonesNscRefusesStayInTheirRows) {
  Select(nsc::KindUser, "u");
  Press({"e"});
  Row("tags").text = "blue";
  struct Case {
    const char* row;
    const char* typed;
    const char* error;
  } cases[] = {
      {"times", "25:00:00-26:00:00",
       "time range \"25:00:00-26:00:00\": no time of day \"25:00:00\" (00:00:00 to 23:59:59)"},
      {"locale", "Mars/Olympus",
       "unknown time zone \"Mars/Olympus\" (use an IANA name such as Europe/Rome)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TypeInto(c.row, c.typed);
    EXPECT_EQ(m_->editor->errMsg, c.error);
    Press("esc");
    Row(c.row).text = c.typed;  // as if pasted past the row's check
    Press({"ctrl+s"});
    ASSERT_EQ(m_->scr, screenEditor);
    EXPECT_EQ(m_->editor->row().key, c.row);
    EXPECT_EQ(Row("tags").text, "blue");  // nothing typed is lost
    Row(c.row).text = "";
  }
  Set("times", "23:00:00-23:59:59");
  Set("locale", "Europe/Rome");
  Press({"ctrl+s"});
  ASSERT_EQ(m_->scr, screenPreview);
  Press({"y", "q"});
  const nlohmann::json nats = DescribeUser("A", "u")["nats"];
  EXPECT_EQ(nats["times_location"], "Europe/Rome");
  EXPECT_EQ(nats["times"][0]["start"], "23:00:00");
}

// nsc saved "127.0.0.1" as typed; "nsc validate" then said "invalid cidr"
// and the server refused the user from everywhere.
TEST_F(UserEditorTest, SourceNetworksThatAreNotCIDRsStayInTheirRow) {
  Select(nsc::KindUser, "u");
  Press({"e"});
  Row("tags").text = "blue";
  struct Case {
    const char* typed;
    const char* error;
  } cases[] = {
      {"127.0.0.1",
       "source network \"127.0.0.1\": write one address with its prefix length, 127.0.0.1/32"},
      {"10.0.0.0/8, foo", "source network \"foo\": not a CIDR such as 10.0.0.0/8 or 127.0.0.1/32"},
      {"10.0.0.0/33",
       "source network \"10.0.0.0/33\": the prefix length is 0 to 32 for IPv4, as in 10.0.0.0/8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TypeInto("src", c.typed);
    EXPECT_EQ(m_->editor->errMsg, c.error);
    EXPECT_NE(Screen().find(c.error), std::string::npos) << Screen();
    Press("esc");
  }
  // Put there past the row's check, it is refused on OK, on its row.
  Row("src").text = "10.0.0.0/8, 127.0.0.1";
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->row().key, "src");
  EXPECT_EQ(m_->editor->errMsg, std::string("Source networks: ") + cases[0].error);
  EXPECT_EQ(Row("tags").text, "blue");  // nothing typed is lost

  Set("src", "10.0.0.0/8, 127.0.0.1/32, fe80::/10");
  SaveAndRun();
  EXPECT_EQ(DescribeUser("A", "u")["nats"]["src"],
            (nlohmann::json{"10.0.0.0/8", "127.0.0.1/32", "fe80::/10"}));
  const nsc::Result v = temp_.Runner().Run({"validate", "-a", "A"});
  EXPECT_EQ(v.Output().find("invalid cidr"), std::string::npos) << v.Output();
}

// A TTL without a response maximum is left out of the plan: its row says so
// instead of dropping it without a word.
// nsc takes a TTL alone as a response permission of its default count,
// which reads back as one response per request: a TTL with that row blank
// is refused on OK, with every value kept, and noted while typing.
TEST_F(UserEditorTest, AResponseTTLWithoutAMaximumIsRefusedOnOK) {
  temp_.Nsc({"add", "user", "-a", "A", "-n", "ttl"});
  temp_.Nsc({"edit", "user", "-a", "A", "-n", "ttl", "--response-ttl", "5s"});
  Reload();
  EXPECT_EQ(DescribeUser("A", "ttl")["nats"]["resp"],
            (nlohmann::json{{"max", 0}, {"ttl", 5000000000}}));
  Select(nsc::KindUser, "ttl");
  Press({"e"});
  EXPECT_EQ(Row("resp_max").text, "1");
  EXPECT_EQ(Row("resp_ttl").text, "5s");
  Press("esc");

  Select(nsc::KindUser, "u");
  Press({"e"});
  const std::string refusal =
      "a TTL goes only with \"Responses per request\": set a count there, or clear the TTL";
  const std::string hint = "how long a reply may be published after the request";
  GoTo("resp_ttl");
  EXPECT_NE(Screen().find(hint), std::string::npos);
  Set("resp_ttl", "5s");
  EXPECT_NE(Screen().find("a TTL goes only with \"Responses per request\": set a count"),
            std::string::npos)
      << Screen();
  EXPECT_EQ(Screen().find(hint), std::string::npos);
  Set("tags", "blue");
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->errMsg, "Response TTL: " + refusal);
  EXPECT_EQ(m_->editor->row().key, "resp_ttl");
  EXPECT_NE(Screen().find("Response TTL: a TTL goes only with"), std::string::npos) << Screen();
  EXPECT_EQ(Row("resp_ttl").text, "5s");
  EXPECT_EQ(Row("tags").text, "blue");
  Set("resp_ttl", "");
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_EQ(Preview(), "edit user -a A -n u --tag blue\n");
  Press("n");

  Press({"e"});
  Set("resp_max", "2");
  Set("resp_ttl", "5s");
  EXPECT_EQ(Screen().find(refusal), std::string::npos);
  EXPECT_NE(Screen().find(hint), std::string::npos);
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_EQ(Preview(), "edit user -a A -n u --allow-pub-response=2 --response-ttl 5s\n");
}

TEST_F(UserEditorTest, AClearedTimeZoneSaysWhatNscDoes) {
  temp_.Nsc({"edit", "user", "-a", "A", "-n", "u", "--locale", "Europe/Rome", "--subs", "-1"});
  Reload();
  Select(nsc::KindUser, "u");
  Press({"e"});
  EXPECT_EQ(Row("locale").text, "Europe/Rome");
  Row("locale").text = "";
  Press({"ctrl+s"});
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_NE(
      Screen().find("Note: nsc cannot remove a time zone: it is set to UTC, the same as none"),
      std::string::npos);
  Press({"y", "q"});
  EXPECT_EQ(DescribeUser("A", "u")["nats"]["times_location"], "UTC");
}

TEST(UserFromEditorTest, ReadsEveryRowOverTheBase) {
  nsc::UserSpec base;
  base.Account = "A";
  base.Name = "u";
  base.Tags = {"old"};
  auto m = New(nullptr, nsc::Dirs{});
  Editor ed = newEditor("t", m->userFields(nullptr, base), 80, 24);
  auto set = [&](const std::string& key, const std::string& text) {
    for (Field& f : ed.fields) {
      if (f.key == key) f.text = text;
    }
  };
  set("tags", "a, b");
  set("payload", "1kib");
  set("data", "");
  set("times", "08:00:00-17:00:00, 20:00:00-22:00:00");
  set("conn", "mqtt, websocket");
  set("resp_ttl", "5s");  // without a maximum: dropped
  set("start", "0");
  auto spec = userFromEditor(ed, base);
  ASSERT_TRUE(spec) << spec.error().Message();
  EXPECT_EQ(spec->Account, "A");
  EXPECT_EQ(spec->Tags, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(spec->Payload, 1024);
  EXPECT_EQ(spec->Data, -1);
  EXPECT_EQ(spec->Subs, -1);
  EXPECT_EQ(spec->Times.size(), 2u);
  EXPECT_EQ(spec->ConnTypes, (std::vector<std::string>{"MQTT", "WEBSOCKET"}));
  EXPECT_EQ(spec->RespTTL, "");
  EXPECT_EQ(spec->Start, "0");
  EXPECT_EQ(spec->Expiry, "");

  set("conn", "foo");
  EXPECT_EQ(userFromEditor(ed, base).error().Message().rfind("connection type \"FOO\": use", 0),
            0u);
}

}  // namespace
}  // namespace corvane::ui
