// The import/export menu and its dialogs against the real nsc: each dialog is
// filled, its plan previewed and run, and the store checked afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/quote.h"
#include "jwt/sign.h"
#include "support/scoped_env.h"
#include "support/scratch_dir.h"
#include "ui/actions/expand_path.h"
#include "ui/live_test.h"

namespace corvane::ui {
namespace {

namespace fs = std::filesystem;
using corvane::testing::ScratchDir;
using corvane::testing::TempStore;
using namespace testing;

// Sorted file names of a directory's entries, so lists compare the same whatever order the
// filesystem yields.
std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Splits text on newlines. A final newline adds no empty line.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The whole file as a string. A file that cannot be opened reads as empty, because the stream
// yields nothing.
std::string contentOf(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs against the sample store: operator acme, accounts alpha and beta, users alice and bob, plus
// a signing key. out is scratch space for files written or read.
class ImportExportTest : public SampleModelTest {
 protected:
  // Opens the menu on the row.
  void openMenu(const std::string& rowName) {
    // Expanding every node and rebuilding the rows makes the nested user rows exist before the
    // search. If two rows share a name, the cursor lands on the last one.
    m_->expandAll(true);
    m_->rebuildRows();
    for (size_t i = 0; i < m_->rows.size(); ++i) {
      if (m_->rows[i].name() == rowName) m_->cursor = static_cast<int>(i);
    }
    Press("I");
    ASSERT_EQ(m_->scr, screenPicker);
  }

  // Opens the menu on the row and chooses the entry with that value.
  void choose(const std::string& rowName, const std::string& value) {
    openMenu(rowName);
    const auto& items = m_->pk->items;
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].value == value) {
        m_->pk->cursor = static_cast<int>(i);
        Press("enter");
        return;
      }
    }
    ADD_FAILURE() << "no entry " << value;
  }

  // Submits the JWT form with path as its text.
  void submitPath(const std::string& path) {
    ASSERT_EQ(m_->scr, screenForm);
    m_->form->input.SetValue(path);
    Press("enter");
  }

  ScratchDir out;
};

// On a user row, the first entry names the row's kind and name. The other five entries are the
// same for every row.
TEST_F(ImportExportTest, MenuListsItsSixEntriesForTheRow) {
  openMenu("alice");
  const std::string screen = Plain(*m_);
  for (const char* label :
       {"Import / export", "Export the JWT of user alice to a file…",
        "Export keys to a directory (nsc export keys)…",
        "Import keys from a directory (nsc import keys)…",
        "Import an account from a JWT file (nsc import account)…",
        "Import a user from a JWT or creds file (nsc import user)…",
        "Describe a JWT or creds file, without importing it (nsc describe jwt)…"}) {
    EXPECT_NE(screen.find(label), std::string::npos) << label << "\n" << screen;
  }
}

// The form offers "<row>.jwt" as its fallback. A new file is not dangerous, and the plan is the
// user's describe with --raw and --output-file. Reading the file back with nsc's describe jwt
// shows alice's key, so what was written is a valid JWT.
TEST_F(ImportExportTest, UserJWTGoesToAFileThatNscReadsBack) {
  choose("alice", "jwt");
  ASSERT_EQ(m_->scr, screenForm);
  EXPECT_EQ(m_->form->fallback, "alice.jwt");
  const std::string path = (out.Path() / "alice.jwt").string();
  submitPath(path);
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_FALSE(m_->plan.Dangerous());
  EXPECT_EQ(OutputWrite(path), (nsc::ArgList{"describe", "user", "-a", "alpha", "-n", "alice",
                                             "--raw", "--output-file", path}));
  Confirm();
  const nsc::Result described = temp_.Nsc({"describe", "jwt", "-f", path, "--json"});
  EXPECT_NE(described.Stdout.find(sample_.Alice.Key), std::string::npos) << described.Stdout;
}

