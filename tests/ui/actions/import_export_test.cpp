// The import/export menu and its dialogs against the real nsc: each dialog is
// filled, its plan previewed and run, and the store checked afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/scratch_dir.h"
#include "ui/live_model.h"

namespace corvane::ui {
namespace {

namespace fs = std::filesystem;
using corvane::testing::ScratchDir;
using corvane::testing::TempStore;
using namespace testing;

void setChoice(Model& m, const std::string& key, const std::string& value) {
  Field& f = EditorRow(m, key);
  for (size_t i = 0; i < f.choices.size(); ++i) {
    if (f.choices[i] == value) f.choice = static_cast<int>(i);
  }
}

std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string contentOf(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ImportExportTest : public ::testing::Test {
 protected:
  // Opens the menu on the row.
  void openMenu(const std::string& rowName) {
    live.m->expandAll(true);
    live.m->rebuildRows();
    live.Select(rowName);
    live.Press("I");
    ASSERT_EQ(live.m->scr, screenPicker);
  }

  // Opens the menu on the row and chooses the entry with that value.
  void choose(const std::string& rowName, const std::string& value) {
    openMenu(rowName);
    const auto& items = live.m->pk->items;
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].value == value) {
        live.m->pk->cursor = static_cast<int>(i);
        live.Press("enter");
        return;
      }
    }
    ADD_FAILURE() << "no entry " << value;
  }

  // Submits the JWT form with path as its text.
  void submitPath(const std::string& path) {
    ASSERT_EQ(live.m->scr, screenForm);
    live.m->form->input.SetValue(path);
    live.Press("enter");
  }

  LiveModel live;
  ScratchDir out;
};

