// The main screen: title, three header rows, the entity counts with the
// filter, the tree table, the selection, the message line and the key help.
// Only the rows in the window are formatted; whole-store figures come from
// the tree cache.
#include <chrono>

#include "base/printable.h"
#include "nsc/claims.h"
#include "term/width.h"
#include "ui/app/model.h"
#include "ui/styles/fit.h"
#include "ui/styles/palette.h"
#include "ui/tree/layout.h"
#include "ui/tree/summary.h"

namespace corvane::ui {
namespace {

using base::Printable;

// Window for "expiring soon", 30 days. A row expiring within it is drawn in the warning colour.
constexpr nsc::Duration kSoon = std::chrono::hours(24 * 30);

// Shown where a header field has no value.
std::string orNone(const std::string& value) {
  return value.empty() ? "(none)" : value;
}

// Puts sep between the items but not at the ends. An empty list gives the empty text.
std::string joined(const std::vector<std::string>& items, const std::string& sep) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i > 0 ? sep : "") + items[i];
  return out;
}

// A label in label style followed by its value in bold.
std::string part(const std::string& label, const std::string& value) {
  const Palette& p = palette();
  return p.labelStyle.Render(label) + p.boldStyle.Render(value);
}

std::string loadingView(int width) {
  return titleBar(width, "corvane") + "\n\n  Loading the nsc environment…\n";
}

// Screen for a loaded store with no operator selected. It shows the store directory, the operator
// names if there are any, the key help, and below them the error message, limited to the rows
// left.
std::string noOperatorView(const nsc::Store& store, int width, int height,
                           const std::string& errMsg) {
  const Palette& p = palette();
  std::string out = titleBar(width, "corvane — no operator") + "\n\n";
  out += " " + p.labelStyle.Render("Store:") + " " + Printable(store.Env.StoreDir) + "\n";
  const std::vector<std::string> action =
      store.Operators.empty()
          ? std::vector<std::string>{"enter/O", "initialize an environment or add an operator"}
          : std::vector<std::string>{"enter/O", "select an operator"};
  if (store.Operators.empty()) {
    out += " The store has no operators yet.\n\n ";
  } else {
    out += " Operators: " + joined(base::PrintableAll(store.Operators), ", ") +
           " — none is selected.\n\n ";
  }
  // The one thing to do here is never left out for the help and quit keys:
  // where the three do not fit, it goes on a line of its own.
  const std::vector<std::string> all = {action[0], action[1], "?", "help", "q", "quit"};
  // When the action, help and quit fit in width-1 cells they share one line. Otherwise the action
  // is fitted on its own line and help and quit go on the next.
  if (term::StringWidth(helpLine(all)) <= width - 1) {
    out += helpLine(all);
  } else {
    out +=
        helpLineFit(action, width - 1) + "\n " + helpLineFit({"?", "help", "q", "quit"}, width - 1);
  }
  const std::vector<std::string> message =
      messageLines(errMsg, "", width, std::max(2, height - kNoOperatorLines));
  if (!message.empty()) out += "\n";
  for (const std::string& line : message) out += "\n" + line;
  return out;
}

// Builds text such as " ⚠ 2 expired, 5 expiring within 30 days (X)". When only one count is
// nonzero, only its part appears, with no comma.
std::string expiryWarning(const ExpiryCounts& counts) {
  std::string w = " ⚠ ";
  if (counts.expired != 0) w += std::to_string(counts.expired) + " expired";
  if (counts.expired != 0 && counts.soon != 0) w += ", ";
  if (counts.soon != 0) w += std::to_string(counts.soon) + " expiring within 30 days";
  return w + " (X)";
}

}  // namespace

