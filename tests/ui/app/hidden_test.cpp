// What keeps a store alive after a reload has replaced it: a table, the
// details, an editor or a dialog left before the reload must let it go, while
// one that an open screen still returns to keeps its own.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "nsc/edits/user.h"
#include "term/cmd.h"
#include "ui/driver.h"
#include "ui/memory_store.h"
#include "ui/tables/offline_model.h"

namespace corvane::ui {
namespace {

using namespace testing;
using corvane::testing::AddAccount;
using corvane::testing::AddUser;
using corvane::testing::Link;
using corvane::testing::NewStore;

std::shared_ptr<const nsc::Store> Store() {
  std::unique_ptr<nsc::Store> s = NewStore("acme");
  AddAccount(*s, "alpha");
  AddAccount(*s, "beta");
  nsc::Account& alpha = s->Op->Accounts[0];
  AddUser(*s, alpha, "alice");
  alpha.Claims->Revocations[alpha.Users[0].Claims->Claims.Subject] = 1700000000;
  Link(*s);
  return std::shared_ptr<const nsc::Store>(std::move(s));
}

TEST(HiddenTest, AReloadLetsGoOfWhatNoScreenShows) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // typed after the first load, from the operator row
    Screen shown;                   // the screen when the next load arrives
    bool kept;                      // the first store is still alive after it
  };
  const std::vector<Case> cases = {
      {"keys table left", {"K", "q"}, screenMain, false},
      {"keys table left for another table", {"K", "q", "down", "R", "q"}, screenMain, false},
      {"exports table left", {"down", "x", "q"}, screenMain, false},
      {"revoked users table left", {"down", "R", "q"}, screenMain, false},
      {"details left", {"down", "enter", "esc"}, screenMain, false},
      {"JSON view left", {"down", "J", "esc"}, screenMain, false},
      {"account editor cancelled", {"down", "e", "esc"}, screenMain, false},
      {"callout editor cancelled", {"down", "C", "esc"}, screenMain, false},
      {"operator deletion cancelled", {"d", "esc"}, screenMain, false},
      {"revoke picker cancelled in the table", {"down", "R", "a", "esc", "q"}, screenMain, false},
      // Screens that are still open, or that one returns to, keep theirs.
      {"revoke picker over the table", {"down", "R", "a"}, screenPicker, true},
      {"editor over the details", {"down", "enter", "e"}, screenEditor, true},
      {"help over the table", {"down", "R", "?"}, screenHelp, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Model> m = OfflineModel(120, 30);
    std::shared_ptr<const nsc::Store> first = Store();
    const std::weak_ptr<const nsc::Store> watch = first;
    m->Update(Loaded(std::move(first)));
    for (const std::string& key : c.keys) m->Update(Key(key));
    ASSERT_EQ(m->scr, c.shown);
    m->Update(Loaded(Store()));
    EXPECT_EQ(m->scr, c.shown);
    EXPECT_EQ(!watch.expired(), c.kept);
  }
}

// Freeing a store of 100,000 users takes longer than a frame: the load hands
// the replaced store to a command, which the loop runs on a worker.
TEST(HiddenTest, TheReplacedStoreIsFreedByTheCommandTheLoadReturns) {
  std::unique_ptr<Model> m = OfflineModel(120, 30);
  std::shared_ptr<const nsc::Store> first = Store();
  const std::weak_ptr<const nsc::Store> watch = first;
  m->Update(Loaded(std::move(first)));
  term::Cmd cmd = m->Update(Loaded(Store()));
  ASSERT_TRUE(cmd);
  EXPECT_FALSE(watch.expired()) << "not freed on the loop's thread";
  term::Msg msg = cmd();
  std::vector<term::Cmd> each = term::BatchCmds(msg);
  for (const term::Cmd& c : each) msg = c();
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(m->Update(msg)) << "the command's message asks for nothing more";
  EXPECT_EQ(m->scr, screenMain);
}

TEST(HiddenTest, TheReplacedStoresKeysTableIsFreedByTheCommandTheLoadReturns) {
  std::unique_ptr<Model> m = OfflineModel(120, 30);
  m->Update(Loaded(Store()));
  m->Update(Key("K"));
  const std::weak_ptr<Table> watch = m->tbl;
  m->Update(Key("q"));
  term::Cmd cmd = m->Update(Loaded(Store()));
  ASSERT_TRUE(cmd);
  EXPECT_FALSE(watch.expired()) << "not freed on the loop's thread";
  term::Msg msg = cmd();
  for (const term::Cmd& c : term::BatchCmds(msg)) msg = c();
  EXPECT_TRUE(watch.expired());
}

// The plan kept after its preview or its run holds what its checks need,
// not the store it was built from: the reload lets that store go.
TEST(HiddenTest, APlanKeptOverAReloadLetsGoOfItsStore) {
  const auto row = [](Model& m, const std::string& key) -> Field& {
    for (Field& f : m.editor->fields) {
      if (f.key == key) return f;
    }
    throw std::runtime_error("no editor row " + key);
  };
  // The delete of what pick chooses, its keys ticked, up to the preview.
  const auto deleteWithKeys = [&](Node (*pick)(Model&)) {
    return [&, pick](Model& m) {
      m.deleteEntity(pick(m));
      row(m, "keys").on = true;
      m.Update(Key("ctrl+s"));
    };
  };
  const auto firstUser = [](Model& m) { return Node::Of(m.store->Op->Accounts[0].Users[0]); };
  const auto firstAccount = [](Model& m) { return Node::Of(m.store->Op->Accounts[0]); };
  struct Case {
    const char* name;
    std::function<void(Model&)> preview;
    bool run;
  };
  const Case cases[] = {
      {"a delete of a user with its key, left", deleteWithKeys(firstUser), false},
      {"a delete of a user with its key, run", deleteWithKeys(firstUser), true},
      {"a delete of an account with its keys, run", deleteWithKeys(firstAccount), true},
      {"a delete of the operator, run",
       [&](Model& m) {
         m.deleteOperator(*m.store->Op);
         row(m, "confirm").text = "acme";
         m.Update(Key("ctrl+s"));
       },
       true},
      {"a tag, run",
       [&](Model& m) {
         const nsc::User& alice = m.store->Op->Accounts[0].Users[0];
         const nsc::UserSpec spec = nsc::UserSpecFrom("alpha", "alice", &*alice.Claims);
         nsc::UserSpec tagged = spec;
         tagged.Tags.push_back("late");
         m.runPlan(nsc::EditUser(spec, tagged));
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Model> m = OfflineModel(120, 30);
    std::shared_ptr<const nsc::Store> first = Store();
    const std::weak_ptr<const nsc::Store> watch = first;
    m->Update(Loaded(std::move(first)));
    c.preview(*m);
    ASSERT_EQ(m->scr, screenPreview) << m->errMsg;
    if (c.run) {
      term::Cmd run = m->Update(Key("y"));
      ASSERT_TRUE(run);
      m->Update(run());
      ASSERT_EQ(m->scr, screenResult);
    } else {
      m->Update(Key("esc"));
    }
    term::Cmd release = m->Update(Loaded(Store()));
    term::Msg msg = release ? release() : term::Msg{};
    for (const term::Cmd& each : term::BatchCmds(msg)) each();
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(m->plan.Cmds.empty()) << "the plan itself is kept";
  }
}

TEST(HiddenTest, AScreenKeptOverAReloadStillWorks) {
  std::unique_ptr<Model> m = OfflineModel(120, 30);
  m->Update(Loaded(Store()));
  for (const char* key : {"down", "R", "a"}) m->Update(Key(key));
  m->Update(Loaded(Store()));
  m->Update(Key("esc"));
  ASSERT_EQ(m->scr, screenTable);
  ASSERT_TRUE(m->tbl);
  EXPECT_NE(Plain(*m).find("alice"), std::string::npos);
  m->Update(Key("d"));
  EXPECT_EQ(m->scr, screenPreview) << "the revocation can still be taken back";
}

TEST(HiddenTest, TheExpirationsReportOutlivesAReload) {
  std::unique_ptr<Model> m = OfflineModel(120, 30);
  m->Update(Loaded(Store()));
  auto report = std::make_shared<ExpirationsMsg>();
  report->within = "2w";
  m->Update(App(report));
  ASSERT_EQ(m->scr, screenTable);
  m->Update(Key("q"));
  m->Update(Loaded(Store()));
  ASSERT_TRUE(m->tbl);
  EXPECT_EQ(m->tbl->within, "2w") << "X asks for the same window again";
}

}  // namespace
}  // namespace corvane::ui
