// nsc's expirations report as a table: run in the background with a window,
// decoded from its JSON, narrowed to what expires, or run again. The window
// goes to nsc trimmed, since nsc refuses a date with blanks around it. When
// nsc stops at a file it cannot read, the error names that file, which nsc
// itself does not.
#include "base/printable.h"
#include "base/strings.h"
#include "nsc/blocking.h"
#include "nsc/claims.h"
#include "nsc/expiration_report.h"
#include "term/cmd.h"
#include "ui/app/model.h"
#include "ui/styles/fit.h"
#include "ui/styles/palette.h"

namespace corvane::ui {
namespace {

// Wraps an error text in a TextMsg that carries the run group along with the error.
term::Msg failed(std::string text, std::shared_ptr<nsc::RunGroup> group) {
  auto msg = std::make_shared<TextMsg>();
  msg->err = Error(std::move(text));
  msg->group = std::move(group);
  return term::Msg{std::shared_ptr<term::AppMsg>(std::move(msg))};
}

// "expired" takes precedence over "soon". An entry that is neither gets an empty State cell, and
// the s key treats that as not expiring.
std::string stateOf(const nsc::ExpirationEntry& e) {
  if (e.Expired) return "expired";
  return e.Soon ? "soon" : "";
}

}  // namespace

term::Cmd Model::runExpirations(const std::string& within) {
  // The trimmed window is also the one the message carries, so the title and any re-run use it.
  const std::string window(base::TrimSpace(within));
  const nsc::ArgList args = {"expirations", "--json", "--within", window};
  // A refused run sets the error and returns no command, before any busy run is started.
  if (auto blocked = nsc::BlockedRun(store.get(), args)) {
    setError(*blocked);
    return nullptr;
  }
  auto group = busyRun("Running nsc expirations…");
  // Read now, before the command runs in the background. With no store or operator both stay
  // empty, and no unreadable file is searched for.
  const std::string opDir = store && store->Op ? store->Op->Dir : "";
  const std::string credsDir = store ? store->CredsDir() : "";
  // Captures copies and the shared runner and group, since the lambda runs later.
  return [runner = runner, args, window, opDir, credsDir, group]() -> term::Msg {
    nsc::RunGroup::Scope scope(group);
    const nsc::Result r = runner->Run(args);
    if (!r.OK()) {
      std::string text = "nsc expirations: " + r.Message();
      if (!opDir.empty()) {
        // Only tried when the run failed and an operator directory is known.
        if (auto file = nsc::FirstUnreadable(opDir, credsDir)) text += " (at " + *file + ")";
      }
      return failed(std::move(text), group);
    }
    auto report = nsc::ReadExpirationReport(nsc::jsonOf(r));
    if (!report) return failed("nsc expirations: " + report.error().Message(), group);
    auto msg = std::make_shared<ExpirationsMsg>();
    msg->group = group;
    msg->within = window;
    msg->rep = std::move(*report);
    return term::Msg{std::shared_ptr<term::AppMsg>(std::move(msg))};
  };
}

term::Cmd Model::onExpirations(const ExpirationsMsg& msg) {
  // When finishRun returns false, the report is dropped and no table opens.
  if (!finishRun(msg.group)) return nullptr;
  scr = screenMain;  // so the new report opens at its top
  openTable(expirationsTable(msg.within, msg.rep));
  return nullptr;
}

Table Model::expirationsTable(const std::string& within, const nsc::ExpirationReport& rep) const {
  Table t;
  t.kind = tableExpirations;
  t.title = "Expiration report (within " + within + ")";
  t.desc = "JWTs and creds files of the operator by expiry (nsc expirations --within " + within +
           "); threshold " + base::Printable(rep.Threshold) + ".";
  t.cols = {{"State", 8}, {"Resource", 0}, {"Expires", 22}, {"When", 14}};
  t.help = {"w", "change the window", "s", "toggle only expiring", "esc", "back"};
  t.empty = "nothing expires within " + within;
  t.within = within;
  const Palette& pal = palette();
  for (const nsc::ExpirationEntry& e : rep.Report) {
    const std::string state = stateOf(e);
    // An expiry of 0 or below gets no date, so the Expires cell stays blank.
    const std::string date =
        e.Expiry > 0 ? nsc::Date(nsc::Time(std::chrono::seconds(e.Expiry))) : "";
    // Expired rows use the bad style, soon ones the warning style, and all others stay unstyled.
    const term::Style* style = e.Expired ? &pal.badStyle : state.empty() ? nullptr : &pal.warnStyle;
    t.rows.push_back(
        trow{{state, base::Printable(e.Resource), date, base::Printable(e.When)}, style, {}});
  }
  return t;
}

term::Cmd Model::expirationKeys(const std::string& key) {
  // Without an open table the keys do nothing.
  if (!tbl) return nullptr;
  if (key == "s") {
    std::vector<trow> kept;
    for (const trow& row : tbl->rows) {
      // A row stays only when its State cell is non-empty, that is, expired or soon.
      if (!row.cells.empty() && !row.cells[0].empty()) kept.push_back(row);
    }
    // If nothing was dropped, the table is already narrowed or every row expires. In that case s
    // re-runs the report in the same window to bring back all rows. Example: 5 rows, 2 with a
    // state; the first s keeps 2, the second keeps 2 of 2 and re-runs.
    if (kept.size() == tbl->rows.size()) return runExpirations(tbl->within);
    tbl->rows = std::move(kept);
    tbl->clamp();
    return nullptr;
  }
  if (key == "w") {
    // The form edits formVals.str, seeded with the current window. The continuation reads the
    // value back and re-runs with it.
    formVals.str = tbl->within;
    Validator check = [](const std::string& text) { return nsc::ValidWindow(text); };
    Form f = inputForm("Report entities expiring within", "yyyy-mm-dd, or 1w, 1M, 3M, 1y…", "1M",
                       formVals.str, std::move(check));
    return openForm(std::move(f), [](Model& m) { return m.runExpirations(m.formVals.str); });
  }
  return nullptr;
}

}  // namespace corvane::ui
