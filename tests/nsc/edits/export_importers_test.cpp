// Which importers an export made private cuts off: the imports of it without
// an activation token, matched to the export as the server matches them.
#include "nsc/edits/export_importers.h"

#include <gtest/gtest.h>

#include <memory>

namespace corvane::nsc {
namespace {

// Account X exporting the given exports; account I importing one subject of X.
std::unique_ptr<Store> storeWith(std::vector<jwt::Export> exports, jwt::Import import) {
  auto s = std::make_unique<Store>();
  s->Op = std::make_unique<Operator>();
  Account x;
  x.Name = "X";
  x.Claims.emplace();
  // The import's Account is set to AX, X's subject, which ties I's import to X's exports.
  x.Claims->Claims.Subject = "AX";
  x.Claims->Exports = std::move(exports);
  Account i;
  i.Name = "I";
  i.Claims.emplace();
  import.Account = "AX";
  i.Claims->Imports.push_back(std::move(import));
  s->Op->Accounts.push_back(std::move(x));
  s->Op->Accounts.push_back(std::move(i));
  return s;
}

// TokenReq true makes the export private, as the cases below use it.
jwt::Export exported(const std::string& subject, const std::string& type, bool tokenReq) {
  jwt::Export e;
  e.Subject = subject;
  e.Type = type;
  e.TokenReq = tokenReq;
  return e;
}

TEST(ImportersWithoutTokenTest, MatchesTheImportsTheServerServesFromTheExport) {
  const struct {
    const char* name;
    std::string exportSubject;
    std::string importSubject;
    std::string importType = "stream";
    std::string token = "";
    std::vector<jwt::Export> others = {};
    bool cut = true;
  } cases[] = {
      {"the same subject", "orders.>", "orders.>"},
      {"a subject within", "orders.>", "orders.eu.x"},
      {"a wildcard within", "orders.>", "orders.*"},
      {"a token for a *", "orders.*", "orders.eu"},
      {"a * for a *", "orders.*", "orders.*"},
      {"the parent subject", "orders.>", "orders", "stream", "", {}, false},
      {"a wider wildcard", "orders.*", "orders.>", "stream", "", {}, false},
      {"one token too many", "orders.*", "orders.eu.x", "stream", "", {}, false},
      {"another subject", "orders.>", "sales.eu", "stream", "", {}, false},
      {"another type", "orders.>", "orders.eu", "service", "", {}, false},
      {"with an activation token", "orders.>", "orders.eu", "stream", "eyJ...", {}, false},
      {"served by a public export of that very subject",
       "orders.>",
       "orders.eu",
       "stream",
       "",
       {exported("orders.eu", "stream", false)},
       false},
      {"or by a private one, which the change does not touch",
       "orders.>",
       "orders.eu",
       "stream",
       "",
       {exported("orders.eu", "stream", true)},
       false},
      {"an export of that subject of another type serves no stream",
       "orders.>",
       "orders.eu",
       "stream",
       "",
       {exported("orders.eu", "service", false)}},
  };
  // The cases show the matching rules. The import subject must fall within the export subject: a >
  // covers one or more tokens, a * exactly one, and an imported * is covered by an exported * or
  // >. The types must agree, and an activation token exempts the import. Another export of exactly
  // the import's subject and type, public or private, serves it instead.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<jwt::Export> exports = c.others;
    // The export under change goes last, after the others, and is then made private through the
    // spec.
    exports.push_back(exported(c.exportSubject, "stream", false));
    jwt::Import import;
    import.Subject = c.importSubject;
    import.Type = c.importType;
    import.Token = c.token;
    const auto s = storeWith(exports, import);
    ExportSpec spec;
    spec.Account = "X";
    spec.Subject = c.exportSubject;
    spec.Private = true;
    // The result lists the names of the accounts that are cut off.
    EXPECT_EQ(ImportersWithoutToken(*s, spec),
              c.cut ? std::vector<std::string>{"I"} : std::vector<std::string>{});
  }
}

TEST(ImportersWithoutTokenTest, ReplacedExportServesNoOne) {
  const auto s = storeWith({exported("orders.eu", "stream", false)}, [] {
    jwt::Import i;
    i.Subject = "orders.eu";
    i.Type = "stream";
    return i;
  }());
  ExportSpec moved;
  moved.Account = "X";
  moved.Subject = "orders.*";
  moved.Private = true;
  EXPECT_EQ(ImportersWithoutToken(*s, moved), std::vector<std::string>{});
  EXPECT_EQ(ImportersWithoutToken(*s, moved, "orders.eu"), std::vector<std::string>{"I"});
}

TEST(MarkImportersCutOffTest, MarksOnlyTheStepThatMakesAPublicExportPrivate) {
  jwt::Import import;
  import.Subject = "orders.eu";
  import.Type = "stream";
  const auto s = storeWith({exported("orders.>", "stream", false)}, import);
  ExportSpec pub;
  pub.Account = "X";
  pub.Subject = "orders.>";
  ExportSpec priv = pub;
  priv.Private = true;
  ExportSpec described = pub;
  described.Description = "d";

  // A plain change from public to private is one command, and it becomes dangerous with a note
  // naming I.
  Plan plan = EditExport(pub, priv);
  MarkImportersCutOff(plan, *s, pub, priv);
  ASSERT_EQ(plan.Cmds.size(), 1u);
  EXPECT_TRUE(plan.Cmds[0].Danger);
  EXPECT_EQ(plan.Notes, std::vector<std::string>{
                            "export orders.> becomes private, and these accounts import it "
                            "without an activation token: I. They lose it once the servers have "
                            "the new JWT of account X, until each imports it with a token"});

  // Re-created under another subject, it is the add that makes it private.
  ExportSpec moved = priv;
  moved.Subject = "orders.*";
  // A subject change gives two commands. The second is an add, and that add carries the danger.
  Plan replaced = EditExport(pub, moved);
  MarkImportersCutOff(replaced, *s, pub, moved);
  ASSERT_EQ(replaced.Cmds.size(), 2u);
  EXPECT_EQ(replaced.Cmds[1].Args.at(0), "add");
  EXPECT_TRUE(replaced.Cmds[1].Danger);
  EXPECT_TRUE(replaced.Notes.back().starts_with("export orders.* becomes private"))
      << replaced.Notes.back();

  // Edits that keep the export public, keep it private, or make it public mark no command and add
  // no note.
  for (const auto& [from, to] :
       {std::pair{pub, described}, std::pair{priv, priv}, std::pair{priv, pub}}) {
    Plan other = EditExport(from, to);
    const size_t notes = other.Notes.size();
    MarkImportersCutOff(other, *s, from, to);
    for (const Command& cmd : other.Cmds) EXPECT_FALSE(cmd.Danger);
    EXPECT_EQ(other.Notes.size(), notes);
  }
}

}  // namespace
}  // namespace corvane::nsc
