// The -tree text: one line per operator, account and user, drawn from the
// same Dump record as the JSON document.

#include "base/printable.h"
#include "base/strings.h"
#include "nsc/calendar.h"
#include "nsc/dump.h"

namespace corvane::nsc {
namespace {

using std::chrono::seconds;

// Pads to a width in characters (not bytes), so non-ASCII names line up.
std::string padRight(const std::string& s, size_t width) {
  size_t chars = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) != 0x80) ++chars;
  }
  return chars >= width ? s : s + std::string(width - chars, ' ');
}

std::string expiryText(const EntityDump& e, Time now) {
  if (e.Expires == 0) return "never";
  const std::string day = DayText(Calendar(e.Expires, false));
  if (e.Expired) return "EXPIRED " + day;
  return "expires " + day + " (in " + HumanDuration(Until(now, Time(seconds(e.Expires)))) + ")";
}

void line(std::string& out, int depth, const EntityDump& e, std::vector<std::string> flags,
          Time now) {
  if (e.Revoked) flags.push_back("REVOKED");
  if (!e.Verified) flags.push_back("UNVERIFIED");
  if (!e.KeyStored) flags.push_back("no key");
  if (!e.Tags.empty()) flags.push_back(base::Join(base::PrintableAll(e.Tags), " "));
  out.append(static_cast<size_t>(depth) * 2, ' ');
  out += padRight(e.Kind, 9) + " " + padRight(base::Printable(e.Name), 24) + " " +
         base::Printable(e.PublicKey) + "  " + expiryText(e, now);
  if (!flags.empty()) out += "  [" + JoinList(flags) + "]";
  out += "\n";
}

}  // namespace

std::string Dump::Tree(Time now) const {
  if (!Entity) {
    return "no current operator in " + base::Printable(StoreDir) +
           " (operators: " + JoinList(base::PrintableAll(Operators)) + ")\n";
  }
  std::string out;
  line(out, 0, *Entity, {}, now);
  for (const AccountDump& a : Accounts) {
    std::vector<std::string> flags;
    if (a.SystemAccount) flags.push_back("system account");
    line(out, 1, a, std::move(flags), now);
    for (const EntityDump& u : a.Users) line(out, 2, u, {}, now);
  }
  return out;
}

}  // namespace corvane::nsc
