// Push, pull and revocations proven on a running nats-server: its
// configuration is the one corvane's "generate configuration" plan writes
// (full NATS resolver), and users connect with the creds nsc wrote for them.
#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <thread>

#include "nsc/claims.h"
#include "support/flowed.h"
#include "support/nats_client.h"
#include "support/nats_server.h"
#include "support/next_second.h"
#include "support/scratch_dir.h"
#include "ui/live_test.h"

namespace corvane::ui {
namespace {

using namespace testing;
using corvane::testing::ConnectWithCreds;
using corvane::testing::Flowed;
using corvane::testing::NatsServer;
using corvane::testing::ScratchDir;
using corvane::testing::WaitForNextSecond;

const std::string kRefused = "-ERR 'Authorization Violation'";

// Operator "acme" with its system account, account "A" with user "u", and a
// server started from the configuration corvane wrote; the operator's
// account server is that server. Nothing is pushed yet.
class ServerTest : public LiveModelTest {
 protected:
  void SetUp() override {
    LiveModelTest::SetUp();
    if (HasFatalFailure()) return;
    const std::filesystem::path config = dir_.Path() / "server.conf";
    Select(nsc::KindOperator, "acme");
    Press("g");
    Choose("--nats-resolver");
    ASSERT_EQ(m_->scr, screenForm);
    Type(config.string());
    Press("enter");
    ASSERT_EQ(OutputWrite(config.string()),
              (nsc::ArgList{"generate", "config", "--nats-resolver", "--config-file",
                            config.string(), "--force"}));
    Confirm();
    server_.emplace(config, dir_.Path());
    ASSERT_NE(server_->Port(), 0);
    temp_.Nsc({"edit", "operator", "--account-jwt-server-url", server_->URL()});
    Reload();
  }

  /// The server's answer to the user connecting with its creds file.
  std::string Connect(const std::string& account, const std::string& user,
                      const std::string& then = "") {
    return ConnectWithCreds(server_->Port(),
                            (temp_.Dir() / "creds" / "acme" / account / (user + ".creds")).string(),
                            then);
  }

  /// "p" on the row: push -A from the operator, push -a from an account.
  void Push(nsc::Kind kind, const std::string& name) {
    Select(kind, name);
    Press("p");
    Confirm();
  }