// Draws the header from the operator's claims, then the rows from offset on, then the selection,
// the message and the key help. It also sets tableTop, which mouseMain uses to map click positions
// to rows.
std::string Model::mainView() {
  if (!store) return loadingView(width);
  if (!store->Op) return noOperatorView(*store, width, height, errMsg);
  treeCache.refresh(store, now);
  const Palette& p = palette();
  const nsc::Operator& op = *store->Op;
  // Without decoded claims, the ID, dates, server, system account and URLs stay empty. The second
  // header line shows them as "(none)".
  const jwt::OperatorClaims* oc = op.Claims ? &*op.Claims : nullptr;

  std::string out =
      titleBar(width, "NATS security settings for operator " + Printable(op.Name)) + "\n";

  std::string id, issued, expires;
  if (oc != nullptr) {
    // Below 110 columns the subject is shortened.
    id = width < 110 ? nsc::ShortKey(oc->Claims.Subject) : oc->Claims.Subject;
    issued = nsc::Date(time0(oc->Claims.IssuedAt));
    expires = nsc::HumanExpiry(&oc->Claims, now);
  }
  out += packLine(width, {part(" Operator: ", Printable(op.Name)), part("   ID: ", id),
                          part("   Issued: ", issued), part("   Expires: ", expires)}) +
         "\n";

  std::string server, system, urls;
  if (oc != nullptr) {
    server = Printable(oc->AccountServerURL);
    // The system account is shown by its name, looked up through the cache, rather than by its
    // key.
    if (!oc->SystemAccount.empty()) system = Printable(treeCache.nameOf(oc->SystemAccount));
    urls = joined(base::PrintableAll(oc->OperatorServiceURLs), " ");
  }
  out += packLine(width, {part(" Account server: ", orNone(server)),
                          part("   System account: ", orNone(system)),
                          part("   Service URLs: ", orNone(urls))}) +
         "\n";

  const ExpiryCounts counts = treeCache.expiries();
  // The store path is cut from the left to a third of the width, and never to fewer than 10 cells.
  const std::string storeDir = fitLeft(Printable(store->Env.StoreDir), std::max(10, width / 3));
  const std::string current = part("   Current account: ", orNone(Printable(store->Env.Account)));
  // When any entity is expired or expiring soon, the warning takes the front of the third header
  // line.
  if (counts.expired != 0 || counts.soon != 0) {
    out += packLine(
        width, {p.warnStyle.Render(expiryWarning(counts)), part("   Store: ", storeDir), current});
  } else {
    out += packLine(width, {part(" Store: ", storeDir), current});
  }
  out += "\n";

  out += " Entities: " + std::to_string(op.Accounts.size()) + " accounts, " +
         std::to_string(treeCache.userCount()) + " users";
  // The filter shows while it is being edited (the live input) or while it is set (its value and
  // the number of rows shown).
  if (!filter.Empty() || filterOn) {
    out += p.labelStyle.Render("   Filter: ");
    if (filterOn) {
      out += filter.View();
    } else {
      out += p.accentStyle.Render(filter.Value()) +
             p.dimStyle.Render("  (" + std::to_string(rows.size()) + " shown, esc clears)");
    }
  }
  out += "\n";

  const Columns cols = columnsFor(width);
  out += p.headingStyle.Render(" " + fit("Name", cols.name) + " " + fit("Type", cols.type) + " " +
                               fit("Public key", cols.key) + " " + fit("Expires", cols.expires) +
                               " " + fit("Details", cols.details)) +
         "\n";
  // The number of lines drawn before the first table row. mouseMain subtracts it from a click's y
  // to find the row.
  tableTop = 6;

  const int h = listHeight();
  const int total = static_cast<int>(rows.size());
  const bool filtered = !filter.Empty();
  int drawn = 0;
  // Only the rows from offset that fit in listHeight are formatted.
  for (int i = offset; i < total && drawn < h; ++i, ++drawn) {
    const Node& n = rows[i];
    const std::string shown = Printable(n.name());
    std::string name;
    if (n.kind == nsc::KindOperator) {
      name = "▾ " + shown;
    } else if (n.kind == nsc::KindAccount) {
      auto it = expanded.find(n.acct->Name);
      // While a filter is set, every listed account counts as open, since buildRows then lists
      // matching users whatever the expansion.
      const bool open = filtered || (it != expanded.end() && it->second);
      // · marks an account without users, ▾ an open one and ▸ a closed one.
      name = std::string("  ") + (n.acct->Users.empty() ? "· " : open ? "▾ " : "▸ ") + shown;
    } else {
      name = "      " + shown;
    }
    const jwt::Common* c = n.claims();
    const std::string key = Printable(width < 120 ? nsc::ShortKey(n.pub()) : n.pub());
    const std::string line = " " + fitWidth(name, cols.name) + " " +
                             fitWidth(nsc::KindString(n.kind), cols.type) + " " +
                             fitWidth(key, cols.key) + " " +
                             fitWidth(c != nullptr ? nsc::HumanExpiry(c, now) : "", cols.expires) +
                             " " + fitWidth(summary(*store, n), cols.details);
    // Colours apply by precedence: the selection first, then expired, revoked or failed rows, then
    // soon-expiring, unverified, misnamed or linked rows, and last users are dimmed.
    if (i == cursor) {
      out += p.selectedStyle.Render(line);
    } else if (nsc::Expired(c, now) || n.revoked() || n.err() != nullptr) {
      out += p.badStyle.Render(line);
    } else if (nsc::ExpiresWithin(c, now, kSoon) || !n.verified() || n.misnamedAs() ||
               !n.linkTarget().empty() || !n.linkedDir().empty()) {
      out += p.warnStyle.Render(line);
    } else if (n.kind == nsc::KindUser) {
      out += p.dimStyle.Render(line);
    } else {
      out += line;
    }
    out += "\n";
  }
  // Blank lines pad the table to its full height so the lines below it keep their place.
  for (; drawn < h; ++drawn) out += "\n";

  // The position range shows only when the rows overflow the window. For example, offset 20, h 15
  // and total 100 give " (21–35 of 100)".
  if (total > h) {
    out += p.dimStyle.Render(" (" + std::to_string(offset + 1) + "–" +
                             std::to_string(std::min(offset + h, total)) + " of " +
                             std::to_string(total) + ")");
  }
  out += "\n";

  const Node sel = selected();
  if (!sel.empty()) {
    // Cut to fit, the name and the key end in "…": a cut key is never
    // taken for a whole one.
    const std::string label = " Selected: ";
    const int room = width - term::StringWidth(label);
    const std::string who = fitCells(nsc::KindString(sel.kind) + " " + Printable(sel.name()), room);
    // Room left for the key after the name and two spaces. When none is left, the key is not
    // drawn.
    const int keyRoom = room - term::StringWidth(who) - 2;
    out += p.labelStyle.Render(label) + p.boldStyle.Render(who);
    if (keyRoom > 0) out += "  " + p.dimStyle.Render(fitCells(Printable(sel.pub()), keyRoom));
    out += "\n";
    // The second selection line is a summary of the entity, with keys turned into names through
    // the cache.
    out += p.dimStyle.Render(" " + fitWidth(selectionLine(*store, sel,
                                                          [this](const std::string& key) {
                                                            return treeCache.nameOf(key);
                                                          }),
                                            width - 2)) +
           "\n";
  } else {
    out += "\n\n";
  }

  // The message is read whole: the tree gives up rows to its lines.
  for (const std::string& line : messageLines()) out += line + "\n";
  // With no error and no status, one empty line keeps the key help in the same place.
  if (errMsg.empty() && status.empty()) out += "\n";

  const auto help = mainHelp(width);
  for (size_t i = 0; i < help.size(); ++i) {
    out += " " + helpLineFit(help[i], width - 1);
    if (i + 1 < help.size()) out += "\n";
  }
  // clamp bounds the whole screen to the width.
  return clamp(width, out);
}

}  // namespace corvane::ui
