// "g" on a store made by the real nsc: the server configuration of each
// resolver, shown or written, and activation tokens of private exports.
#include <filesystem>
#include <fstream>
#include <functional>

#include "support/scoped_env.h"
#include "support/scratch_dir.h"
#include "ui/live_test.h"

namespace corvane::ui {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Drives the live model on a store made by the real nsc. out_ receives any file a test writes.
class GenerateTest : public LiveModelTest {
 protected:
  // The account's public key, taken from the subject of its JWT claims. The account must exist in
  // the loaded store.
  std::string AccountKey(const std::string& name) {
    return m_->store->FindAccount(name)->Claims->Claims.Subject;
  }

  corvane::testing::ScratchDir out_{"corvane-generate"};
};

// Each resolver flag goes the same way: "g" on the operator opens a picker, the flag is chosen,
// and a form asks for a destination. Blanks alone show the configuration on a text screen, titled
// with the flag, instead of writing it. The expected text is a fragment that flag's configuration
// contains. "q" returns to the main screen, so each pass starts from there.
TEST_F(GenerateTest, ServerConfigurationOfEachResolverIsShown) {
  const std::vector<std::pair<std::string, std::string>> resolvers = {
      {"--mem-resolver", "resolver_preload"},
      {"--nats-resolver", "type: full"},
      {"--nats-resolver-cache", "type: cache"},
  };
  for (const auto& [flag, text] : resolvers) {
    SCOPED_TRACE(flag);
    Select(nsc::KindOperator, "acme");
    Press({"g"});
    ASSERT_EQ(m_->scr, screenPicker);
    EXPECT_NE(Screen().find("Generate a nats-server configuration"), std::string::npos);
    Choose(flag);
    ASSERT_EQ(m_->scr, screenForm);
    EXPECT_NE(Screen().find("Write the configuration to"), std::string::npos);
    Type("  ");  // blanks only: shown, not a file name
    Press({"enter"});
    ASSERT_EQ(m_->scr, screenText) << m_->errMsg;
    EXPECT_NE(Screen().find("Server configuration (" + flag + ")"), std::string::npos);
    EXPECT_NE(Screen().find(text), std::string::npos) << Screen();
    Press({"q"});
    EXPECT_EQ(m_->scr, screenMain);
  }
}

// A directory is refused on the form itself. An existing file reaches a preview whose plan adds
// --force, is marked dangerous and carries an overwrite note. Confirming replaces "old" with the
// memory-resolver configuration.
TEST_F(GenerateTest, ServerConfigurationWrittenToAFileAndNeverOverADirectory) {
  fs::create_directory(out_.Path() / "dir");
  Select(nsc::KindOperator, "acme");
  Press({"g"});
  Choose("--mem-resolver");
  Type((out_.Path() / "dir").string());
  Press({"enter"});
  EXPECT_EQ(m_->scr, screenForm);  // nsc's --force would remove the directory
  EXPECT_NE(Screen().find("that is a directory: give the path of a file"), std::string::npos);
  Press({"esc"});

  const fs::path file = out_.Path() / "server.conf";
  std::ofstream(file) << "old";
  Press({"g"});
  Choose("--mem-resolver");
  Type(file.string());
  Press({"enter"});
  ASSERT_EQ(m_->scr, screenPreview);
  EXPECT_EQ(m_->plan.Title, "Generate server configuration");
  EXPECT_EQ(OutputWrite(file.string()), (nsc::ArgList{"generate", "config", "--mem-resolver",
                                                      "--config-file", file.string(), "--force"}));
  EXPECT_TRUE(m_->plan.Dangerous());
  EXPECT_NE(Screen().find("Note: " + file.string() + " exists and will be overwritten"),
            std::string::npos);
  Press({"y", "q"});
  std::ifstream in(file);
  const std::string conf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(conf.find("resolver_preload"), std::string::npos) << conf;
}

// nsc's --force removes the file first: the operator's JWT would be gone and
// nsc would then fail for want of it.
TEST_F(GenerateTest, ServerConfigurationIsNeverWrittenIntoTheStore) {
  const std::string opJWT = m_->store->Op->Dir + "/acme.jwt";
  const std::string before = FirstLine(opJWT);
  ASSERT_FALSE(before.empty());
  const fs::path link = out_.Path() / "to-operator.conf";
  fs::create_symlink(opJWT, link);
  for (const std::string& path : {opJWT, link.string()}) {
    SCOPED_TRACE(path);
    Select(nsc::KindOperator, "acme");
    Press({"g"});
    Choose("--mem-resolver");
    Type(path);
    Press({"enter"});
    EXPECT_EQ(m_->scr, screenForm);
    EXPECT_NE(Screen().find(path + " is inside the store: pick a path outside it"),
              std::string::npos)
        << Screen();
    Press({"esc"});
  }
  EXPECT_EQ(FirstLine(opJWT), before);
}

// nsc reads "--" as standard output: nothing would be written.
TEST_F(GenerateTest, OutputPathsThatLookLikeFlagsAreWrittenAsFiles) {
  // The working directory is out_, so each flag-like name resolves under it. The preview must show
  // it as an absolute path after a blank, which nsc then reads as a file and not as a flag.
  temp_.Nsc({"add", "account", "-n", "B"});
  temp_.Nsc({"add", "export", "-a", "A", "--subject", "priv.>", "--private"});
  Reload();
  corvane::testing::ScopedCwd cwd(out_.Path());
  struct Case {
    std::string name;
    std::function<void()> open;
    std::string file;
    std::string firstLine;
  };
  // Each case opens its flow up to the form that asks where to write.
  const Case cases[] = {
      {"server configuration",
       [&] {
         Select(nsc::KindOperator, "acme");
         Press({"g"});
         Choose("--mem-resolver");
       },
       "--", ""},
      {"activation token",
       [&] {
         Select(nsc::KindAccount, "A");
         Press({"g"});
         Choose("priv.>");
         Choose(AccountKey("B"));
       },
       "-t", "-----BEGIN NATS ACTIVATION JWT-----"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open();
    ASSERT_EQ(m_->scr, screenForm);
    Type(c.file);
    Press({"enter"});
    ASSERT_EQ(m_->scr, screenPreview);
    EXPECT_NE(Previewed().find(" " + (out_.Path() / c.file).string()), std::string::npos)
        << Previewed();
    Confirm();
    ASSERT_TRUE(fs::is_regular_file(out_.Path() / c.file));
    // The server configuration has no fixed first line, so for it only the file's existence is
    // checked.
    if (!c.firstLine.empty()) {
      EXPECT_EQ(FirstLine(out_.Path() / c.file), c.firstLine);
    }
  }
}

// An account whose only export is public gets a status message and stays on the main screen. Once
// a private export exists, the picker shows it as an aligned row of kind, subject and name. The
// empty path shows the token on screen instead of writing it.
TEST_F(GenerateTest, ActivationTokenOfAPrivateExportShownAndWritten) {
  temp_.Nsc({"add", "account", "-n", "B"});
  temp_.Nsc({"add", "export", "-a", "A", "--subject", "pub.>"});
  Reload();
  Select(nsc::KindAccount, "A");
  Press({"g"});
  EXPECT_EQ(m_->status, "Account A has no private exports (only those need activation tokens)");
  EXPECT_EQ(m_->scr, screenMain);

  temp_.Nsc({"add", "export", "-a", "A", "--subject", "priv.>", "--private", "-n", "privy"});
  Reload();
  Select(nsc::KindAccount, "A");
  Press({"g"});
  ASSERT_EQ(m_->scr, screenPicker);
  ASSERT_EQ(m_->pk->items.size(), 1u);
  EXPECT_EQ(m_->pk->items[0].label, "stream   priv.>                         privy");
  Choose("priv.>");
  ASSERT_EQ(m_->scr, screenPicker);
  EXPECT_NE(Screen().find("Grant priv.> to which account?"), std::string::npos);
  // The target list leaves out the exporting account A and ends with the manual entry. That
  // entry's value starts with a NUL byte, so it cannot clash with an account key.
  std::vector<std::string> values;
  for (const PickItem& item : m_->pk->items) values.push_back(item.value);
  // Never the exporting account itself; typing a key comes last.
  EXPECT_EQ(values, (std::vector<std::string>{AccountKey("B"), AccountKey("SYS"),
                                              std::string(1, '\0') + "manual"}));
  Choose(AccountKey("B"));
  ASSERT_EQ(m_->scr, screenForm);
  Press({"enter"});
  ASSERT_EQ(m_->scr, screenText) << m_->errMsg;
  EXPECT_NE(Screen().find("Activation token for priv.>"), std::string::npos);
  EXPECT_NE(Screen().find("-----BEGIN NATS ACTIVATION JWT-----"), std::string::npos);
  Press({"q"});

  // A key typed by hand, then a file.
  const fs::path token = out_.Path() / "b.tok";
  Press({"g"});
  Choose("priv.>");
  Choose(std::string(1, '\0') + "manual");
  ASSERT_EQ(m_->scr, screenForm);
  // The trailing blank makes the key one character too long, and this field does not trim, so it
  // is refused. Backspace removes the blank before enter.
  Type(AccountKey("B") + " ");
  Press({"enter"});
  EXPECT_NE(Screen().find("an account public key is 56 characters starting with A"),
            std::string::npos);
  Press({"backspace", "enter"});
  ASSERT_EQ(m_->scr, screenForm);
  EXPECT_NE(Screen().find("Write the token to"), std::string::npos);
  Type(token.string());
  Press({"enter"});
  ASSERT_EQ(m_->scr, screenPreview);
  // The token file does not exist yet, so the plan is not dangerous, and the output path goes in
  // as the -o argument.
  EXPECT_EQ(OutputWrite(token.string()),
            (nsc::ArgList{"generate", "activation", "-a", "A", "-s", "priv.>", "-t",
                          AccountKey("B"), "-o", token.string()}));
  EXPECT_FALSE(m_->plan.Dangerous());
  Press({"y", "q"});
  EXPECT_EQ(FirstLine(token), "-----BEGIN NATS ACTIVATION JWT-----");

  // The importing side accepts it.
  temp_.Nsc({"add", "import", "-a", "B", "--token", token.string(), "--name", "from-a"});
}

// Padded by bytes, a non-ASCII subject or name put its line's next column
// one or more cells off.
TEST_F(GenerateTest, ActivationPickersLineUpByCells) {
  // Account names and export subjects mix plain ASCII, accented Latin letters and wide CJK
  // characters.
  temp_.Nsc({"add", "account", "-n", "Bé"});
  temp_.Nsc({"add", "account", "-n", "名前"});
  for (const char* subject : {"plain.>", "prïv.ñ.>", "名前.>"}) {
    temp_.Nsc({"add", "export", "-a", "A", "--subject", subject, "--private", "-n",
               std::string("n-") + subject});
  }
  Reload();
  // The cell at which text starts on the screen line that holds it.
  const auto column = [&](const std::string& text) {
    for (const std::string& line : Lines(*m_)) {
      const size_t at = line.find(text);
      if (at != std::string::npos) return term::StringWidth(line.substr(0, at));
    }
    ADD_FAILURE() << "not shown: " << text;
    return -1;
  };
  Select(nsc::KindAccount, "A");
  Press({"g"});
  ASSERT_EQ(m_->scr, screenPicker);
  EXPECT_EQ(column("n-prïv.ñ.>"), column("n-plain.>"));
  EXPECT_EQ(column("n-名前.>"), column("n-plain.>"));
  Choose("plain.>");
  ASSERT_EQ(m_->scr, screenPicker);
  EXPECT_EQ(column(AccountKey("Bé")), column(AccountKey("SYS")));
  EXPECT_EQ(column(AccountKey("名前")), column(AccountKey("SYS")));
}

}  // namespace
}  // namespace corvane::ui