// The operator and account commands take only -n, while a user's also names its account with -a.
// "~/out.jwt" is expanded before it goes into the arguments. Escape leaves each preview without
// running it.
TEST_F(ImportExportTest, EachKindIsWrittenByItsOwnDescribe) {
  struct Case {
    std::string row;
    nsc::ArgList head;
  };
  const Case cases[] = {
      {"acme", {"describe", "operator", "-n", "acme"}},
      {"alpha", {"describe", "account", "-n", "alpha"}},
      {"bob", {"describe", "user", "-a", "beta", "-n", "bob"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    choose(c.row, "jwt");
    EXPECT_EQ(m_->form->fallback, c.row + ".jwt");
    submitPath("~/out.jwt");
    ASSERT_EQ(m_->scr, screenPreview);
    nsc::ArgList want = c.head;
    want.insert(want.end(), {"--raw", "--output-file", expandPath("~/out.jwt")});
    EXPECT_EQ(OutputWrite(expandPath("~/out.jwt")), want);
    Press("esc");
  }
}

// A path inside the store is refused with a form error. An existing file outside it gives a
// dangerous plan with exactly one overwrite note. After running, that file holds an account JWT
// and beta's own JWT is unchanged.
TEST_F(ImportExportTest, AccountJWTRefusesTheStoreAndWarnsBeforeOverwriting) {
  choose("alpha", "jwt");
  const std::string inside = m_->store->Op->Dir + "/accounts/beta/beta.jwt";
  const std::string before = contentOf(inside);
  submitPath(inside);
  EXPECT_EQ(m_->scr, screenForm);
  EXPECT_EQ(m_->form->err, inside + " is inside the store: pick a path outside it");

  const std::string path = (out.Path() / "old.txt").string();
  std::ofstream(path) << "keep me?";
  submitPath(path);
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_TRUE(m_->plan.Dangerous());
  EXPECT_EQ(m_->plan.Notes, (std::vector<std::string>{path + " exists and will be overwritten"}));
  EXPECT_EQ(OutputWrite(path).at(1), "account");
  Confirm();
  EXPECT_TRUE(contentOf(path).starts_with("-----BEGIN NATS ACCOUNT JWT-----")) << contentOf(path);
  EXPECT_EQ(contentOf(inside), before);
}

// nsc writes through a dangling link, so the JWT would appear in the store.
TEST_F(ImportExportTest, AccountJWTRefusesALinkIntoTheStoreDanglingOrNot) {
  // One link points at an existing store file and the other at a store path that does not exist.
  // Both are refused, and the dangling target is never created.
  const std::string inside = m_->store->Op->Dir + "/accounts/beta/beta.jwt";
  const std::string before = contentOf(inside);
  fs::create_symlink(inside, out.Path() / "to-beta.jwt");
  fs::create_symlink(m_->store->Op->Dir + "/accounts/beta/new.jwt", out.Path() / "dangling.jwt");
  for (const char* name : {"to-beta.jwt", "dangling.jwt"}) {
    SCOPED_TRACE(name);
    const std::string path = (out.Path() / name).string();
    choose("alpha", "jwt");
    submitPath(path);
    EXPECT_EQ(m_->scr, screenForm);
    EXPECT_EQ(m_->form->err, path + " is inside the store: pick a path outside it");
    Press("esc");
  }
  EXPECT_EQ(contentOf(inside), before);
  EXPECT_FALSE(fs::exists(m_->store->Op->Dir + "/accounts/beta/new.jwt"));
}

// nsc reads "--" as standard output: nothing would be written.
TEST_F(ImportExportTest, AJWTPathThatLooksLikeAFlagIsWrittenAsAFile) {
  // With the working directory at out, "--" becomes an absolute path and the last argument, and
  // the file holds a user JWT.
  corvane::testing::ScopedCwd cwd(out.Path());
  choose("alice", "jwt");
  submitPath("--");
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_EQ(OutputWrite((out.Path() / "--").string()).back(), (out.Path() / "--").string());
  Confirm();
  EXPECT_TRUE(contentOf((out.Path() / "--").string()).starts_with("-----BEGIN NATS USER JWT"))
      << contentOf((out.Path() / "--").string());
}

// With "Overwrite files" nsc writes a seed into a .nk file that is there and
// keeps its mode; without it, it writes through a .nk link that dangles.
TEST_F(ImportExportTest, KeyFilesEndPrivateAndLinksAmongThemAreRefused) {
  // alice's .nk file is already there, holding "old" and readable by all (0644), to test what an
  // overwrite leaves behind.
  const fs::path dir = out.Path() / "keys";
  fs::create_directory(dir);
  const fs::path alice = dir / (sample_.Alice.Key + ".nk");
  std::ofstream(alice) << "old";
  fs::permissions(alice, fs::perms(0644));
  // Exports only user keys to dir, and force sets whether existing files are overwritten.
  auto exportUsers = [&](bool force) {
    m_->exportKeysToDir();
    ASSERT_EQ(m_->scr, screenEditor);
    Row("dir").text = dir.string();
    for (const char* kind : {"op", "accts", "curves"}) Row(kind).on = false;
    Row("force").on = force;
    Press("ctrl+s");
    ASSERT_EQ(m_->scr, screenPreview);
  };
  exportUsers(true);
  // The preview's first command sets every .nk file already in the directory to 600, and is
  // skipped when the directory is missing. So alice's old 0644 file ends at 0600 holding a user
  // seed.
  EXPECT_EQ(Previewed().substr(0, Previewed().find('\n')),
            "test '!' -e " + dir.string() + " || find " + dir.string() +
                " -maxdepth 1 -name '*.nk' -type f -exec chmod 600 '{}' +");
  Confirm();
  struct stat st {};
  ASSERT_EQ(::stat(alice.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(contentOf(alice.string()).starts_with("SU")) << contentOf(alice.string());

  // A link among the key files, planted after the preview: nothing is written.
  const fs::path bob = dir / (sample_.Bob.Key + ".nk");
  // bob's file is removed, and after the preview it is replaced by a link to a file that does not
  // exist. Running stops at the first of two commands with a message naming the link, and the
  // link's target never appears.
  fs::remove(bob);
  exportUsers(false);
  const fs::path elsewhere = out.Path() / "elsewhere.nk";
  fs::create_symlink(elsewhere, bob);
  const std::string result = RunPreviewed();
  EXPECT_NE(result.find("✗ Command 1 of 2 failed"), std::string::npos) << result;
  EXPECT_NE(result.find(bob.string() + " is a symbolic link: nsc would write through it"),
            std::string::npos)
      << result;
  EXPECT_FALSE(fs::exists(elsewhere));
}

// Every export writes private keys out of the keystore: the danger line
// shows, with removal too, and the note is true of what nsc leaves: the
// keystore holds no copy, the user's creds file still holds its seed.
TEST_F(ImportExportTest, KeyExportAlwaysWarnsAndNamesTheCredsFilesWhenItRemoves) {
  // The danger line expected in both previews, whether or not keys are removed.
  const std::string danger = "⚠ This changes what servers or other accounts see";
  auto exportUsers = [&](const fs::path& dir, bool remove) {
    m_->exportKeysToDir();
    ASSERT_EQ(m_->scr, screenEditor);
    Row("dir").text = dir.string();
    for (const char* kind : {"op", "accts", "curves"}) Row(kind).on = false;
    Row("user").text = "alice";
    Choose("acct", "alpha");
    Row("remove").on = remove;
    Press("ctrl+s");
    ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
  };
  // A copy without removal shows the danger line and the note that .nk files are as secret as the
  // keystore. It must not show a note saying it only copies.
  exportUsers(out.Path() / "copy", false);
  EXPECT_NE(Screen().find(danger), std::string::npos) << Screen();
  EXPECT_NE(Screen().find("write the private keys as .nk files (as secret as the keystore "
                          "itself)"),
            std::string::npos)
      << Screen();
  EXPECT_EQ(Screen().find("only copy"), std::string::npos) << Screen();
  Confirm();

  // Both paths are read before the removing export, while the store still lists alice's key.
  const std::string creds = m_->store->Creds.at(sample_.Alice.Key);
  const std::string keyFile = m_->store->Keys.at(sample_.Alice.Key).KeyPath;
  ASSERT_TRUE(fs::exists(keyFile));
  // With removal, the key file leaves the keystore and the .nk lands in the new directory. alice's
  // creds file still holds her seed, as the preview's note says.
  exportUsers(out.Path() / "moved", true);
  EXPECT_NE(Screen().find(danger), std::string::npos) << Screen();
  EXPECT_NE(Screen().find("Note: --remove takes each key out of the keystore once it is written; "
                          "the creds files of the users still hold their seeds"),
            std::string::npos)
      << Screen();
  Confirm();
  EXPECT_FALSE(fs::exists(keyFile));
  EXPECT_TRUE(fs::exists(out.Path() / "moved" / (sample_.Alice.Key + ".nk")));
  EXPECT_NE(contentOf(creds).find("-----BEGIN USER NKEY SEED-----"), std::string::npos);
}

// Limited to one user with every kind ticked and removal on, nsc moves the
// operator's and the account's keys out of the keystore too: the preview
// counts what it writes and what it removes, kind by kind, and that is what
// leaves the keystore.
TEST_F(ImportExportTest, KeyExportPreviewCountsTheKeysWrittenAndRemoved) {
  // Although limited to one user, the export with every kind ticked counts 4 keys: the operator
  // key and its signing key, alpha's key, and alice's. The directory ends with exactly those four
  // .nk files, and each stored path is gone.
  const fs::path dir = out.Path() / "keys";
  m_->exportKeysToDir();
  ASSERT_EQ(m_->scr, screenEditor);
  Row("dir").text = dir.string();
  Choose("acct", "alpha");
  Row("user").text = "alice";
  Row("remove").on = true;
  Press("ctrl+s");
  ASSERT_EQ(m_->scr, screenPreview) << m_->errMsg;
  const std::string counted = "4 keys: 2 operator keys, 1 account key and 1 user key";
  const std::string screen = Screen();
  EXPECT_NE(screen.find("Note: the export writes " + counted), std::string::npos) << screen;
  EXPECT_NE(screen.find("Note: it removes from the keystore the same " + counted),
            std::string::npos)
      << screen;
  const std::vector<std::string> keys = {sample_.Operator.Key, sample_.SigningKey.Key,
                                         sample_.Alpha.Key, sample_.Alice.Key};
  std::vector<std::string> stored;
  for (const std::string& key : keys) stored.push_back(m_->store->Keys.at(key).KeyPath);
  Confirm();
  std::vector<std::string> written;
  for (const std::string& key : keys) written.push_back(key + ".nk");
  std::sort(written.begin(), written.end());
  EXPECT_EQ(filesIn(dir.string()), written);
  for (const std::string& path : stored) EXPECT_FALSE(fs::exists(path)) << path;
}

TEST_F(ImportExportTest, KeysOfEachKindGoToADirectoryAndIntoAnotherStore) {
  // A curve key, which nsc lists among the account keys.
  temp_.Nsc(
      {"edit", "authcallout", "-a", "beta", "--auth-user", sample_.Bob.Key, "--curve", "generate"});
  // "r" reloads the store so the new curve key is listed. The curve is found by its Curve flag
  // among the keys.
  Press("r");
  std::string curve;
  for (const auto& [pub, key] : m_->store->Keys) {
    if (key.Curve) curve = pub;
  }
  ASSERT_FALSE(curve.empty());

  struct Case {
    const char* kind;
    char prefix;
  };
  // Each kind goes alone to its own directory, and every file name starts with that kind's prefix
  // letter. The curve directory holds exactly the one curve key.
  const Case cases[] = {{"op", 'O'}, {"accts", 'A'}, {"users", 'U'}, {"curves", 'X'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string dir = (out.Path() / c.kind).string();
    m_->exportKeysToDir();
    ASSERT_EQ(m_->scr, screenEditor);
    Row("dir").text = dir;
    for (const char* kind : {"op", "accts", "users", "curves"})
      Row(kind).on = kind == std::string(c.kind);
    Press("ctrl+s");
    Confirm();
    const std::vector<std::string> files = filesIn(dir);
    ASSERT_FALSE(files.empty());
    for (const std::string& f : files) {
      // Exporting accounts also writes the account's curve key, which starts with X.
      if (c.prefix == 'A' && f[0] == 'X') continue;  // nsc writes an account's curve key too
      EXPECT_EQ(f[0], c.prefix) << f;
    }
    if (c.prefix == 'X') {
      EXPECT_EQ(files, (std::vector<std::string>{curve + ".nk"}));
    }
  }

  // A second, empty store imports each directory through the import editor, where fields[1] is the
  // directory path. Each plan runs through execute directly and must not fail.
  TempStore other;
  auto m = New(std::make_shared<nsc::Exec>(other.Dirs()), other.Dirs());
  m->Update(Size(120, 40));
  for (const Case& c : cases) {
    m->importKeysFromDir();
    m->editor->fields[1].text = (out.Path() / c.kind).string();
    m->Update(Key("ctrl+s"));
    ASSERT_EQ(m->scr, screenPreview);
    m->Update(m->execute()());
    ASSERT_FALSE(nsc::Failed(m->results)) << m->resultText();
  }
  // One key of each kind from the sample store now has a key file in the other store.
  for (const std::string& key :
       {sample_.Operator.Key, sample_.Alpha.Key, sample_.Alice.Key, curve}) {
    EXPECT_TRUE(fs::exists(corvane::testing::KeyFilePath(other, key))) << key;
  }
}

// With no kind ticked, the dialog stays open with the reason and keeps the typed directory.
TEST_F(ImportExportTest, KeyExportRefusesNoKindAndTheKeystore) {
  m_->exportKeysToDir();
  Row("dir").text = (out.Path() / "k").string();
  for (const char* kind : {"op", "accts", "users", "curves"}) Row(kind).on = false;
  Press("ctrl+s");
  // The dialog stays as it was, with the reason.
  ASSERT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->errMsg,
            "Pick at least one kind of key: with none nsc exports everything of the current "
            "account");
  EXPECT_EQ(Row("dir").text, (out.Path() / "k").string());
  Press("esc");

  // nsc would then ask every later command for a keystore migration.
  m_->exportKeysToDir();
  Row("dir").text = (temp_.Dir() / "exported").string();
  Press("ctrl+s");
  EXPECT_EQ(m_->scr, screenEditor);
  EXPECT_NE(m_->editor->errMsg.find("Directory: a directory inside the keystore"),
            std::string::npos)
      << m_->editor->errMsg;
  EXPECT_FALSE(fs::exists(temp_.Dir() / "exported"));
}

// A JWT and a creds file come from a store under another operator, which is why the account import
// needs force.
TEST_F(ImportExportTest, AccountAndUserComeInFromFiles) {
  // An account and a user made in another store, handed over as files.
  TempStore source;
  source.Nsc({"add", "operator", "-n", "other"});
  source.Nsc({"add", "account", "-n", "gamma"});
  source.Nsc({"add", "user", "-a", "gamma", "-n", "gina"});
  const std::string jwtFile = (out.Path() / "gamma.jwt").string();
  const std::string credsFile = (out.Path() / "gina.creds").string();
  source.Nsc({"describe", "account", "-n", "gamma", "--raw", "--output-file", jwtFile});
  source.Nsc({"generate", "creds", "-a", "gamma", "-n", "gina", "-o", credsFile});

  m_->importAccount();
  Row("file").text = jwtFile;
  Row("force").on = true;  // another operator signed it
  Press("ctrl+s");
  // nsc reads a private copy of what the form checked, under the file's name.
  ASSERT_EQ(m_->plan.Cmds.size(), 4u);
  const nsc::ArgList& import = m_->plan.Cmds[2].Args;
  ASSERT_EQ(import.size(), 5u);
  EXPECT_EQ(import[0] + " " + import[1] + " " + import[2] + " " + import[4],
            "import account --file --force");
  EXPECT_TRUE(import[3].ends_with("/gamma.jwt")) << import[3];
  EXPECT_NE(import[3], jwtFile);
  Confirm();
  ASSERT_NE(m_->store->FindAccount("gamma"), nullptr);

  m_->importUser();
  Row("file").text = credsFile;
  Press("ctrl+s");
  Confirm();
  // The user from the creds file lands under the imported account, found by name.
  const nsc::Account* gamma = m_->store->FindAccount("gamma");
  ASSERT_NE(gamma, nullptr);
  EXPECT_NE(gamma->FindUser("gina"), nullptr);

  // A directory is refused before nsc sees it.
  m_->importUser();
  Row("file").text = out.Path().string();
  Press("ctrl+s");
  EXPECT_EQ(m_->scr, screenEditor);
  EXPECT_EQ(m_->editor->errMsg, "JWT or creds file: " + out.Path().string() + " is a directory");
}

// nsc makes the name in an imported JWT a path in the store: "../../x" would
// put the JWT outside it. A self-signed account and a user it issued, each
// under the names the name check takes and refuses.
TEST_F(ImportExportTest, AnImportedJWTMustNameItsEntityByAName) {
  // Fresh account and user keys. signedFile signs every JWT with the account key, so the account
  // is self-signed and issues the user. An account gets limits of -1, and a user's token is
  // wrapped in creds armor.
  const jwt::KeyPair account = jwt::GenerateKeyPair(jwt::KeyRole::Account);
  const jwt::KeyPair user = jwt::GenerateKeyPair(jwt::KeyRole::User);
  auto signedFile = [&](const std::string& type, const std::string& name, const std::string& file) {
    const jwt::KeyPair& subject = type == "account" ? account : user;
    nlohmann::json nats = {{"type", type}, {"version", 2}};
    if (type == "account") nats["limits"] = {{"conn", -1}, {"subs", -1}, {"data", -1}};
    const nlohmann::json claims = {{"jti", "JTI" + name},        {"iat", 1700000000},
                                   {"iss", account.PublicKey()}, {"name", name},
                                   {"sub", subject.PublicKey()}, {"nats", nats}};
    const std::string token = jwt::Sign(account, claims.dump());
    const std::string path = (out.Path() / file).string();
    // The user comes in a creds file, the way nsc finds its JWT there.
    std::ofstream(path) << (type == "account" ? token
                                              : "-----BEGIN NATS USER JWT-----\n" + token +
                                                    "\n------END NATS USER JWT------\n");
    return path;
  };
  // Both land beside the store's directory: an account's JWT goes to
  // accounts/<name>/<name>.jwt, a user's to accounts/<account>/users/<name>.jwt.
  const std::string unique = out.Path().filename().string() + "-escaped";
  const std::string escape = "../../" + unique;
  const std::string userEscape = "../../../../../" + unique;
  const fs::path landing = temp_.Dir().parent_path() / (unique + ".jwt");
  struct Case {
    std::string type;
    std::string name;
    std::string refusal;  // empty: nsc imports it
  };
  const Case cases[] = {
      {"account", escape, "no spaces or slashes"},
      {"account", "..", "a name cannot be . or .."},
      {"account", "imported", ""},
      {"user", userEscape, "no spaces or slashes"},
      {"user", "-u", "a name cannot begin with -"},
      {"user", "newcomer", ""},
  };
  // Numbers the files so each case writes its own: .jwt for an account, .creds for a user.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " " + c.name);
    const std::string file =
        signedFile(c.type, c.name, std::to_string(++n) + (c.type == "account" ? ".jwt" : ".creds"));
    c.type == "account" ? m_->importAccount() : m_->importUser();
    Row("file").text = file;
    Press("ctrl+s");
    // A refused name must keep the editor open with the name quoted and the reason. If a preview
    // appears instead, the case is marked failed and run anyway, so the checks after the loop find
    // any escape.
    if (!c.refusal.empty()) {
      ASSERT_TRUE(m_->scr == screenEditor || m_->scr == screenPreview);
      if (m_->scr == screenPreview) {
        ADD_FAILURE() << "previewed: " << Previewed();
        RunPreviewed();  // as the user would; the check below finds what nsc wrote
        continue;
      }
      EXPECT_EQ(m_->editor->errMsg,
                std::string(c.type == "account" ? "JWT file" : "JWT or creds file") +
                    ": the JWT's name " + base::Quote(c.name) + " cannot be used: " + c.refusal);
      Press("esc");
      continue;
    }
    // An accepted account appears as "imported". The accepted user was issued by the same account
    // key, so it appears under "imported" too.
    Confirm();
    const nsc::Account* got = m_->store->FindAccount("imported");
    ASSERT_NE(got, nullptr);
    if (c.type == "user") {
      EXPECT_NE(got->FindUser("newcomer"), nullptr);
    }
  }
  // Nothing landed beside the store, and no file inside it carries "escaped" in its name. The
  // remove clears the landing file if the check above failed.
  EXPECT_FALSE(fs::exists(landing));
  fs::remove(landing);
  for (const auto& e : fs::recursive_directory_iterator(temp_.Dir())) {
    EXPECT_EQ(e.path().filename().string().find("escaped"), std::string::npos) << e.path();
  }
}

// "not a token" has no dots, so it splits into one part, and the count is shown in the reason.
TEST_F(ImportExportTest, NamelessOrUnreadableJWTsAreRefused) {
  const std::string empty = (out.Path() / "empty.jwt").string();
  std::ofstream(empty) << "not a token";
  m_->importAccount();
  Row("file").text = empty;
  Press("ctrl+s");
  EXPECT_EQ(m_->editor->errMsg, "JWT file: " + empty + " holds no JWT: not a JWT (1 parts)");
}

// Describes account beta's JWT as plain text, as JSON, where the subject appears as a "sub" field,
// and alice's creds file. Each opens a text screen titled with the path, and nothing is imported.
TEST_F(ImportExportTest, DescribesAJWTAndACredsFileWithoutImporting) {
  const std::string jwtFile = (out.Path() / "beta.jwt").string();
  temp_.Nsc({"describe", "account", "-n", "beta", "--raw", "--output-file", jwtFile});
  const auto creds = m_->store->Creds.find(sample_.Alice.Key);
  ASSERT_NE(creds, m_->store->Creds.end());
  struct Case {
    std::string file;
    bool json;
    std::string want;
  };
  const Case cases[] = {
      {jwtFile, false, sample_.Beta.Key},
      {jwtFile, true, "\"sub\": \"" + sample_.Beta.Key + "\""},
      {creds->second, false, sample_.Alice.Key},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + (c.json ? " as JSON" : ""));
    choose("alpha", "descjwt");
    ASSERT_EQ(m_->scr, screenEditor);
    Row("file").text = c.file;
    Row("json").on = c.json;
    Press("ctrl+s");
    ASSERT_EQ(m_->scr, screenText) << m_->errMsg;
    EXPECT_EQ(m_->vpTitle, "Describe " + c.file);
    EXPECT_NE(Plain(*m_).find(c.want), std::string::npos) << Plain(*m_);
    Press("esc");
  }
}

// The dialog opens as a printed user key each time. A printed key shows a 58-character seed line
// beginning with S and the kind's letter, and a stored key shows none. The public key is a
// 56-character line starting with that letter, and a key file for it exists only when stored.
TEST_F(ImportExportTest, NkeysOfEachKindArePrintedOrStored) {
  struct Case {
    const char* kind;
    const char* seed;
  };
  const Case cases[] = {{"operator", "SO"}, {"account", "SA"}, {"user", "SU"}, {"curve", "SX"}};
  for (const Case& c : cases) {
    for (bool stored : {false, true}) {
      SCOPED_TRACE(std::string(c.kind) + (stored ? " stored" : " printed"));
      m_->generateNkey();
      ASSERT_EQ(m_->editor->choice("kind"), "user");
      ASSERT_FALSE(m_->editor->on("store"));
      Choose("kind", c.kind);
      Row("store").on = stored;
      Press("ctrl+s");
      ASSERT_EQ(m_->scr, screenPreview);
      Press("y");
      ASSERT_EQ(m_->scr, screenResult);
      ASSERT_FALSE(nsc::Failed(m_->results));
      const std::string output = m_->results[0].Stdout;
      // The seed and the public key are lines of their own.
      const std::vector<std::string> lines = linesOf(output);
      auto line = [&](const std::string& start, size_t size) {
        for (const std::string& l : lines) {
          if (l.starts_with(start) && l.size() == size) return l;
        }
        return std::string();
      };
      EXPECT_EQ(line(c.seed, 58).empty(), stored) << output;
      const std::string pub = line(std::string(1, c.seed[1]), 56);
      ASSERT_EQ(pub.size(), 56u) << output;
      EXPECT_EQ(fs::exists(corvane::testing::KeyFilePath(temp_, pub)), stored) << pub;
      Press("enter");
    }
  }
}

}  // namespace
}  // namespace corvane::ui
