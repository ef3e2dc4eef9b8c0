// Text from the store or from nsc in -tree and on standard error: escape
// sequences and line breaks in names, tags, keys, operator directory names and
// nsc's error text are written as visible characters, never passed through.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/printable.h"
#include "nsc/dump.h"
#include "support/fake_runner.h"
#include "support/temp_store.h"

namespace corvane::nsc {
namespace {

using testing::EnvTable;
using testing::FakeRunner;
using testing::Printed;

struct Hostile {
  const char* name;
  std::string text;
};

// Sequences that retitle the terminal, write its clipboard, add links, clear
// it, leave the alternate screen or hide the cursor; none holds a "/", so each
// can stand in a file name.
const Hostile kHostile[] = {
    {"OSC 0 title", "\x1b]0;pwned\x07"},
    {"OSC 52 clipboard", "\x1b]52;c;ZXZpbA==\x07"},
    {"OSC 8 link", "\x1b]8;;x\x1b\\link\x1b]8;;\x1b\\"},
    {"CSI 2J", "\x1b[2J"},
    {"leave the alternate screen", "\x1b[?1049l"},
    {"hide the cursor", "\x1b[?25l"},
    {"C1 CSI",
     "\xc2\x9b"
     "2J"},
    {"raw C1 byte",
     "\x9b"
     "2J"},
    {"line break", "a\nb"},
};

// Whether the terminal could act on anything in text: a control other than
// the newline, DEL, a C1 control, or a byte that is not UTF-8.
bool hasControl(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    char32_t r = 0;
    const size_t n = base::quote_detail::decodeRune(text, i, r);
    if (n == 0 || (r < 0x20 && r != '\n') || (r >= 0x7f && r < 0xa0)) return true;
    i += n;
  }
  return false;
}

TEST(DumpTextTest, TreeShowsNamesTagsAndKeysAsVisibleText) {
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.name);
    Dump d;
    EntityDump& op = d.Entity.emplace();
    op.Kind = "operator";
    op.Name = "op" + h.text;
    op.Tags = {"t" + h.text};
    AccountDump& acct = d.Accounts.emplace_back();
    acct.Kind = "account";
    acct.Name = "acct" + h.text;
    acct.PublicKey = "A" + h.text;  // an unverified JWT's subject is anything
    EntityDump& user = acct.Users.emplace_back();
    user.Kind = "user";
    user.Name = "evil" + h.text;
    const std::string tree = d.Tree(Time{});
    EXPECT_FALSE(hasControl(tree)) << tree;
    EXPECT_EQ(std::count(tree.begin(), tree.end(), '\n'), 3) << tree;
    const std::string shown = base::Printable(h.text);
    for (const std::string& part :
         {"op" + shown, "no key, t" + shown + "]", "acct" + shown, "A" + shown, "evil" + shown}) {
      EXPECT_NE(tree.find(part), std::string::npos) << part << "\n" << tree;
    }
  }
}

TEST(DumpTextTest, NoOperatorLineShowsTheStoreAndOperatorNamesAsVisibleText) {
  Dump d;
  d.StoreDir = "/store\x1b[2J";
  d.Operators = {"a\x1b]0;t\x07", "b"};
  EXPECT_EQ(d.Tree(Time{}), "no current operator in /store^[[2J (operators: a^[]0;t^G, b)\n");
}

TEST(DumpTextTest, OperatorDirectoryNamesReachStandardErrorAsVisibleText) {
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.name);
    testing::TempStore dir;
    const std::string name = "one" + h.text;
    std::filesystem::create_directories(dir.Dir() / name);
    std::ofstream(dir.Dir() / name / ".nsc");
    FakeRunner runner([&](const ArgList& args) {
      if (args == ArgList{"env"}) return Printed(EnvTable(dir.Dir().string()));
      return Printed("[]");
    });
    std::ostringstream out, err;
    EXPECT_EQ(dump(runner, false, out, err), 0);
    EXPECT_FALSE(hasControl(err.str())) << err.str();
    EXPECT_FALSE(hasControl(out.str())) << out.str();
    EXPECT_EQ(err.str(), "corvane: warning: no current operator (1 in the store: one" +
                             base::Printable(h.text) + "); use `nsc select operator`\n");
  }
}

TEST(DumpTextTest, NscErrorTextReachesStandardErrorAsVisibleText) {
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.name);
    FakeRunner runner(
        [&](const ArgList&) { return testing::Failed("Error: " + h.text + "boom\n"); });
    std::ostringstream out, err;
    EXPECT_EQ(dump(runner, true, out, err), 1);
    EXPECT_FALSE(hasControl(err.str())) << err.str();
    EXPECT_EQ(err.str().rfind("corvane: nsc env: Error: ", 0), 0u) << err.str();
    EXPECT_EQ(err.str().find('\n'), err.str().size() - 1) << err.str();
  }
}

}  // namespace
}  // namespace corvane::nsc