  ScratchDir dir_{"corvane-server"};
  std::optional<NatsServer> server_;
};

TEST_F(ServerTest, PushLetsTheUsersInAndPullBringsBackTheServersJWT) {
  // The full resolver knows only what was pushed.
  EXPECT_EQ(Connect("A", "u"), kRefused) << server_->Log();
  Push(nsc::KindOperator, "acme");
  EXPECT_EQ(Connect("A", "u"), "PONG") << server_->Log();

  // The server holds a newer JWT than the store: pull puts it back.
  const std::string path = Acct("A").Path;
  const std::string older = FirstLine(path);
  WaitForNextSecond();
  temp_.Nsc({"edit", "account", "-n", "A", "--tag", "pushed"});
  Reload();
  Push(nsc::KindAccount, "A");
  std::ofstream(path) << older;
  Reload();
  ASSERT_TRUE(Claims("A").Claims.Tags.empty());
  Select(nsc::KindOperator, "acme");
  Press("P");
  EXPECT_EQ(Preview(), "pull -A\n");
  Confirm();
  EXPECT_EQ(Claims("A").Claims.Tags, (std::vector<std::string>{"pushed"}));
}

TEST_F(ServerTest, ARevokedUserIsRefusedOncePushedAndStaysRefusedAfterAnEdit) {
  Push(nsc::KindOperator, "acme");
  ASSERT_EQ(Connect("A", "u"), "PONG") << server_->Log();

  Select(nsc::KindUser, "u");
  Press("v");
  Confirm();
  EXPECT_EQ(Connect("A", "u"), "PONG") << "servers see a revocation only once it is pushed";
  Push(nsc::KindAccount, "A");
  EXPECT_EQ(Connect("A", "u"), kRefused) << server_->Log();

  // An edit reissues the JWT (and nsc rewrites the creds file with it).
  WaitForNextSecond();
  Select(nsc::KindUser, "u");
  Press("e");
  Set("tags", "audited");
  SaveAndRun();
  Push(nsc::KindAccount, "A");
  EXPECT_EQ(Connect("A", "u"), kRefused) << server_->Log();

  // The same edit without revoking again lets the new JWT in.
  WaitForNextSecond();
  temp_.Nsc({"edit", "user", "-a", "A", "-n", "u", "--tag", "later"});
  Reload();
  Push(nsc::KindAccount, "A");
  EXPECT_EQ(Connect("A", "u"), "PONG") << server_->Log();
}

TEST_F(ServerTest, DeletingAnAccountPushesTheRevocationsOfItsUsersFirst) {
  temp_.Nsc({"add", "account", "-n", "B"});
  temp_.Nsc({"add", "user", "-a", "B", "-n", "w"});
  Reload();
  Push(nsc::KindOperator, "acme");
  ASSERT_EQ(Connect("A", "u"), "PONG") << server_->Log();
  ASSERT_EQ(Connect("B", "w"), "PONG") << server_->Log();

  // nsc alone writes the revocations into the JWT it deletes: w stays in.
  temp_.Nsc({"delete", "account", "-n", "B", "--revoke"});
  EXPECT_EQ(Connect("B", "w"), "PONG");

  Reload();
  Select(nsc::KindAccount, "A");
  Press("d");
  EXPECT_EQ(Row("revoke").label,
            "Revoke its users first (add them to the revocation list, then push)");
  EXPECT_TRUE(m_->editor->on("revoke"));
  Press("ctrl+s");
  EXPECT_EQ(Preview(), "revocations add-user -a A -u *\npush -a A\ndelete account -n A --revoke\n");
  Confirm();
  EXPECT_EQ(store().FindAccount("A"), nullptr);
  EXPECT_EQ(Connect("A", "u"), kRefused) << server_->Log();

  // As the plan's note says, the server keeps the account, its users revoked.
  Select(nsc::KindOperator, "acme");
  Press("P");
  Confirm();
  EXPECT_EQ(Claims("A").Revocations.count("*"), 1u);
}

// nsc pushes no expired account JWT ("claim is expired"), and with one
// among all it pushes none: the push previews say which have expired, and
// deleting an expired account leaves the revoke-and-push steps out.
TEST_F(ServerTest, AnExpiredAccountIsNamedInThePushPreviewAndItsDeleteRevokesNothingFirst) {
  temp_.Nsc({"add", "account", "-n", "B"});
  temp_.Nsc({"add", "user", "-a", "B", "-n", "w"});
  Reload();
  Push(nsc::KindOperator, "acme");
  temp_.Nsc({"edit", "account", "-n", "A", "--expiry", "2020-01-01"});
  Reload();

  const struct {
    nsc::Kind kind;
    std::string row;
    std::vector<std::string> notes;
  } pushes[] = {
      {nsc::KindOperator,
       "acme",
       {"nsc pushes no account while one has expired (\"claim is expired\"), and these have: A"}},
      {nsc::KindAccount,
       "A",
       {"account A has expired: nsc refuses to push it (\"claim is expired\")"}},
      {nsc::KindAccount, "B", {}},
  };
  for (const auto& c : pushes) {
    SCOPED_TRACE(c.row);
    Select(c.kind, c.row);
    Press("p");
    ASSERT_EQ(m_->scr, screenPreview);
    EXPECT_EQ(m_->plan.Notes, c.notes);
    const std::string result = RunPreviewed();
    EXPECT_EQ(result.find("1 command(s) ran.") != std::string::npos, c.notes.empty()) << result;
  }

  Select(nsc::KindAccount, "A");
  Press("d");
  Press("ctrl+s");
  EXPECT_EQ(Preview(), "delete account -n A --revoke\n");
  EXPECT_EQ(m_->plan.Notes.front().substr(0, 24), "the account has expired,");
  Confirm();
  EXPECT_EQ(store().FindAccount("A"), nullptr);
}

// An account that expired after the load: its details, the push preview
// and its delete judge it as of when they are opened or built, not as of
// the load.
TEST_F(ServerTest, AnAccountThatExpiredSinceTheLoadIsJudgedWhenThePlanIsBuilt) {
  Push(nsc::KindOperator, "acme");
  const auto expiry = std::chrono::system_clock::now() + std::chrono::seconds(3);
  const std::time_t at = std::chrono::system_clock::to_time_t(expiry);
  std::tm utc{};
  gmtime_r(&at, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
  temp_.Nsc({"edit", "account", "-n", "A", "--expiry", text});
  Reload();
  ASSERT_FALSE(nsc::Expired(&Claims("A").Claims, m_->now));
  const nsc::Time loaded = m_->now;
  std::this_thread::sleep_until(expiry + std::chrono::seconds(1));

  // Each from the interface's time as the load left it.
  Select(nsc::KindAccount, "A");
  Press("enter");
  ASSERT_EQ(m_->scr, screenDetails);
  EXPECT_NE(m_->detailText().find("(expired "), std::string::npos) << m_->detailText();
  Press("esc");
  m_->now = loaded;
  Select(nsc::KindAccount, "A");
  Press("p");
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_EQ(m_->plan.Notes, std::vector<std::string>{"account A has expired: nsc refuses to push "
                                                     "it (\"claim is expired\")"});
  Press("esc");
  m_->now = loaded;
  Select(nsc::KindAccount, "A");
  Press("d");
  Press("ctrl+s");
  EXPECT_EQ(Preview(), "delete account -n A --revoke\n");
  Confirm();
  EXPECT_EQ(store().FindAccount("A"), nullptr);
}

// nsc revokes a deleted user by its public key: another user of the account
// added with the same key is shut out with it, as the preview says.
TEST_F(ServerTest, DeletingAUserWithItsRevocationShutsOutTheUserThatSharesItsKey) {
  const std::string key = KeyOf("A", "u");
  temp_.Nsc({"add", "user", "-a", "A", "-n", "v", "-k", key});
  Reload();
  Push(nsc::KindOperator, "acme");
  ASSERT_EQ(Connect("A", "v"), "PONG") << server_->Log();
  Select(nsc::KindUser, "u");
  Press("d");
  Toggle("revoke");
  Press("ctrl+s");
  EXPECT_EQ(Preview(), "delete user -a A -n u --revoke\n");
  EXPECT_EQ(m_->plan.Notes,
            std::vector<std::string>{"the revocation is of the public key " + nsc::ShortKey(key) +
                                     ", which user v of account A shares: it revokes v too"});
  Confirm();
  Push(nsc::KindAccount, "A");
  EXPECT_EQ(Connect("A", "v"), kRefused) << server_->Log();
}

// The server went away between the preview and the run: the revocation ran,
// the push failed, and the revocation goes again, the one of every user the
// account had coming back; the account stays.
TEST_F(ServerTest, AFailedPushTakesTheRevocationOfTheDeleteBackOut) {
  Push(nsc::KindOperator, "acme");
  temp_.Nsc({"revocations", "add-user", "-a", "A", "-u", "*", "--at", "1700000000"});
  Reload();
  Select(nsc::KindAccount, "A");
  Press("d");
  Press("ctrl+s");
  EXPECT_EQ(Preview(), "revocations add-user -a A -u *\npush -a A\ndelete account -n A --revoke\n");
  server_.reset();
  const std::string result = RunPreviewed();
  EXPECT_NE(result.find("✗ Command 2 of 3 failed"), std::string::npos) << result;
  EXPECT_NE(result.find("↺ What the failed command and those before it changed was put back: the "
                        "store is as it was."),
            std::string::npos)
      << result;
  ASSERT_NE(store().FindAccount("A"), nullptr);
  EXPECT_EQ(Claims("A").Revocations, (std::map<std::string, int64_t>{{"*", 1700000000}}));
}

// A scoped user whose signing key the account dropped, renamed: signed again
// by the account's key without limits, it gets in, where limits of 0 (what
// its JWT held, read as numbers) shut a user out.
TEST_F(ServerTest, ARenamedUserWhoseScopeIsGoneIsLetIn) {
  const auto before = Claims("A").SigningKeys;
  temp_.Nsc({"edit", "account", "-n", "A", "--sk", "generate"});
  Reload();
  std::string key;
  for (const auto& [k, scope] : Claims("A").SigningKeys) {
    if (!before.contains(k)) key = k;
  }
  ASSERT_FALSE(key.empty());
  temp_.Nsc(
      {"edit", "signing-key", "-a", "A", "--sk", key, "--role", "ops", "--allow-pub", "ops.>"});
  temp_.Nsc({"add", "user", "-a", "A", "-n", "su", "-K", key});
  temp_.Nsc({"edit", "account", "-n", "A", "--rm-sk", key});
  temp_.Nsc({"add", "user", "-a", "A", "-n", "zero"});
  temp_.Nsc(
      {"edit", "user", "-a", "A", "-n", "zero", "--subs", "0", "--data", "0", "--payload", "0"});
  Reload();
  // Its signing key gone, the user's creds no longer let it in.
  Push(nsc::KindOperator, "acme");
  EXPECT_EQ(Connect("A", "su"), kRefused) << server_->Log();
  m_->renameUser(UserOf("A", "su"));
  Set("name", "sv");
  Press("ctrl+s");
  EXPECT_EQ(Preview(),
            "delete user -a A -n su --rm-creds\nadd user -a A -n sv -k " + KeyOf("A", "su") + "\n");
  EXPECT_TRUE(m_->plan.Cmds.at(1).Danger);
  const std::string preview = Screen();
  EXPECT_EQ(preview.find("keep working"), std::string::npos) << preview;
  EXPECT_NE(preview.find("which account A no longer has, so servers refuse it"), std::string::npos)
      << preview;
  Confirm();
  Push(nsc::KindOperator, "acme");
  EXPECT_EQ(Connect("A", "sv", "SUB orders 1"), "PONG") << server_->Log();
  EXPECT_NE(Connect("A", "zero", "SUB orders 1"), "PONG") << server_->Log();
  // As the preview said, it may now publish outside the scope it had.
  EXPECT_EQ(Connect("A", "sv", "PUB orders 2\r\nhi"), "PONG") << server_->Log();
}

// A -K role signs each user with the scoped key of that role in the user's
// account; an account without it gets its user signed by its own key, and
// that user may publish anywhere. corvane refuses that case.
TEST_F(ServerTest, AUserSignedUnderARoleItsAccountLacksPublishesAnywhereSoItIsRefused) {
  temp_.Nsc({"add", "account", "-n", "B"});
  temp_.Nsc({"edit", "signing-key", "-a", "A", "--sk", "generate", "--role", "writer",
             "--allow-pub", "w.>"});
  nsc::Dirs session = temp_.Dirs();
  session.Key = "writer";
  ASSERT_TRUE(nsc::Exec(session).Run({"add", "user", "-a", "A", "-n", "scoped"}).OK());
  ASSERT_TRUE(nsc::Exec(session).Run({"add", "user", "-a", "B", "-n", "kw1"}).OK());
  Reload();
  Push(nsc::KindOperator, "acme");
  const std::string outside = "PUB orders 2\r\nhi";
  EXPECT_EQ(Connect("A", "scoped", "PUB w.x 2\r\nhi"), "PONG") << server_->Log();
  EXPECT_EQ(Connect("A", "scoped", outside),
            "-ERR 'Permissions Violation for Publish to \"orders\"'")
      << server_->Log();
  EXPECT_EQ(Connect("B", "kw1", outside), "PONG") << server_->Log();

  Start(session, 140, 50);
  for (const char* account : {"A", "B"}) {
    SCOPED_TRACE(account);
    m_->addUser(&Acct(account));
    Set("name", "kw2");
    Press("ctrl+s");
    if (std::string(account) == "A") {
      EXPECT_EQ(m_->scr, screenPreview) << m_->errMsg;
      Confirm();
      continue;
    }
    ASSERT_EQ(m_->scr, screenEditor);
    EXPECT_EQ(m_->editor->errMsg,
              "-K writer is no role of account B, and nsc would sign user kw2 with the account's "
              "own key instead, without a scope: the user could publish and subscribe to any "
              "subject the account allows. Not run; role writer belongs to account(s) A");
    Press("esc");
  }
  EXPECT_EQ(Acct("B").FindUser("kw2"), nullptr);
  Push(nsc::KindAccount, "A");
  EXPECT_EQ(Connect("A", "kw2", outside), "-ERR 'Permissions Violation for Publish to \"orders\"'")
      << server_->Log();
}

// Giving a plain signing key a role scopes the users it signed already: a
// user holding permissions or limits of its own (as nsc gives each user it
// signs without a scope: limits of -1) is then refused by the server, one
// holding none gets the template. The preview says so, names the first and
// marks the step dangerous.
TEST_F(ServerTest, ScopingAPlainSigningKeyNamesTheUsersTheServerThenRefuses) {
  temp_.Nsc({"edit", "account", "-n", "A", "--sk", "generate"});
  Reload();
  ASSERT_EQ(Claims("A").SigningKeys.size(), 1u);
  const std::string key = Claims("A").SigningKeys.begin()->first;
  nsc::Dirs session = temp_.Dirs();
  session.Key = key;
  for (const char* user : {"own", "none"}) {
    ASSERT_TRUE(nsc::Exec(session).Run({"add", "user", "-a", "A", "-n", user}).OK());
  }
  ASSERT_TRUE(nsc::Exec(session)
                  .Run({"edit", "user", "-a", "A", "-n", "none", "--subs", "0", "--data", "0",
                        "--payload", "0"})
                  .OK());
  Reload();
  ASSERT_EQ(UserOf("A", "own").Claims->Claims.Issuer, key);
  ASSERT_EQ(UserOf("A", "none").Claims->Claims.Issuer, key);
  Push(nsc::KindOperator, "acme");
  for (const char* user : {"u", "own"}) {
    EXPECT_EQ(Connect("A", user, "PUB orders 2\r\nhi"), "PONG") << user << server_->Log();
  }

  m_->showSigningKeys(Node::Of(Acct("A")));
  ASSERT_EQ(m_->scr, screenTable);
  Press("e");
  ASSERT_EQ(m_->scr, screenEditor);
  Set("role", "ops");
  Set("pub_allow", "ops.>");
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
  ASSERT_EQ(m_->plan.Cmds.size(), 1u);
  EXPECT_TRUE(m_->plan.Cmds[0].Danger);
  const std::string note =
      "signing key " + nsc::ShortKey(key) +
      " of account A is a plain signing key, and this edit makes it a scoped one: the 2 user(s) "
      "it signed become scoped users, given its template instead of their own permissions and "
      "limits; servers refuse a scoped user that holds permissions or limits of its own, so they "
      "would refuse 1 of them: own. To keep them, sign them again with another key of the "
      "account first, or give the role to a new key instead";
  EXPECT_EQ(m_->plan.Notes, std::vector<std::string>{note});
  const std::string screen = Flowed(Screen());
  EXPECT_NE(screen.find("⚠ This changes what servers"), std::string::npos) << screen;
  EXPECT_NE(screen.find("would refuse 1 of them: own."), std::string::npos) << screen;
  Confirm();
  ASSERT_EQ(m_->scr, screenTable);
  Press("esc");
  ASSERT_EQ(m_->scr, screenMain);
  Push(nsc::KindAccount, "A");
  // As the note said: the user holding its own limits is shut out, the one
  // holding none is let in under the template, the account's own user as before.
  EXPECT_EQ(Connect("A", "own"), kRefused) << server_->Log();
  EXPECT_EQ(Connect("A", "none"), "PONG") << server_->Log();
  EXPECT_EQ(Connect("A", "u", "PUB orders 2\r\nhi"), "PONG") << server_->Log();
}

// nsc leaves a template limit of 0 out of the JWT: the server then applies
// no limit to the key's users, which is why the scope editor refuses 0.
TEST_F(ServerTest, ATemplateLimitOf0StopsNothingOnTheServer) {
  temp_.Nsc({"edit", "signing-key", "-a", "A", "--sk", "generate", "--role", "ops", "--subs", "0",
             "--payload", "0"});
  Reload();
  ASSERT_EQ(Claims("A").SigningKeys.size(), 1u);
  nsc::Dirs session = temp_.Dirs();
  session.Key = Claims("A").SigningKeys.begin()->first;
  ASSERT_TRUE(nsc::Exec(session).Run({"add", "user", "-a", "A", "-n", "scoped"}).OK());
  Reload();
  Push(nsc::KindOperator, "acme");
  EXPECT_EQ(Connect("A", "scoped", "SUB orders 1"), "PONG") << server_->Log();
  EXPECT_EQ(Connect("A", "scoped", "PUB orders 5\r\nhello"), "PONG") << server_->Log();
}

}  // namespace
}  // namespace corvane::ui
