// The -tree text: one line per operator, account and user, drawn from the
// same dump records as the JSON document.

#include "base/printable.h"
#include "base/strings.h"
#include "nsc/calendar.h"
#include "nsc/dump.h"
#include "nsc/parallel.h"

namespace corvane::nsc {
namespace {

using std::chrono::seconds;

// Pads to a width in characters (not bytes), so non-ASCII names line up.
std::string padRight(const std::string& s, size_t width) {
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "Zoë" is 4 bytes but 3
  // characters and a width of 5 adds 2 spaces; a name already at or past the width comes back
  // whole, not cut.
  size_t chars = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) != 0x80) ++chars;
  }
  return chars >= width ? s : s + std::string(width - chars, ' ');
}

std::string expiryText(const EntityDump& e, Time now) {
  // An expiry of 0 means the entity never expires.
  if (e.Expires == 0) return "never";
  const std::string day = DayText(Calendar(e.Expires, false));
  // The record's Expired flag decides this, not a comparison with now; now only feeds the
  // remaining time.
  if (e.Expired) return "EXPIRED " + day;
  return "expires " + day + " (in " + HumanDuration(Until(now, Time(seconds(e.Expires)))) + ")";
}

void line(std::string& out, int depth, const EntityDump& e, std::vector<std::string> flags,
          Time now) {
  if (e.Revoked) flags.push_back("REVOKED");
  if (!e.Verified) flags.push_back("UNVERIFIED");
  if (!e.KeyStored && e.KeyKnown) flags.push_back("no key");
  if (!e.Tags.empty()) flags.push_back(base::Join(base::PrintableAll(e.Tags), " "));
  // nsc writes through the link: corvane changes no such JWT.
  if (!e.JWTLink.empty()) flags.push_back("JWT is a link to " + base::Printable(e.JWTLink));
  if (!e.LinkedDir.empty()) {
    flags.push_back(e.LinkedDirName + " is a link to " + base::Printable(e.LinkedDir.Target));
  }
  // Two spaces per level: the operator at depth 0, accounts at 1, users at 2.
  out.append(static_cast<size_t>(depth) * 2, ' ');
  out += padRight(e.Kind, 9) + " " + padRight(base::Printable(e.Name), 24) + " " +
         base::Printable(e.PublicKey) + "  " + expiryText(e, now);
  if (!flags.empty()) out += "  [" + JoinList(flags) + "]";
  out += "\n";
}

}  // namespace

// The sink here never refuses a piece, so the whole tree is always collected into one string.
std::string Dump::Tree(Time now) const {
  std::string text;
  WriteTree(
      *this, Accounts.size(), [this](size_t i) { return Accounts[i]; }, now,
      [&text](std::string_view piece) {
        text.append(piece);
        return true;
      });
  return text;
}

bool WriteTree(const Dump& head, size_t count, const std::function<AccountDump(size_t)>& accountAt,
               Time now, const TextSink& sink) {
  // Without a current operator this one line is the whole output and no account is asked for.
  if (!head.Entity) {
    return sink("no current operator in " + base::Printable(head.StoreDir) +
                " (operators: " + JoinList(base::PrintableAll(head.Operators)) + ")\n");
  }
  std::string top;
  line(top, 0, *head.Entity, {}, now);
  // A sink that refuses the operator's line stops the tree before any account is built.
  if (!sink(top)) return false;
  return writeInOrder(
      count,
      [&](size_t i) {
        // Each account's own line and all its users' lines are built into one piece, so they reach
        // the sink together.
        const AccountDump a = accountAt(i);
        std::vector<std::string> flags;
        if (a.SystemAccount) flags.push_back("system account");
        std::string lines;
        line(lines, 1, a, std::move(flags), now);
        for (const EntityDump& u : a.Users) line(lines, 2, u, {}, now);
        return lines;
      },
      sink);
}

}  // namespace corvane::nsc