TEST_F(ImportExportTest, MenuListsItsSixEntriesForTheRow) {
  openMenu("alice");
  const std::string screen = live.Screen();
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

TEST_F(ImportExportTest, UserJWTGoesToAFileThatNscReadsBack) {
  choose("alice", "jwt");
  ASSERT_EQ(live.m->scr, screenForm);
  EXPECT_EQ(live.m->form->Value(), "alice.jwt");
  const std::string path = (out.Path() / "alice.jwt").string();
  submitPath(path);
  ASSERT_EQ(live.m->scr, screenPreview);
  EXPECT_FALSE(live.m->plan.Dangerous());
  EXPECT_EQ(live.m->plan.Cmds[0].Args, (nsc::ArgList{"describe", "user", "-a", "alpha", "-n",
                                                     "alice", "--raw", "--output-file", path}));
  live.Confirm();
  const nsc::Result described = live.temp.Nsc({"describe", "jwt", "-f", path, "--json"});
  EXPECT_NE(described.Stdout.find(live.sample.Alice.Key), std::string::npos) << described.Stdout;
}

TEST_F(ImportExportTest, AccountJWTRefusesTheStoreAndWarnsBeforeOverwriting) {
  choose("alpha", "jwt");
  const std::string inside = live.m->store->Op->Dir + "/accounts/beta/beta.jwt";
  const std::string before = contentOf(inside);
  submitPath(inside);
  EXPECT_EQ(live.m->scr, screenForm);
  EXPECT_EQ(live.m->form->err, inside + " is inside the store: pick a path outside it");

  const std::string path = (out.Path() / "old.txt").string();
  std::ofstream(path) << "keep me?";
  submitPath(path);
  ASSERT_EQ(live.m->scr, screenPreview);
  EXPECT_TRUE(live.m->plan.Dangerous());
  EXPECT_EQ(live.m->plan.Notes,
            (std::vector<std::string>{path + " is already there: nsc overwrites it"}));
  EXPECT_EQ(live.m->plan.Cmds[0].Args[1], "account");
  live.Confirm();
  EXPECT_TRUE(contentOf(path).starts_with("-----BEGIN NATS ACCOUNT JWT-----")) << contentOf(path);
  EXPECT_EQ(contentOf(inside), before);
}

TEST_F(ImportExportTest, KeysOfEachKindGoToADirectoryAndIntoAnotherStore) {
  // A curve key, which nsc lists among the account keys.
  live.temp.Nsc({"edit", "authcallout", "-a", "beta", "--auth-user", live.sample.Bob.Key, "--curve",
                 "generate"});
  live.Press("r");
  std::string curve;
  for (const auto& [pub, key] : live.m->store->Keys) {
    if (key.Curve) curve = pub;
  }
  ASSERT_FALSE(curve.empty());

  struct Case {
    const char* kind;
    char prefix;
  };
  const Case cases[] = {{"op", 'O'}, {"accts", 'A'}, {"users", 'U'}, {"curves", 'X'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string dir = (out.Path() / c.kind).string();
    live.m->exportKeysToDir();
    ASSERT_EQ(live.m->scr, screenEditor);
    EditorRow(*live.m, "dir").text = dir;
    for (const char* kind : {"op", "accts", "users", "curves"})
      EditorRow(*live.m, kind).on = kind == std::string(c.kind);
    live.Press("ctrl+s");
    live.Confirm();
    const std::vector<std::string> files = filesIn(dir);
    ASSERT_FALSE(files.empty());
    for (const std::string& f : files) {
      if (c.prefix == 'A' && f[0] == 'X') continue;  // nsc writes an account's curve key too
      EXPECT_EQ(f[0], c.prefix) << f;
    }
    if (c.prefix == 'X') {
      EXPECT_EQ(files, (std::vector<std::string>{curve + ".nk"}));
    }
  }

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
  for (const std::string& key :
       {live.sample.Operator.Key, live.sample.Alpha.Key, live.sample.Alice.Key, curve}) {
    EXPECT_TRUE(fs::exists(corvane::testing::KeyFilePath(other, key))) << key;
  }
}

TEST_F(ImportExportTest, KeyExportRefusesNoKindAndTheKeystore) {
  live.m->exportKeysToDir();
  EditorRow(*live.m, "dir").text = (out.Path() / "k").string();
  for (const char* kind : {"op", "accts", "users", "curves"}) EditorRow(*live.m, kind).on = false;
  live.Press("ctrl+s");
  EXPECT_EQ(live.m->scr, screenMain);
  EXPECT_EQ(live.m->errMsg,
            "Pick at least one kind of key: with none nsc exports everything of the current "
            "account");

  // nsc would then ask every later command for a keystore migration.
  live.m->exportKeysToDir();
  EditorRow(*live.m, "dir").text = (live.temp.Dir() / "exported").string();
  live.Press("ctrl+s");
  EXPECT_EQ(live.m->scr, screenEditor);
  EXPECT_NE(live.m->editor->errMsg.find("Directory: a directory inside the keystore"), std::string::npos)
      << live.m->editor->errMsg;
  EXPECT_FALSE(fs::exists(live.temp.Dir() / "exported"));
}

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

  live.m->importAccount();
  EditorRow(*live.m, "file").text = jwtFile;
  EditorRow(*live.m, "force").on = true;  // another operator signed it
  live.Press("ctrl+s");
  EXPECT_EQ(live.m->plan.Cmds[0].Args,
            (nsc::ArgList{"import", "account", "--file", jwtFile, "--force"}));
  live.Confirm();
  ASSERT_NE(live.m->store->FindAccount("gamma"), nullptr);

  live.m->importUser();
  EditorRow(*live.m, "file").text = credsFile;
  live.Press("ctrl+s");
  live.Confirm();
  const nsc::Account* gamma = live.m->store->FindAccount("gamma");
  ASSERT_NE(gamma, nullptr);
  EXPECT_NE(gamma->FindUser("gina"), nullptr);

  // A directory is refused before nsc sees it.
  live.m->importUser();
  EditorRow(*live.m, "file").text = out.Path().string();
  live.Press("ctrl+s");
  EXPECT_EQ(live.m->scr, screenEditor);
  EXPECT_EQ(live.m->editor->errMsg,
            "JWT or creds file: " + out.Path().string() + " is a directory");
}

TEST_F(ImportExportTest, DescribesAJWTAndACredsFileWithoutImporting) {
  const std::string jwtFile = (out.Path() / "beta.jwt").string();
  live.temp.Nsc({"describe", "account", "-n", "beta", "--raw", "--output-file", jwtFile});
  const auto creds = live.m->store->Creds.find(live.sample.Alice.Key);
  ASSERT_NE(creds, live.m->store->Creds.end());
  struct Case {
    std::string file;
    bool json;
    std::string want;
  };
  const Case cases[] = {
      {jwtFile, false, live.sample.Beta.Key},
      {jwtFile, true, "\"sub\": \"" + live.sample.Beta.Key + "\""},
      {creds->second, false, live.sample.Alice.Key},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + (c.json ? " as JSON" : ""));
    choose("alpha", "descjwt");
    ASSERT_EQ(live.m->scr, screenEditor);
    EditorRow(*live.m, "file").text = c.file;
    EditorRow(*live.m, "json").on = c.json;
    live.Press("ctrl+s");
    ASSERT_EQ(live.m->scr, screenText) << live.m->errMsg;
    EXPECT_EQ(live.m->vpTitle, "Describe " + c.file);
    EXPECT_NE(live.Screen().find(c.want), std::string::npos) << live.Screen();
    live.Press("esc");
  }
}

TEST_F(ImportExportTest, NkeysOfEachKindArePrintedOrStored) {
  struct Case {
    const char* kind;
    const char* seed;
  };
  const Case cases[] = {{"operator", "SO"}, {"account", "SA"}, {"user", "SU"}, {"curve", "SX"}};
  for (const Case& c : cases) {
    for (bool stored : {false, true}) {
      SCOPED_TRACE(std::string(c.kind) + (stored ? " stored" : " printed"));
      live.m->generateNkey();
      ASSERT_EQ(live.m->editor->choice("kind"), "user");
      ASSERT_FALSE(live.m->editor->on("store"));
      setChoice(*live.m, "kind", c.kind);
      EditorRow(*live.m, "store").on = stored;
      live.Press("ctrl+s");
      ASSERT_EQ(live.m->scr, screenPreview);
      live.Press("y");
      ASSERT_EQ(live.m->scr, screenResult);
      ASSERT_FALSE(nsc::Failed(live.m->results));
      const std::string output = live.m->results[0].Stdout;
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
      EXPECT_EQ(fs::exists(corvane::testing::KeyFilePath(live.temp, pub)), stored) << pub;
      live.Press("enter");
    }
  }
}

}  // namespace
}  // namespace corvane::ui
