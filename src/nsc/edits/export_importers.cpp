/*
 * Finds which accounts lose an export when it turns from public to private, and flags the plan
 * that does so. ImportersWithoutToken walks the operator's accounts. For each import that names
 * the exporter's key and type and has no activation token, it uses within to check whether the
 * export covers the import and whether another exact-subject export would serve it instead.
 * MarkImportersCutOff calls it only on a public-to-private change, marks the plan's --private
 * commands dangerous and appends a note listing those accounts.
 */
#include "nsc/edits/export_importers.h"

#include <algorithm>

#include "base/strings.h"

namespace corvane::nsc {
namespace {

// Splits on every dot, so "a..b" gives an empty middle token and an empty subject gives one empty
// token.
std::vector<std::string> tokens(const std::string& subject) {
  std::vector<std::string> out;
  for (size_t start = 0;;) {
    const size_t dot = subject.find('.', start);
    out.push_back(subject.substr(start, dot - start));
    if (dot == std::string::npos) return out;
    start = dot + 1;
  }
}

// Whether every subject the import names is one the export offers: the
// server's subset match, wildcards of the import taken literally.
bool within(const std::string& imported, const std::string& exported) {
  const std::vector<std::string> in = tokens(imported);
  const std::vector<std::string> ex = tokens(exported);
  // Example: import "a.b" against export "a.*" passes token 1 through the * and ends with equal
  // sizes, so true. Import "a.>" against "a.*" hits the import's > before the * check and is
  // false.
  for (size_t i = 0; i < ex.size(); ++i) {
    if (i >= in.size()) return false;
    if (ex[i] == ">") return true;
    if (in[i] == ">") return false;
    if (ex[i] == "*") continue;
    if (in[i] != ex[i]) return false;
  }
  return in.size() == ex.size();
}

}  // namespace

std::vector<std::string> ImportersWithoutToken(const Store& store, const ExportSpec& spec,
                                               const std::string& replaced) {
  std::vector<std::string> names;
  const Account* exporter = store.FindAccount(spec.Account);
  // Without the exporter, its claims or an operator there is nothing to compare against, so no
  // account is named.
  if (exporter == nullptr || !exporter->Claims || !store.Op) return names;
  const std::string& key = exporter->Claims->Claims.Subject;
  const std::string type = spec.Service ? "service" : "stream";
  // The server takes an export that names the subject exactly before any other.
  const auto servedElsewhere = [&](const std::string& subject) {
    return std::any_of(exporter->Claims->Exports.begin(), exporter->Claims->Exports.end(),
                       [&](const jwt::Export& e) {
                         // The export being changed and the one it replaces cannot serve the
                         // import, so they are excluded.
                         return e.Subject == subject && e.Subject != spec.Subject &&
                                e.Subject != replaced && e.Type == type;
                       });
  };
  for (const Account& acct : store.Op->Accounts) {
    if (!acct.Claims || &acct == exporter) continue;
    const bool cut = std::any_of(
        acct.Claims->Imports.begin(), acct.Claims->Imports.end(), [&](const jwt::Import& i) {
          // An import names its exporter by public key, hence the comparison with the claims
          // subject rather than the account name.
          return i.Account == key && i.Type == type && i.Token.empty() &&
                 within(i.Subject, spec.Subject) && !servedElsewhere(i.Subject);
        });
    if (cut) names.push_back(acct.Name);
  }
  return names;
}

void MarkImportersCutOff(Plan& plan, const Store& store, const ExportSpec& oldSpec,
                         const ExportSpec& newSpec) {
  if (oldSpec.Private || !newSpec.Private) return;
  // Passing the old subject keeps the pre-edit export from counting as serving the import
  // elsewhere.
  const std::vector<std::string> cut = ImportersWithoutToken(store, newSpec, oldSpec.Subject);
  if (cut.empty()) return;
  bool marked = false;
  for (Command& cmd : plan.Cmds) {
    // Only commands carrying the exact "--private" token are marked.
    if (std::find(cmd.Args.begin(), cmd.Args.end(), "--private") == cmd.Args.end()) continue;
    cmd.Danger = true;
    marked = true;
  }
  // With no such command the plan makes nothing private, so no note is added.
  if (!marked) return;
  plan.Notes.push_back("export " + newSpec.Subject +
                       " becomes private, and these accounts import it without an activation "
                       "token: " +
                       base::Join(cut, ", ") +
                       ". They lose it once the servers have the new JWT of account " +
                       newSpec.Account + ", until each imports it with a token");
}

}  // namespace corvane::nsc
